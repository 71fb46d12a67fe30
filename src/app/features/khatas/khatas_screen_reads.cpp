// How the khatas board reads: the watches of its rows and figures, the pages added as
// the list scrolls, and the search box.
#include "features/khatas/khatas_screen.h"
#include "features/khatas/khatas_screen_logic.h"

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
constexpr int kPagingDistance = 400;
}  // namespace

void KhatasScreen::restartQueries() {
  AppDb* d = db();
  if (!d || !biz_) return;
  const QDateTime now = nowTime();
  const QString filterSig = kbFilterSig(st_, now);
  const auto member = memberUserId();
  // The page limit is not part of the key: a later page is read on its own and
  // appended (see nextPage); the watch reads as many rows as are shown when a commit
  // makes it run again.
  const QString sig = kbRowsKey(*biz_, member, st_.sort, filterSig);
  const KhataBoardOptions options = kbBoardOptions(st_, now);
  bool rowsRead = false;
  if (sig != querySig_ || st_.limit != pageLimit_->limit.load()) {
    rowsRead = true;
    querySig_ = sig;
    if (watchScope_) watchScope_->deleteLater();
    watchScope_ = new QObject(this);
    pageLimit_ = std::make_shared<BoardPageLimit>();
    pageLimit_->limit = st_.limit;
    pageOptions_ = options;
    pageOptions_.asOf = options.asOf.value_or(now);
    const auto limit = pageLimit_;
    const KhataBoardOptions o = pageOptions_;
    const QString biz = *biz_, query = st_.query;
    // Every id in the board's order once per run, and the rows of the shown ones: a
    // sort over every khata of the business, so it runs off the UI thread and the
    // shown rows stay until the new ones come.
    rowsWatch_ = d->watchInBackground<BoardRun>([biz, member, limit, query, o](sqlite::Connection& c) {
      BoardRun run;
      run.ids = RedesignHomeQueries::khataBoardIdsOn(c, biz, member, query, o);
      const int shownCount = limit->limit.load();
      const QStringList shown = run.ids.mid(0, shownCount);
      run.rows = RedesignHomeQueries::khataBoardOn(c, biz, member, shownCount, query, o, 0, &shown);
      return run;
    });
    rowsWatch_->listen(watchScope_, [this, limit](const BoardRun& run) {
      limit->ids = run.ids;
      QList<KhataBoardItem> rows = run.rows;
      // A page added while the run was under way: its rows are read here.
      const qsizetype want = std::min<qsizetype>(limit->limit.load(), run.ids.size());
      AppDb* d = db();
      if (d && biz_ && rows.size() < want) {
        const QStringList more = run.ids.mid(rows.size(), want - rows.size());
        try {
          rows += RedesignHomeQueries(*d).khataBoard(*biz_, memberUserId(), int(more.size()), st_.query, pageOptions_, 0, &more);
        } catch (const std::exception& e) {
          logLine("khatas", QString::fromUtf8(e.what()));
        }
      }
      onRows(rows);
    });
  }
  const KbWindow rec = kbRecWindow(st_, now);
  const QString summarySig = kbSummaryKey(*biz_, member, filterSig, excludeLate_);
  if (summarySig != summarySig_) {
    summarySig_ = summarySig;
    // The figures wait for the rows: with a new list they are read once the list has
    // painted, so a keystroke repaints the rows without waiting for the totals.
    if (summaryScope_) summaryScope_->deleteLater();
    summaryScope_ = new QObject(this);
    summaryWatch_.reset();
    recoveryWatch_.reset();
    QPointer<QObject> scope(summaryScope_);
    const std::optional<QString> groupId = st_.filter.groupId;
    RecoveryRateArgs a;
    const bool withRecovery = rec.from || rec.to;
    if (withRecovery) {
      a.asOf = kbClock(now);
      a.memberUserId = member;
      a.callsHideLate = st_.filter.callsHideLate;
      a.callsIncludeNoDue = st_.filter.callsIncludeNoDue;
      a.callsLaterOnly = st_.filter.callsLaterOnly;
      a.callsThrough = st_.filter.callsThrough;
      a.createdBy = st_.filter.createdBy;
      a.due = st_.filter.due;
      a.firstDay = rec.from.value_or(localMidnight(QDate(2000, 1, 1)));
      a.lastDay = rec.to.value_or(localMidnight(QDate(2100, 12, 31)));
      a.groupId = st_.filter.groupId;
      a.hideSettled = st_.filter.hideSettled;
      a.atLeastScheduled = !excludeLate_;
      a.khataNoFrom = kbKhataNoFrom(st_);
      a.khataNoTo = kbKhataNoTo(st_);
      a.query = st_.query;
      a.status = st_.filter.status;
      a.type = st_.filter.type;
    }
    const QString biz = *biz_;
    pendingFigures_ = [this, d, scope, biz, member, groupId, options, withRecovery, a] {
      if (!scope) return;
      summaryWatch_ = RedesignHomeQueries(*d).watchKhataBoardSummary(biz, member, groupId, options);
      summaryWatch_->listen(scope, [this](const KhataBoardSummary& sum) {
        summary_ = sum;
        ++figureDeliveries_;
        scheduleRender();
      });
      wasDue_.reset();
      if (withRecovery) {
        recoveryWatch_ = RedesignHomeQueries(*d).watchRecoveryRate(biz, a);
        recoveryWatch_->listen(scope, [this](const qint64& v) {
          wasDue_ = v;
          scheduleRender();
        });
      }
    };
    if (!rowsRead || !list_->isVisible()) startFigures();
    else if (!rowsWatch_->isRunning()) startFiguresSoon();  // else once the rows come
  }
  // The "Added by" chip's name, from the business's members (watched once per business;
  // the chip reads the member picked now).
  if (st_.filter.createdBy && st_.filter.createdBy != currentUserId() && !membersWatch_) {
    membersWatch_ = Phase4Queries(*d).watchEmployees(*biz_);
    membersWatch_->listen(this, [this](const QList<db::BusinessMember>& members) {
      memberNames_.clear();
      for (const auto& m : members) memberNames_.insert(m.userId(), kbEmployeeName(m.permissionsJson()).value_or(QString()));
      scheduleRender();
    });
  }
}

