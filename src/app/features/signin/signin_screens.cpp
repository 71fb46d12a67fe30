/*
 * Ties each sign-in screen's string id to a factory that builds the widget. Most screens share one
 * template, while the OTP screen has its own factory because it also takes arguments from the
 * route.
 */
#include "features/signin/signin_screens.h"

#include <QVariant>

#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "features/signin/login_screen.h"
#include "features/signin/qr_login_screen.h"
#include "features/signin/reset_screens.h"
#include "features/signin/two_factor_screens.h"

namespace qirvane {

namespace {
// S needs a constructor taking the container and a parent. The route match is dropped here, so a
// screen that reads route arguments can't be registered this way.
template <typename S>
void plain(ProviderContainer& container, const char* id) {
  registerScreen(container, QString::fromLatin1(id), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new S(c, parent);
  });
}
}  // namespace

void registerSigninScreens(ProviderContainer& container) {
  plain<LoginScreen>(container, "LoginScreen");
  plain<ForgotPasswordScreen>(container, "ForgotPasswordScreen");
  plain<RecoveryScreen>(container, "RecoveryScreen");
  plain<SignupScreen>(container, "SignupScreen");
  plain<TwoFactorScreen>(container, "TwoFactorScreen");
  plain<MfaVerifyScreen>(container, "MfaVerifyScreen");
  plain<DesktopQrLoginScreen>(container, "DesktopQrLoginScreen");
  registerScreen(container, QStringLiteral("OtpScreen"), [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new OtpScreen(c, OtpArgs::fromVariant(match.args.raw(QStringLiteral("extra"))), parent);
  });
}

}  // namespace qirvane
