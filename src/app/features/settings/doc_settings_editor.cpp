/*
 * Holds the settings of one document type for the active business, saves each accepted change and
 * keeps a preview picture current. applyDoc loads stored settings into cfg_ and the drafts; edits
 * go through update(), which checks the right to edit, signals, persists and schedules a delayed
 * preview. loadedFor_ remembers which business the form came from, and persist() writes for no
 * other. Preview runs are coroutines numbered by generation_, so a slow older run cannot replace a
 * newer result.
 */
#include "features/settings/doc_settings_editor.h"

#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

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
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/documents/doc_preview_hooks.h"
#include "features/common/documents/ledger_docs.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
// A container that is gone reads the same as having no active business, so callers need one check
// for both.
std::optional<QString> docActiveBusiness(ProviderContainer* c) {
  if (!c) return std::nullopt;
  return c->read(activeBusinessIdProvider).value();
}
}  // namespace


const DocSettingsTiming& DocSettingsEditor::timing() {
  static const DocSettingsTiming t;
  return t;
}

// The parameters are taken by value because the coroutine outlives the call that started it. The
// container is a QPointer because it may be destroyed while the work is suspended.
QCoro::Task<pdf::PreviewResult> renderDocPreview(QPointer<ProviderContainer> container, QString docType,
                                                 pdf::PdfDocConfig config, double dpi, bool cacheResult) {
  const std::optional<QString> biz = docActiveBusiness(container);
  if (!biz) co_return pdf::PreviewResult{};
  AppDb& db = container->read(dbProvider);
  // A shop whose row has not arrived yet still gets its picture (the Khatas export's rows
  // are made up), in "Rs" until its own currency is known.
  const auto row = Phase1Queries(db).getBusiness(*biz);
  // Covers both a missing row and a row with an empty currency.
  const QString currency = row && !row->currency().isEmpty() ? row->currency() : QStringLiteral("Rs");
  pdf::DocEnv env = ledgerDocEnv(db, *biz, currency);
  // The time is read once and shared with the chrome, so all parts of one picture show the same
  // moment.
  env.now = Clock::current().now();
  env.language = currentStrings().language();
  env.chrome.now = env.now;
  env.chrome.signedIn = currentUserId().has_value();
  pdf::PreviewRights rights;
  const auto perm = [&container](const char* key) { return container->read(hasPermProvider(QString::fromLatin1(key))); };
  // The rights are read here, before the first suspension, and travel to the background read as
  // plain values.
  rights.viewProducts = perm("view_products");
  rights.stockReports = perm("stock_reports");
  rights.viewBuyList = perm("view_buy_list");
  rights.viewBuyRate = perm("view_buy_rate");
  rights.viewCost = perm("view_cost");
  rights.viewSuppliers = perm("view_suppliers");
  auto completing = pdf::completeChrome(env.chrome);
  env.chrome = co_await completing;
  // The wait above may have outlasted the container, so it is tested again before the next read.
  if (!container) co_return pdf::PreviewResult{};
  const DocPreviewHooks& areaPreviews = container->read(docPreviewHooksProvider);
  // A document type claimed by the hooks is built by them; other types fall through to the
  // background read below. Both functions must be set before either is called.
  if (areaPreviews.handles && areaPreviews.build && areaPreviews.handles(docType)) {
    auto building = areaPreviews.build(container, *biz, docType, env.chrome, env.currency, config);
    const std::optional<QByteArray> pdf = co_await building;
    if (!pdf || pdf->isEmpty()) co_return pdf::PreviewResult{};
    // This type is measured as an 80mm roll whatever paper size the config holds.
    const QString paper = docType == u"wallet_details" ? QStringLiteral("80mm") : config.paperSize;
    // Page 1 is turned into a picture on a worker, as the documents read here are.
    QFuture<QByteArray> picturing =
        QtConcurrent::run([bytes = *pdf, at = pdf::previewDpi(paper, dpi)] { return pdf::rasterFirstPagePng(bytes, at); });
    const QByteArray png = co_await picturing;
    const pdf::PreviewResult out{png, pdf::PreviewMiss::none};
    // Only a picture that was really made is stored, so a failed one never replaces the last good
    // entry.
    if (cacheResult && !out.png.isEmpty()) pdf::storePreviewCache(*biz, docType, out.png);
    co_return out;
  }
  // The document is read and drawn on a read connection of its own; only the cache
  // (shared with the UI thread) is written back here.
  auto out = std::make_shared<pdf::PreviewResult>();
  const QString businessId = *biz;
  // The worker lambda copies all it needs. `out` is shared, so the result stays valid for
  // whichever of the worker and this coroutine finishes last.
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
  // Captures the container rather than the editor, so a render already running does not need the
  // editor to exist.
  renderer_ = [c = container_](QString type, pdf::PdfDocConfig config, double dpi, bool cache) {
    return renderDocPreview(c, std::move(type), std::move(config), dpi, cache);
  };
  applyDoc(docType_);
  if (const auto biz = businessId()) {
    // Shows an earlier picture at once, before any new render; the second lookup runs only when
    // the first finds nothing.
    png_ = pdf::cachedDocPreview(*biz, docType_);
    if (png_.isEmpty()) png_ = pdf::cachedDocPreviewDisk(*biz, docType_);
  }
  // A business that arrives (or changes) later brings its own stored settings; nothing
  // built from another business's settings or the defaults is ever written over them.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) {
    // A notification for the same business is ignored, since reloading would throw away unsaved
    // drafts.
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

// Loads a document type for the business active now. The drafts are filled from the new config, so
// drafts that matter must be saved before this is called.
void DocSettingsEditor::applyDoc(const QString& docType) {
  docType_ = docType;
  loadedFor_ = businessId();
  // Stays empty when there is no business or its row is missing, and pdfDocConfig gets that empty
  // text.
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

// Asked on each call instead of being stored, so a change of rights counts from the next edit.
bool DocSettingsEditor::canEdit() const { return container_ && mayEditDocSettings(*container_, docType_); }

bool DocSettingsEditor::canChangeDoc() const { return container_ && mayChangeDocSettingsType(*container_); }

// Without the right to edit, the change is dropped. Otherwise cfg_ is set before the signal, so
// listeners read the new values, and it stays set even if the write fails.
void DocSettingsEditor::update(const pdf::PdfDocConfig& config) {
  if (!canEdit()) return;
  cfg_ = config;
  emit configChanged();
  persist(docType_, config);
  schedulePreview();
}

void DocSettingsEditor::persist(const QString& docType, const pdf::PdfDocConfig& config) {
  const std::optional<QString> biz = businessId();
  // A business that changed since the form was loaded stops the write, so one shop's settings
  // cannot land in another's row. The right is checked for the type passed in, not for docType_.
  if (!biz || !container_ || biz != loadedFor_ || !mayEditDocSettings(*container_, docType)) return;
  AppDb& db = container_->read(dbProvider);
  bool wrote = false;
  // A refused write (a full disk, a locked file) shows the error snack on the page; the
  // change stays on the form and in the preview, and the next change writes it again.
  runUserWrite(qobject_cast<QWidget*>(parent()), [&] {
    // Read, merge and write in one transaction: the other keys of the settings (and the
    // other document types) are whatever the row holds at this moment.
    db.transaction([&] {
      const auto row = Phase1Queries(db).getBusiness(*biz);
      if (!row) return;
      BusinessRepo(db).setBusinessSettings(*biz, Payload(pdf::pdfDocsSettingsMerged(row->settingsJson(), docType, config)));
      wrote = true;
    });
  }, QStringLiteral("saving the document settings"));
  // Nothing is synced when the row was missing, as `wrote` is still false then.
  if (wrote) requestSync(*container_, this);
}

// Each call restarts the wait, so a burst of edits leads to one render after the last of them.
void DocSettingsEditor::schedulePreview() {
  TimerSource& timers = TimerSource::current();
  if (timer_) timers.cancel(timer_);
  timer_ = timers.start(timing().previewDebounceMs, this, [this] {
    // Cleared first because this timer has already fired; refreshPreview() then has nothing to
    // cancel.
    timer_ = 0;
    refreshPreview();
  });
}

void DocSettingsEditor::refreshPreview() {
  // A pending delayed run is covered by this one, so it is dropped.
  if (timer_) {
    TimerSource::current().cancel(timer_);
    timer_ = 0;
  }
  // Makes earlier runs stale. If run 4 finishes after run 5 has started, it sees 4 != 5 and leaves
  // without touching the screen.
  ++generation_;
  busy_ = true;
  emit previewChanged();
  spawn(runPreview(QPointer<DocSettingsEditor>(this), generation_), this, QStringLiteral("document preview"));
}

// Holds the editor through a QPointer and tests it again after the await, as the page may close
// while a picture is being made.
QCoro::Task<> DocSettingsEditor::runPreview(QPointer<DocSettingsEditor> self, int generation) {
  if (!self || !self->renderer_) co_return;
  const double dpi = self->wide_ ? timing().wideDpi : timing().narrowDpi;
  pdf::PreviewResult result{QByteArray(), pdf::PreviewMiss::none};
  try {
    auto rendering = self->renderer_(self->docType_, self->cfg_, dpi, true);
    result = co_await rendering;
  } catch (const std::exception& e) {
    logLine("[docs] ", QStringLiteral("preview failed: %1").arg(QString::fromUtf8(e.what())));
    // A failure becomes an empty result, so the code below still ends the busy state.
    result = pdf::PreviewResult{QByteArray(), pdf::PreviewMiss::none};
  }
  // Only the newest run may change the screen.
  if (!self || self->generation_ != generation) co_return;
  // An empty result keeps the previous picture on screen.
  if (!result.png.isEmpty()) self->png_ = result.png;
  self->miss_ = result.miss;
  self->busy_ = false;
  emit self->previewChanged();
}

void DocSettingsEditor::selectDoc(const QString& docType) {
  if (docType == docType_ || !canChangeDoc() || !mayEditDocSettings(*container_, docType)) return;
  // The drafts are saved while docType_ and cfg_ still describe the old document; applyDoc() below
  // overwrites all three. Each save writes only if its draft differs.
  saveNote();
  saveTerms();
  saveExtra();
  const auto biz = businessId();
  // Replaced even when nothing is cached, so the old document's picture never stands under the new
  // type.
  png_ = biz ? pdf::cachedDocPreview(*biz, docType) : QByteArray();
  applyDoc(docType);
  emit loaded();
  emit configChanged();
  // Also cancels the delayed preview that the saves above may have scheduled.
  refreshPreview();
}

void DocSettingsEditor::saveNote() {
  // An unchanged draft causes no write, sync or render, so calling this repeatedly costs nothing.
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
    // A row with either side filled is kept; one that is blank on both sides after trimming is
    // left out. {" Bank ", "12"} is saved as {"Bank", "12"}, while {" ", ""} disappears. The
    // drafts themselves are not changed, so a blank row stays on the form.
    if (!name.isEmpty() || !value.isEmpty()) rows.append({name, value});
  }
  if (title == cfg_.extraTableTitle && rows == cfg_.extraTableRows) return;
  update(cfg_.copyWith([&](pdf::PdfDocConfig& c) {
    c.extraTableTitle = title;
    c.extraTableRows = rows;
  }));
}

// The new blank row is not saved yet, since saveExtra() would leave it out. False means the limit
// is reached.
bool DocSettingsEditor::addExtraRow() {
  if (rowDrafts.size() >= timing().maxExtraRows) return false;
  rowDrafts.append({QString(), QString()});
  return true;
}

void DocSettingsEditor::removeExtraRow(int index) {
  // An index outside the list is ignored. A valid removal is saved at once, together with any
  // other pending table edits.
  if (index < 0 || index >= rowDrafts.size()) return;
  rowDrafts.removeAt(index);
  saveExtra();
}

}  // namespace qirvane
