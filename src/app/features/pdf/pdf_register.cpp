/*
 * Registers the export screen with the router and gives the PDF code a completer for its chrome
 * inputs. The completer fills in the footer, looks up the image keys in the local database and
 * leaves loading the pictures to withChromeImages().
 */
#include "features/pdf/pdf_register.h"

#include <QPointer>
#include <QStandardPaths>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/pdf/pdf_images.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "features/common/stored_image.h"
#include "features/pdf/export_screen.h"

namespace qirvane {

namespace {

// Copies field by field between two separate types, so a setting added to both reaches the PDF
// only when it is added here too.
pdf::PdfFooterConfig pdfRegisterFooter(const QirvaneFooterConfig& f) {
  pdf::PdfFooterConfig out;
  out.enabled = f.enabled;
  out.title = f.title;
  out.tagline = f.tagline;
  out.website = f.website;
  out.playStoreUrl = f.playStoreUrl;
  out.appStoreUrl = f.appStoreUrl;
  out.qrData = f.qrData;
  out.showQr = f.showQr;
  out.logoUrl = f.logoUrl;
  return out;
}

// The footer settings the app holds, the stored-image keys of the business and the
// signed-in user, then the pictures.
QCoro::Task<pdf::ChromeInputs> pdfRegisterComplete(QPointer<ProviderContainer> container, pdf::ChromeInputs in) {
  // With the container gone there is no database to ask, so the inputs go back unchanged.
  if (!container) co_return in;
  in.footer = pdfRegisterFooter(AppConfigRepo::currentFooter());
  pdf::ChromeImageKeys keys;
  // The connection is used only before the wait below, so no query runs after the coroutine
  // resumes.
  sqlite::Connection& c = container->read(dbProvider).connection();
  if (in.business) {
    // COALESCE turns a NULL column into an empty key; a business without a row leaves both keys
    // empty as well.
    const auto rows = query::queryMapped<QPair<QString, QString>>(
        c, QStringLiteral("SELECT COALESCE(logo_url, ''), COALESCE(signature_url, '') FROM businesses WHERE id = ?"),
        [](const sqlite::Statement& s) { return qMakePair(s.text(0), s.text(1)); }, in.business->id);
    if (!rows.isEmpty()) {
      keys.logo = rows.first().first;
      keys.businessSignature = rows.first().second;
    }
  }
  if (const auto user = currentUserId()) {
    keys.userSignature = query::scalarOpt<QString>(c, QStringLiteral("SELECT signature_url FROM profiles WHERE user_id = ?"), *user)
                             .value_or(QString());
  }
  const pdf::ImageBytesSource source = container->read(imageSourceSeamProvider).imageBytes;
  const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // The inputs are moved away here, so nothing after this may read them; the result comes from the
  // awaited task.
  auto loading = pdf::withChromeImages(std::move(in), keys, source, cacheDir);
  pdf::ChromeInputs out = co_await loading;
  co_return out;
}

}  // namespace

void registerPdfScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExportScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ExportScreen(c, parent);
  });
  // The completer can outlive the container. The guarded pointer then turns null, which
  // pdfRegisterComplete() checks first.
  QPointer<ProviderContainer> guard(&container);
  pdf::setChromeCompleter([guard](pdf::ChromeInputs in) { return pdfRegisterComplete(guard, std::move(in)); });
}

}  // namespace qirvane