void KhatasScreen::startFigures() {
  if (!pendingFigures_) return;
  const auto start = std::move(pendingFigures_);
  pendingFigures_ = nullptr;
  start();
}

void KhatasScreen::onRows(const QList<KhataBoardItem>& rows) {
  ++rowsTurn_;
  hasResult_ = true;
  ++deliveries_;
  resultCount_ = int(rows.size());
  delegate_->setAsOf(kbClock(nowTime()));
  model_->setRows(rows);
  renderEmpty();
  if (pendingFigures_) startFiguresSoon();
  checkPaging();
}

void KhatasScreen::startFiguresSoon() {
  // Once the list has painted; should it not paint (covered, no size), two turns
  // later at the latest.
  QPointer<KhatasScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) QTimer::singleShot(0, self, [self] { if (self) self->startFigures(); });
  });
}

void KhatasScreen::checkPaging() {
  // One page at a time: the next is asked only once the rows of the last arrived.
  if (!hasResult_ || resultCount_ < st_.limit) return;
  if (list_->viewport()->height() <= 0 || !list_->isVisible()) return;
  // The distance to the end from the rows themselves (all rows are one height): the
  // view lays its rows out later, so its scroll range may still be the old one.
  const qint64 content = qint64(model_->rowCount()) * KhataRowDelegate::style().height;
  const qint64 seen = qint64(list_->verticalScrollBar()->value()) + list_->viewport()->height();
  if (content - seen >= kPagingDistance) return;
  nextPage();
}

namespace {
// A later page of the board, read on a read connection's own thread.
QCoro::Task<> readBoardPage(QPointer<KhatasScreen> self, AppDb* db, QString biz, std::optional<QString> member, QString query,
                            KhataBoardOptions options, QStringList ids,
                            std::function<void(std::optional<QList<KhataBoardItem>>)> done) {
  auto rows = std::make_shared<QList<KhataBoardItem>>();
  bool ok = true;
  try {
    auto reading = db->runBackgroundRead([rows, biz, member, query, options, ids](sqlite::Connection& c, const LongJobControl&) {
      *rows = RedesignHomeQueries::khataBoardOn(c, biz, member, int(ids.size()), query, options, 0, &ids);
    });
    co_await reading;
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
    ok = false;
  }
  if (!self) co_return;
  done(ok ? std::optional<QList<KhataBoardItem>>(std::move(*rows)) : std::nullopt);
}
}  // namespace

void KhatasScreen::nextPage() {
  // Only the next rows are read (off the UI thread), with the order and filters of the
  // shown ones, and appended; the watch then knows the larger limit for its next run.
  AppDb* d = db();
  if (!d || !biz_ || !pageLimit_ || paging_) return;
  const int have = int(model_->rowCount());
  const QStringList next = pageLimit_->ids.mid(have, kBoardPageStep);
  if (next.isEmpty()) {
    appendPage({});
    return;
  }
  paging_ = true;
  const auto limit = pageLimit_;
  const int turn = rowsTurn_;
  QPointer<KhatasScreen> self(this);
  spawn(readBoardPage(this, d, *biz_, memberUserId(), st_.query, pageOptions_, next,
                      [self, limit, turn, have](std::optional<QList<KhataBoardItem>> page) {
                        if (!self) return;
                        self->paging_ = false;
                        // A new query, or the watch's rows that came meanwhile, make this
                        // page stale: asked again from where the list stands now.
                        if (page && limit == self->pageLimit_ && turn == self->rowsTurn_ && have == self->model_->rowCount())
                          self->appendPage(*page);
                        else
                          self->checkPaging();
                      }),
        this, QStringLiteral("khata board page"));
}

void KhatasScreen::appendPage(const QList<KhataBoardItem>& page) {
  const int have = int(model_->rowCount());
  st_.limit += kBoardPageStep;
  pageLimit_->limit = st_.limit;
  ++deliveries_;
  model_->appendRows(page);
  resultCount_ = have + int(page.size());
  renderEmpty();
  checkPaging();
}

// ---- search ----------------------------------------------------------------------------

void KhatasScreen::onSearchTyped(const QString& text) {
  typedSearch_ = text;
  searchWait_.restart();
}

void KhatasScreen::applySearch(const QString& text) {
  searchWait_.cancel();
  const QString q = text.trimmed();
  if (q != st_.query && selecting_) selected_.clear();
  st_.query = q;
  st_.limit = kBoardFirstPage;
  restartQueries();
  scheduleRender();
}

// ---- filter changes -----------------------------------------------------------------------

void KhatasScreen::takeTexts() {
  st_.khataNoFrom = noFrom_->text();
  st_.khataNoTo = noTo_->text();
  st_.npFrom = npFrom_->text();
  st_.npTo = npTo_->text();
}

}  // namespace qirvane
