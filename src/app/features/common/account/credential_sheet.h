#pragma once
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"

namespace qirvane {

class Strings;

// The login QR text: compact JSON with "app", "t", "u" and "p", in that order.
QString loginQrText(const QString& username, const QString& password);

// Where the app can be had, as the remote footer configuration holds it (bound at
// boot to the configuration repository). Unbound, the link is unknown: empty.
struct AppLinkSeam : ServiceSeam {
  std::function<QString()> appDownloadLink;
  bool bound() const override { return bool(appDownloadLink); }
  QString link() const { return appDownloadLink ? appDownloadLink() : QString(); }
};
extern const SeamProvider<AppLinkSeam> appLinkSeamProvider;
void bindAppLinkSeam(ProviderContainer& container);

// The address of the customers' how-to video. A setting: QIRVANE_CUSTOMER_VIDEO_URL,
// else the default.
QString customerHowToVideoUrl();

// What the credential sheet shows and shares, fixed when it opens.
struct CredentialContent {
  QString username, password;
  bool customer = false;
  QString qrText;
  QString businessName;
  QString appLink;
  bool showAppLink = false;
  QString shortAppLink;
  QString videoLink;
  QString shareText;
};
CredentialContent credentialContent(const Strings& s, const QString& username, const QString& password, bool customer,
                                    const QString& businessName, const QString& appLink, const QString& videoLink);

// The sheet that shows a staff or customer login: the two values with copy buttons,
// the QR code to scan on the sign-in screen, and ways to share them.
class CredentialSheet : public QWidget {
  Q_OBJECT
 public:
  explicit CredentialSheet(CredentialContent content, QWidget* parent = nullptr);
  const CredentialContent& content() const { return content_; }
  void copy(const QString& value);
  void copyAll();

 private:
  CredentialContent content_;
};

// Opens the sheet for a login; completes when it closes.
QCoro::Task<> showCredentialSheet(QWidget* context, ProviderContainer& container, QString username, QString password,
                                  bool customer = false);

}  // namespace qirvane
