// The khatas board's select mode and its bulk actions, reminders, opening a khata and
// the sort and saved-view pickers.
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
#include "core/db/query.h"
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
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/progress_runner.h"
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
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace controls;

// Keeps the ticked khata ids in selected_ and runs the bulk actions on them. The actions that wait
// for an answer are coroutines: they hold the screen by a QPointer and test it after a wait, since
// it may have been closed meanwhile. A bulk action that has run through asks for a sync, leaves
// select mode and shows a snack bar. Select-all and reminders read their rows from the database
// instead of the list's model, so they also reach khatas on pages not loaded yet.
void KhatasScreen::enterSelect() {
  selecting_ = true;
  scheduleRender();
}

void KhatasScreen::toggleSelect(const QString& khataId) {
  // remove() tells whether the id was ticked; if it was not, it is ticked now.
  if (!selected_.remove(khataId)) selected_.insert(khataId);
  scheduleRender();
}

void KhatasScreen::exitSelect() {
  selecting_ = false;
  // enterSelect() does not empty the set, so it has to be emptied here for the next round to start
  // with nothing ticked.
  selected_.clear();
  scheduleRender();
}

QList<KhataBoardItem> KhatasScreen::rowsForExport(bool withSort) const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  KhataBoardOptions o = kbBoardOptions(st_, nowTime());
  // For callers that only need the ids, a fixed order replaces the user's sort.
  if (!withSort) o.sort = QStringLiteral("recentOpened");
  return RedesignHomeQueries(*d).getKhataBoardForExport(*biz_, memberUserId(), st_.filter.groupId, o);
}

void KhatasScreen::selectAllFiltered() {
  if (!selecting_) return;
  // A waiting search goes first: applySearch() clears the selection when the query changes, so
  // running later it would undo the one made here.
  searchWait_.flush();
  QSet<QString> all;
  for (const auto& item : rowsForExport(false)) all.insert(item.khata.id());
  // Equal size and containment together mean the same set. With 3 of 5 khatas ticked the first
  // call ticks all 5 and the next one none. Replacing the set also drops ticked ids that the
  // filter no longer gives.
  if (selected_.size() == all.size() && selected_.contains(all))
    selected_.clear();
  else
    selected_ = all;
  scheduleRender();
}

QCoro::Task<> KhatasScreen::addSelectedToGroup() {
  QPointer<KhatasScreen> self(this);
  AppDb* d = db();
  if (!d || !biz_ || !container_) co_return;
  const QString biz = *biz_;
  const auto groups = Phase4Queries(*d).khataGroups(biz);
  const QString actor = currentActorId();
  auto picked = pickKhataGroup(this, groups);
  const std::optional<QString> answer = co_await picked;
  // No answer means that the picker was closed without a choice, and the selection stays.
  if (!self || !answer || !self->container_) co_return;
  QString groupId = *answer;
  ProviderContainer* c = self->container_;
  QStringList ids;
  try {
    // The picker gives this word in place of a group id when a new group is wanted, so the name is
    // asked for and the group created before any khata is added.
    if (groupId == u"__new__") {
      auto asked = askKhataGroupName(self);
      const std::optional<QString> name = co_await asked;
      if (!self || !name || name->trimmed().isEmpty() || !self->container_) co_return;
      groupId = c->read(khataGroupRepoProvider).create(biz, actor, name->trimmed());
    }
    // Read after the questions, so these are the khatas ticked at this moment. The list is
    // declared outside the try block because the catch block needs it.
    ids = QStringList(self->selected_.begin(), self->selected_.end());
    c->read(khataGroupRepoProvider).addKhatas(biz, groupId, actor, ids);
  } catch (const std::exception& e) {
    // The selection stays for another try, and the user is told the write failed (a
    // khata or the group gone meanwhile: said so). The khatas that went leave the
    // selection: the board no longer shows them, so they could not be unticked.
    if (!self) co_return;
    showFailure(self, e, QStringLiteral("add to khata group"));
    // An empty list means that the failure came before the ids were read or that nothing was
    // ticked; there is then nothing to look up.
    if (self->selecting_ && !ids.isEmpty()) {
      if (AppDb* live = self->db()) {
        // With A, B and C ticked and B deleted meanwhile, A and C come back and stay ticked.
        const QStringList kept = query::queryMapped<QString>(
            live->connection(),
            QStringLiteral("SELECT id FROM khatas WHERE deleted_at IS NULL AND id IN (") + query::placeholders(ids.size()) +
                QLatin1Char(')'),
            [](const sqlite::Statement& st) { return st.text(0); }, ids);
        self->selected_ = QSet<QString>(kept.begin(), kept.end());
        self->scheduleRender();
      }
    }
    co_return;
  }
  requestSync(*c, self);
  self->exitSelect();
  showSnack(self, currentStrings()[Txt::done]);
}

