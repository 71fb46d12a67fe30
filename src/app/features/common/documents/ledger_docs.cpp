#include "features/common/documents/ledger_docs.h"

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "db/tables/businesses.h"
#include "core/providers/provider_container.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/progress_runner.h"

namespace qirvane {

pdf::DocEnv ledgerDocEnv(AppDb& db, const QString& businessId, const QString& currency) {
  pdf::DocEnv env;
  env.currency = currency;
  const auto biz = query::queryOne<db::BusinessesTable>(db.connection(),
                                                        QStringLiteral("SELECT * FROM businesses WHERE id = ?"), businessId);
  if (biz) {
    pdf::PdfBusinessInfo info;
    info.id = biz->id();
    info.name = biz->name();
    info.type = biz->type().value_or(QString());
    info.address = biz->address().value_or(QString());
    info.email = biz->email().value_or(QString());
    info.taxNumber = biz->taxNumber().value_or(QString());
    info.phonesJson = biz->phonesJson();
    info.settingsJson = biz->settingsJson();
    info.currency = biz->currency();
    env.chrome.business = info;
  }
  return env;
}

pdf::PresentContext ledgerPresentContext(QWidget* screen) {
  QPointer<QWidget> self(screen);
  pdf::PresentContext ctx;
  ctx.strings = &currentStrings();
  ctx.mounted = [self] { return !self.isNull(); };
  ctx.snack = [self](const QString& m) {
    if (self) showSnack(self, m);
  };
  // The finished document is offered to save or print; without this choice it went nowhere.
  ctx.choose = [self](const QString& fileName) -> QCoro::Task<pdf::DocChoice> {
    return docReadyDialog(self, fileName, currentStrings());
  };
  // Pages saved as images are asked for once made: the progress over their making goes.
  ctx.offered = [self] {
    if (self) stepAsideRunningProgress(self->window());
  };
  // An employee prints the "KHATA CLOSED" mark only with his right to it.
  if (ProviderContainer* c = screen ? providerContainerOf(screen) : nullptr) {
    ctx.appMode = c->read(appModeProvider).value().value_or(QStringLiteral("shopkeeper"));
    ctx.khataClosedStampPerm = c->read(hasPermProvider(QStringLiteral("khata_closed_stamp")));
  }
  return ctx;
}


}  // namespace qirvane
