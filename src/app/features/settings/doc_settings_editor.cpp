#include "features/settings/doc_settings_editor.h"

#include <memory>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/long_job.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_png.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/roznamcha_repo.h"
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/journal_access.h"
#include "features/common/journal_pdf.h"
#include "features/common/ledger_docs.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

namespace {
std::optional<QString> docActiveBusiness(ProviderContainer* c) {
  if (!c) return std::nullopt;
  return c->read(activeBusinessIdProvider).value();
}
}  // namespace

namespace {
// The owner's own modes pass, as at every door to the editor; staff need the right.
bool docOwnerOr(ProviderContainer& container, const char* key) {
  if (container.read(appModeProvider).value() != appmode::kEmployee) return true;
  return container.read(hasPermProvider(QString::fromLatin1(key)));
}
}  // namespace

bool mayEditDocSettings(ProviderContainer& container, const QString& docType) {
  const auto perm = [&container](const char* key) { return docOwnerOr(container, key); };
  if (perm("edit_business")) return true;
  if (docType == QLatin1String("statement_loan")) return perm("manage_loans");
  if (docType == QLatin1String("statement_person")) return perm("manage_employees");
  return false;
}

bool mayChangeDocSettingsType(ProviderContainer& container) { return docOwnerOr(container, "edit_business"); }

const DocSettingsTiming& DocSettingsEditor::timing() {
  static const DocSettingsTiming t;
  return t;
}

QCoro::Task<pdf::PreviewResult> renderDocPreview(QPointer<ProviderContainer> container, QString docType,
                                                 pdf::PdfDocConfig config, double dpi, bool cacheResult) {
  const std::optional<QString> biz = docActiveBusiness(container);
  if (!biz) co_return pdf::PreviewResult{};
  AppDb& db = container->read(dbProvider);
  const auto row = Phase1Queries(db).getBusiness(*biz);
  if (!row) co_return pdf::PreviewResult{};
  pdf::DocEnv env = ledgerDocEnv(db, *biz, row->currency());
  env.now = Clock::current().now();
  env.language = currentStrings().language();
  env.chrome.now = env.now;
  env.chrome.signedIn = currentUserId().has_value();
  pdf::PreviewRights rights;
  const auto perm = [&container](const char* key) { return container->read(hasPermProvider(QString::fromLatin1(key))); };
  rights.viewProducts = perm("view_products");
  rights.stockReports = perm("stock_reports");
  rights.viewBuyList = perm("view_buy_list");
  rights.viewBuyRate = perm("view_buy_rate");
  rights.viewCost = perm("view_cost");
  rights.viewSuppliers = perm("view_suppliers");
  auto completing = pdf::completeChrome(env.chrome);
  env.chrome = co_await completing;
  if (!container) co_return pdf::PreviewResult{};
  if (docType == QLatin1String("roznamcha")) {
    // The Day Book of the last day money moved, read as this viewer may read it; none for
    // a viewer who may not download the Day Book.
    const RozGates gates =
        rozGatesOf(walletViewerOf(*container), walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value());
    if (!gates.download) co_return pdf::PreviewResult{};
    const std::optional<QDateTime> last = container->read(roznamchaRepoProvider).lastDayWithMoney(*biz);
    if (!last) co_return pdf::PreviewResult{};
    const RoznamchaPdfInput in = roznamchaPdfInputFor(*container, *biz, row->currency(), last->toLocalTime().date());
    const QByteArray png =
        pdf::rasterFirstPagePng(buildRoznamchaPdfBytes(env.chrome, in, config), pdf::previewDpi(config.paperSize, dpi));
    if (cacheResult && !png.isEmpty()) pdf::storePreviewCache(*biz, docType, png);
    co_return pdf::PreviewResult{png, pdf::PreviewMiss::none};
  }
  // The document is read and drawn on a read connection of its own; only the cache
  // (shared with the UI thread) is written back here.
  auto out = std::make_shared<pdf::PreviewResult>();
  const QString businessId = *biz;
  auto reading = container->read(dbProvider).runBackgroundRead(
      [out, env, businessId, docType, config, dpi, rights](sqlite::Connection& c, const LongJobControl&) {
        *out = pdf::buildDocPreview(c, env, businessId, docType, config, dpi, rights, false);
      });
  co_await reading;
  if (cacheResult && !out->png.isEmpty()) pdf::storePreviewCache(businessId, docType, out->png);
  co_return *out;
}

DocSettingsEditor::DocSettingsEditor(ProviderContainer& container, QString docType, QObject* parent)
    : QObject(parent), container_(&container), docType_(std::move(docType)), cfg_(pdf::PdfDocConfig::defaultsFor(docType_)) {
  renderer_ = [c = container_](QString type, pdf::PdfDocConfig config, double dpi, bool cache) {
    return renderDocPreview(c, std::move(type), std::move(config), dpi, cache);
  };
  applyDoc(docType_);
  if (const auto biz = businessId()) {
    png_ = pdf::cachedDocPreview(*biz, docType_);
    if (png_.isEmpty()) png_ = pdf::cachedDocPreviewDisk(*biz, docType_);
  }
  // A business that arrives (or changes) later brings its own stored settings; nothing
  // built from another business's settings or the defaults is ever written over them.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) {
    if (businessId() == loadedFor_) return;
    applyDoc(docType_);
    emit loaded();
    emit configChanged();
    refreshPreview();
  });
}

DocSettingsEditor::~DocSettingsEditor() {
  if (timer_) TimerSource::current().cancel(timer_);
}

std::optional<QString> DocSettingsEditor::businessId() const { return docActiveBusiness(container_); }