QCoro::Task<> KhatasScreen::deleteSelected() {
  QPointer<KhatasScreen> self(this);
  if (!container_) co_return;
  // Copied before the question, so the number the user confirms and the khatas that are moved are
  // the same, even if the selection changes while it is open.
  const QStringList ids(selected_.begin(), selected_.end());
  const int n = int(ids.size());
  const Strings& s = currentStrings();
  auto confirm = confirmBulkDelete(this, *container_, n, s[Txt::khatas].toLower());
  const bool ok = co_await confirm;
  if (!ok || !self || !self->container_) co_return;
  ProviderContainer* c = self->container_;
  const QString actor = currentActorId();
  // The moves run behind one progress dialog that cannot be dismissed; each failure
  // is counted and the rest go on.
  // A khata already in the trash (another device trashed it while the question stood)
  // is not moved again: it counts as gone, neither moved here nor failed.
  auto failed = std::make_shared<int>(0);
  auto gone = std::make_shared<int>(0);
  KhataRepo* repo = &c->read(khataRepoProvider);
  std::function<QCoro::Task<>()> work = [repo, ids, actor, failed, gone]() -> QCoro::Task<> {
    // The inner lambda captures nothing and gets everything as parameters. A coroutine copies its
    // parameters into its own frame, while captures live in the lambda object, which may be gone
    // when the coroutine goes on.
    return [](KhataRepo* r, QStringList list, QString who, std::shared_ptr<int> out, std::shared_ptr<int> went) -> QCoro::Task<> {
      for (const QString& id : list) {
        try {
          const LedgerResult res = r->moveToTrash(id, who, true);
          // Each id adds to one counter at most: already trashed to went, any other result but
          // Written to out, as does an exception.
          if (res == LedgerResult::AlreadyTrashed) ++*went;
          else if (res != LedgerResult::Written) ++*out;
        } catch (const std::exception& e) {
          logLine("khatas", QString::fromUtf8(e.what()));
          ++*out;
        }
      }
      co_return;
    }(repo, ids, actor, failed, gone);
  };
  auto running = runWithProgressVoid(self, work, s[Txt::deleteAction], false, QStringList{});
  co_await running;
  if (!self || !self->container_) co_return;
  requestSync(*c, self);
  self->exitSelect();
  // With 5 khatas and 2 failures the message is filled with 3 and 5. Those already in the trash
  // are not taken off the first number.
  if (*failed > 0)
    showSnack(self, fill(s[Txt::deletedOkOfN], {{QStringLiteral("{ok}"), QString::number(n - *failed)},
                                               {QStringLiteral("{n}"), QString::number(n)}}));
  else if (*gone == n)
    showSnack(self, s[Txt::deletedFindInTrash]);  // nothing left to move: every one went meanwhile
  else
    showSnack(self, s[Txt::done]);
}

void KhatasScreen::remindAll() {
  if (!container_ || !biz_) return;
  searchWait_.flush();
  // Goes to the owners of the rows the filter gives, in the board's sort, and not to the ticked
  // ones.
  spawn(remindKhataOwners(this, *container_, *biz_, currency_, rowsForExport(true)), this, QStringLiteral("remind"));
}

void KhatasScreen::openRowMenu(const QString& khataId, QPoint globalPos) {
  // The actions run when the user picks one, by which time the screen may be gone, so they hold it
  // weakly.
  QPointer<KhatasScreen> self(this);
  QList<SheetAction> actions;
  // "Open" is the same English in every language.
  actions.append(SheetAction{QStringLiteral("round/open_in_new"), QStringLiteral("Open"), std::nullopt, [self, khataId] {
                               if (self) self->openKhata(khataId);
                             }, {}, false, QStringLiteral("rowOpen")});
  actions.append(SheetAction{QStringLiteral("outlined/visibility"), currentStrings()[Txt::details], std::nullopt,
                             [self, khataId] {
                               if (self) self->openQuickView(khataId);
                             }, {}, false, QStringLiteral("rowDetails")});
  spawn(showActionMenuAt(this, globalPos, actions), this, QStringLiteral("row menu"));
}

void KhatasScreen::openKhata(const QString& khataId) {
  openKey_ = khataId;
  delegate_->setCurrentKey(khataId);
  // The model does not change here, so the view is told to repaint for the newly marked row to
  // show.
  list_->viewport()->update();
  openDetail(list_, QStringLiteral("/ledger/") + khataId);
}

// ---- sheets ------------------------------------------------------------------------------------

QCoro::Task<> KhatasScreen::pickSort() {
  QPointer<KhatasScreen> self(this);
  auto picked = pickKbSort(this, st_.sort);
  const std::optional<QString> id = co_await picked;
  // Closing the picker without a choice keeps the present sort.
  if (!self || !id) co_return;
  self->setSort(*id);
}

QCoro::Task<> KhatasScreen::openPresets() {
  QPointer<KhatasScreen> self(this);
  AppDb* d = db();
  if (!d || !container_) co_return;
  PresetsSheetPorts ports;
  ports.prefs = &container_->read(userPrefsProvider);
  // Read once when the sheet opens; the sheet gets the value, not a way to ask again.
  ports.ready = kbTemplatesReady(*d);
  // The sheet calls back while it is open, so both ports test the screen first; with it gone,
  // capture gives an empty template.
  ports.capture = [self](const QString& id, const QString& name) {
    return self ? self->captureTemplate(id, name) : KbExportTemplate{};
  };
  ports.apply = [self](const KbExportTemplate& view) {
    // Only filter and sort are applied. The export format and columns stay as they are, unlike in
    // applyExportTemplate().
    if (self) self->applyPreset(view, true);
  };
  auto sheet = openPresetsSheet(this, ports);
  co_await sheet;
}

}  // namespace qirvane
