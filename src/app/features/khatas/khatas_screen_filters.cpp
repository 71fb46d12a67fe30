// The khatas board's filters: changing and clearing them, the sort, saved views and
// export templates, remembering the last filter, and what the filter page is given.
#include "features/khatas/khatas_screen.h"

#include "features/common/khata/khata_calls.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/format/money_format.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/sync/request_sync.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/home_tab_back.h"
#include "features/khatas/balances_card.h"
#include "features/common/khata/khata_filter_chips.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/account/reveal_gate.h"

namespace qirvane {

using namespace controls;

namespace {
// A filter change is made in the board state st_, then restartQueries() reads again what its keys
// show as changed and scheduleRender() repaints. The four text boxes hold text of their own, so
// the two sides must be kept equal: takeTexts() copies the boxes into st_, while applyPreset()
// copies st_ into the boxes. The last filter is written after a pause and comes back through the
// same template form and the same applyPreset() as a saved view. The rest hands the current state
// to the filter page, the chips and the export.
constexpr int kMemoryDelayMs = 800;
}  // namespace

// The view model works on a copy of the filter and on the live text boxes, so its values are
// written back once change has run. Both the filter and the texts must be in st_ before
// restartQueries(), which builds its key from st_. The limit goes back to the first page, or the
// new filter would read as many rows as the old list had been scrolled to.
void KhatasScreen::withVm(const std::function<void(KhataFilterVm&)>& change) {
  KhataFilterVm vm(st_.filter, {noFrom_, noTo_, npFrom_, npTo_}, localMidnight(kbClock(nowTime())));
  change(vm);
  st_.filter = vm.values();
  takeTexts();
  st_.limit = kBoardFirstPage;
  restartQueries();
  scheduleRender();
  rememberFilter();
}

// The search text and the sort in st_ are left as they are. The boxes are emptied before
// takeTexts(), which would otherwise bring the old texts back into st_.
void KhatasScreen::clearAllFilters() {
  const QString disc;
  KhataFilterValues fresh;
  st_.filter = fresh;
  noFrom_->clear();
  noTo_->clear();
  npFrom_->clear();
  npTo_->clear();
  takeTexts();
  st_.limit = kBoardFirstPage;
  restartQueries();
  scheduleRender();
  rememberFilter();
}

void KhatasScreen::setSort(const QString& sort) {
  // An unknown id is dropped before anything changes, so neither the board nor the stored
  // preference takes it.
  if (!isKbSortId(sort)) return;
  st_.sort = sort;
  // The sort is part of the rows' key but not of the summary key, so the list is read again and
  // the figures stay. The limit is kept too: as many rows as before are asked for in the new
  // order.
  restartQueries();
  scheduleRender();
  if (container_) container_->read(userPrefsProvider).set(QStringLiteral("khatas_sort"), sort);
}

// Here the state comes first and the boxes follow. If they were not set, the next takeTexts()
// would put their old texts back into st_.
void KhatasScreen::applyPreset(const KbExportTemplate& view, bool withSort) {
  kbApplyTemplate(st_, view, withSort);
  noFrom_->setText(st_.khataNoFrom);
  noTo_->setText(st_.khataNoTo);
  npFrom_->setText(st_.npFrom);
  npTo_->setText(st_.npTo);
  restartQueries();
  scheduleRender();
  // The stored sort is written only when the caller wants the view's sort and the id passes the
  // same check as in setSort().
  if (withSort && isKbSortId(view.sort) && container_)
    container_->read(userPrefsProvider).set(QStringLiteral("khatas_sort"), view.sort);
  rememberFilter();
}

// Filters by one due bucket and lifts the status and the date ranges, which could hide khatas of
// that bucket. Group, type, the member who added a khata and the four texts stay. It schedules no
// write of the filter memory and does not store the sort as a preference.
void KhatasScreen::applyPendingDue(const QString& bucket) {
  KhataFilterValues& f = st_.filter;
  f.due = bucket;
  f.status = QStringLiteral("all");
  st_.sort = QStringLiteral("mostOverdue");
  if (bucket == u"calls") {
    f.callsThrough.reset();
    f.callsIncludeNoDue = true;
    f.callsLaterOnly = false;
    f.callsHideLate = true;
  }
  f.dueFrom.reset();
  f.dueTo.reset();
  f.recChoice.clear();
  f.recFrom.reset();
  f.recTo.reset();
  f.saleChoice.clear();
  f.saleFrom.reset();
  f.saleTo.reset();
  f.discChoice.clear();
  f.discFrom.reset();
  f.discTo.reset();
  st_.limit = kBoardFirstPage;
  // Emptying the provider marks the request as taken, so it is applied once.
  if (container_) container_->read(pendingKhataDueProvider).set(std::nullopt);
  restartQueries();
  scheduleRender();
}

void KhatasScreen::businessChanged(const std::optional<QString>& biz) {
  biz_ = biz;
  // The group, the ticked khatas and the member names belong to one business, so they go only when
  // the business really differs. A call with the same business still reads everything again below.
  if (biz_ != seenBiz_) {
    seenBiz_ = biz_;
    st_.filter.groupId.reset();
    st_.filter.groupName.reset();
    selecting_ = false;
    selected_.clear();
    // restartQueries() makes this watch only when there is none, so a kept one would go on giving
    // the former business's names.
    membersWatch_.reset();
    memberNames_.clear();
  }
  hasResult_ = false;
  // Empty keys match no built key, so restartQueries() starts both reads anew even if business and
  // filter are the same. With no business it returns at once and the list stays empty.
  querySig_.clear();
  summarySig_.clear();
  summary_.reset();
  model_->setRows({});
  restartQueries();
  scheduleRender();
}

// ---- filter memory ---------------------------------------------------------------------------

void KhatasScreen::rememberFilter() {
  if (args_.standalone) return;
  const QString sig = kbFilterSig(st_, nowTime());
  // An unchanged signature leaves a waiting write alone. The signature is noted when the write is
  // scheduled, not when it is done.
  if (sig == lastSig_) return;
  lastSig_ = sig;
  // Each new change starts the wait again: changes at 0, 300 and 600 ms give one write at 1400 ms.
  TimerSource::current().cancel(memoryTimer_);
  memoryTimer_ = TimerSource::current().start(kMemoryDelayMs, this, [this] {
    // Zero means that no write is waiting, which is what flushPendingMemory() tests.
    memoryTimer_ = 0;
    flushFilterMemory();
  });
}

// Does a waiting write now instead of at the end of its pause; with none waiting it writes
// nothing.
void KhatasScreen::flushPendingMemory() {
  if (!memoryTimer_) return;
  TimerSource::current().cancel(memoryTimer_);
  memoryTimer_ = 0;
  flushFilterMemory();
}

void KhatasScreen::flushFilterMemory() {
  if (args_.standalone) return;
  const auto uid = currentUserId();
  AppDb* d = db();
  if (!uid || !d) return;
  try {
    // The filter with the board's export setup, as a template records it; only the
    // filter is applied again.
    const KbExportTemplate filter = captureTemplate(QStringLiteral("last"), QString());
    // The key is the same for every user and business, so both go into the text, and
    // restoreLastFilter() hands its own to the reader.
    d->setSetting(kFilterMemoryKey, kbFilterMemoryText(*uid, biz_, filter));
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
}

void KhatasScreen::restoreLastFilter() {
  AppDb* d = db();
  const auto uid = currentUserId();
  if (!d || !uid || !container_) return;
  try {
    const auto text = d->getSetting(kFilterMemoryKey);
    if (!text || text->isEmpty()) return;
    // Taken from the provider, since biz_ is only set further down.
    const auto biz = container_->read(activeBusinessIdProvider).value();
    const auto view = kbReadFilterMemory(*text, *uid, biz);
    if (!view) return;
    // Set before the filter is applied, so that a later businessChanged() with this business does
    // not count as a switch and drop the restored group.
    seenBiz_ = biz;
    biz_ = biz;
    // Without the sort, so the stored sort preference is not overwritten by the one in the memory.
    applyPreset(*view, false);
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
}

// ---- selection ----------------------------------------------------------------------------------

KbExportTemplate KhatasScreen::captureTemplate(const QString& id, const QString& name) const {
  // The filter comes from st_, the columns, grouping and title from export_. A field added here
  // needs its counterpart in applyExportTemplate().
  KbExportTemplate t = kbCaptureTemplate(st_, id, name, export_.format);
  t.cols = export_.options.cols;
  t.customCols = export_.options.customCols;
  t.groupByCustomer = export_.options.groupByCustomer;
  t.sortByKhataNo = export_.options.sortByKhataNo;
  t.showGuarantorKhatas = export_.options.showGuarantorKhatas;
  t.listTitle = export_.listTitle;
  return t;
}

void KhatasScreen::applyExportTemplate(const KbExportTemplate& t) {
  // Any format other than "excel" becomes "pdf".
  export_.format = t.format == u"excel" ? t.format : QStringLiteral("pdf");
  // A template without columns keeps the present ones, while the custom columns are replaced even
  // by an empty list.
  if (!t.cols.isEmpty()) export_.options.cols = t.cols;
  export_.options.customCols = t.customCols;
  // A column added after this keeps a key of its own.
  for (const KbCustomCol& c : t.customCols) {
    bool ok = false;
    // For the key "custom:4" this reads 4, and a sequence of 4 or less becomes 5. A key without a
    // number is skipped, and the sequence never goes down.
    const int n = c.key.mid(QStringLiteral("custom:").size()).toInt(&ok);
    if (ok && n >= export_.customColSeq) export_.customColSeq = n + 1;
  }
  export_.options.groupByCustomer = t.groupByCustomer;
  export_.options.sortByKhataNo = t.sortByKhataNo;
  export_.options.showGuarantorKhatas = t.showGuarantorKhatas;
  export_.listTitle = t.listTitle;
  applyPreset(t, true);
}

UserPrefs* KhatasScreen::prefs() const { return container_ ? &container_->read(userPrefsProvider) : nullptr; }

bool KhatasScreen::templatesReady() const {
  AppDb* d = db();
  return d && kbTemplatesReady(*d);
}

// The request carries its own copy of the board state and options; without a database or a
// business there is none.
std::optional<KbExportRequest> KhatasScreen::exportRequest() const {
  if (!db() || !biz_) return std::nullopt;
  KbExportRequest r;
  r.businessId = *biz_;
  r.memberUserId = memberUserId();
  r.currentUserId = currentUserId();
  r.state = st_;
  r.options = export_.options;
  r.now = nowTime();
  r.strings = currentStrings();
  return r;
}

std::optional<KbExportBuild> KhatasScreen::buildExport() const {
  const std::optional<KbExportRequest> r = exportRequest();
  if (!r) return std::nullopt;
  // db() is not null here, because exportRequest() gives nothing without a database.
  return kbReadExport(db()->connection(), *r);
}

// ---- rendering ------------------------------------------------------------------------------------

KhataFilterVm KhatasScreen::filterVm() const {
  // Built as in withVm(), but nothing is written back to st_, so changes have to go through
  // withVm().
  return KhataFilterVm(st_.filter, {noFrom_, noTo_, npFrom_, npTo_}, localMidnight(kbClock(nowTime())));
}

QList<std::pair<db::KhataGroup, qint64>> KhatasScreen::groupsForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  return Phase4Queries(*d).khataGroups(*biz_);
}

// Null without a database or a business, so the caller has to test it before listening.
std::shared_ptr<Watch<QList<db::BusinessMember>>> KhatasScreen::staffWatchForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return nullptr;
  return Phase4Queries(*d).watchEmployees(*biz_);
}

std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> KhatasScreen::groupsWatchForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return nullptr;
  return Phase4Queries(*d).watchKhataGroups(*biz_);
}

QList<std::pair<QString, std::optional<QString>>> KhatasScreen::staffForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  QList<std::pair<QString, std::optional<QString>>> out;
  // A copy: the watch made here goes at the end of this statement.
  const QList<db::BusinessMember> members = Phase4Queries(*d).watchEmployees(*biz_)->value();
  // A member without a name is listed too, with an empty optional.
  for (const db::BusinessMember& m : members) out.append({m.userId(), kbEmployeeName(m.permissionsJson())});
  return out;
}

bool KhatasScreen::filtersActive() const { return kbFiltersActive(st_, nowTime()); }

QString KhatasScreen::createdByLabel() const {
  if (!st_.filter.createdBy) return {};
  // The user's own id is answered here because restartQueries() does not watch the members for it.
  // For others the label is empty until that watch has delivered, which then renders again.
  if (st_.filter.createdBy == currentUserId()) return currentStrings()[Txt::me];
  return memberNames_.value(*st_.filter.createdBy);
}

QStringList KhatasScreen::chipLabels() const {
  QStringList out;
  for (const auto& c : kbActiveChips(currentStrings(), st_, nowTime(), createdByLabel())) out << c.label;
  return out;
}

}  // namespace qirvane