void DocSettingsEditor::applyDoc(const QString& docType) {
  docType_ = docType;
  loadedFor_ = businessId();
  QString settings;
  if (loadedFor_ && container_) {
    if (const auto row = Phase1Queries(container_->read(dbProvider)).getBusiness(*loadedFor_)) settings = row->settingsJson();
  }
  cfg_ = pdf::pdfDocConfig(settings, docType);
  noteDraft = cfg_.footerNote;
  termsDraft = cfg_.termsText;
  titleDraft = cfg_.extraTableTitle;
  rowDrafts = cfg_.extraTableRows.mid(0, timing().maxExtraRows);
}

bool DocSettingsEditor::canEdit() const { return container_ && mayEditDocSettings(*container_, docType_); }

bool DocSettingsEditor::canChangeDoc() const { return container_ && mayChangeDocSettingsType(*container_); }

void DocSettingsEditor::update(const pdf::PdfDocConfig& config) {
  if (!canEdit()) return;
  cfg_ = config;
  emit configChanged();
  persist(docType_, config);
  schedulePreview();
}

void DocSettingsEditor::persist(const QString& docType, const pdf::PdfDocConfig& config) {
  const std::optional<QString> biz = businessId();
  if (!biz || !container_ || biz != loadedFor_ || !mayEditDocSettings(*container_, docType)) return;
  AppDb& db = container_->read(dbProvider);
  bool wrote = false;
  try {
    // Read, merge and write in one transaction: the other keys of the settings (and the
    // other document types) are whatever the row holds at this moment.
    db.transaction([&] {
      const auto row = Phase1Queries(db).getBusiness(*biz);
      if (!row) return;
      BusinessRepo(db).setBusinessSettings(*biz, Payload(pdf::pdfDocsSettingsMerged(row->settingsJson(), docType, config)));
      wrote = true;
    });
  } catch (const std::exception& e) {
    logLine("[docs] ", QStringLiteral("document settings not saved: %1").arg(QString::fromUtf8(e.what())));
  }
  if (wrote) requestSync(*container_, this);
}

void DocSettingsEditor::schedulePreview() {
  TimerSource& timers = TimerSource::current();
  if (timer_) timers.cancel(timer_);
  timer_ = timers.start(timing().previewDebounceMs, this, [this] {
    timer_ = 0;
    refreshPreview();
  });
}

void DocSettingsEditor::refreshPreview() {
  if (timer_) {
    TimerSource::current().cancel(timer_);
    timer_ = 0;
  }
  ++generation_;
  busy_ = true;
  emit previewChanged();
  spawn(runPreview(QPointer<DocSettingsEditor>(this), generation_), this, QStringLiteral("document preview"));
}

QCoro::Task<> DocSettingsEditor::runPreview(QPointer<DocSettingsEditor> self, int generation) {
  if (!self || !self->renderer_) co_return;
  const double dpi = self->wide_ ? timing().wideDpi : timing().narrowDpi;
  pdf::PreviewResult result{QByteArray(), pdf::PreviewMiss::none};
  try {
    auto rendering = self->renderer_(self->docType_, self->cfg_, dpi, true);
    result = co_await rendering;
  } catch (const std::exception& e) {
    logLine("[docs] ", QStringLiteral("preview failed: %1").arg(QString::fromUtf8(e.what())));
    result = pdf::PreviewResult{QByteArray(), pdf::PreviewMiss::none};
  }
  // Only the newest run may change the screen.
  if (!self || self->generation_ != generation) co_return;
  if (!result.png.isEmpty()) self->png_ = result.png;
  self->miss_ = result.miss;
  self->busy_ = false;
  emit self->previewChanged();
}

void DocSettingsEditor::selectDoc(const QString& docType) {
  if (docType == docType_ || !canChangeDoc() || !mayEditDocSettings(*container_, docType)) return;
  saveNote();
  saveTerms();
  saveExtra();
  const auto biz = businessId();
  png_ = biz ? pdf::cachedDocPreview(*biz, docType) : QByteArray();
  applyDoc(docType);
  emit loaded();
  emit configChanged();
  refreshPreview();
}

void DocSettingsEditor::saveNote() {
  if (noteDraft == cfg_.footerNote) return;
  update(cfg_.copyWith([this](pdf::PdfDocConfig& c) { c.footerNote = noteDraft; }));
}

void DocSettingsEditor::saveTerms() {
  if (termsDraft == cfg_.termsText) return;
  update(cfg_.copyWith([this](pdf::PdfDocConfig& c) { c.termsText = termsDraft; }));
}

void DocSettingsEditor::saveExtra() {
  const QString title = titleDraft.trimmed();
  QList<QPair<QString, QString>> rows;
  for (const auto& r : rowDrafts) {
    const QString name = r.first.trimmed();
    const QString value = r.second.trimmed();
    if (!name.isEmpty() || !value.isEmpty()) rows.append({name, value});
  }
  if (title == cfg_.extraTableTitle && rows == cfg_.extraTableRows) return;
  update(cfg_.copyWith([&](pdf::PdfDocConfig& c) {
    c.extraTableTitle = title;
    c.extraTableRows = rows;
  }));
}

bool DocSettingsEditor::addExtraRow() {
  if (rowDrafts.size() >= timing().maxExtraRows) return false;
  rowDrafts.append({QString(), QString()});
  return true;
}

void DocSettingsEditor::removeExtraRow(int index) {
  if (index < 0 || index >= rowDrafts.size()) return;
  rowDrafts.removeAt(index);
  saveExtra();
}

}  // namespace qirvane
