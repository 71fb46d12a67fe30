#include "features/khatas/khatas_screen.h"

#include "features/common/khata_calls.h"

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
#include "features/common/approval_gate.h"
#include "features/common/control_support.h"
#include "features/common/filter_kit.h"
#include "features/common/layout_aids.h"
#include "features/common/snack_bar.h"
#include "features/common/home_tab_back.h"
#include "features/khatas/balances_card.h"
#include "features/common/khata_filter_chips.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/common/khata_quick_view.h"
#include "features/common/khata_reminders.h"
#include "features/common/khata_sheets.h"
#include "features/common/reveal_gate.h"

namespace qirvane {

using namespace controls;

namespace {
constexpr int kSearchDelayMs = 250;
constexpr int kMemoryDelayMs = 800;
constexpr int kPagingDistance = 400;

QString sigOpt(const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); }

// A small bar of icon-over-label items; the row is rebuilt when its signature changes.
void clearLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}
}  // namespace

KhatasScreen::KhatasScreen(ProviderContainer& container, KhatasScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("KhatasScreen"));
  noFrom_ = new BoundText(this);
  noTo_ = new BoundText(this);
  npFrom_ = new BoundText(this);
  npTo_ = new BoundText(this);
  buildUi();

  // Without an account database (no boot yet) the board stays an empty frame.
  if (!db()) {
    scheduleRender();
    return;
  }
  // The user's sort, then the route's discount window or the remembered filter.
  try {
    const auto sort = container.read(userPrefsProvider).get(QStringLiteral("khatas_sort"));
    if (sort && isKbSortId(*sort)) st_.sort = *sort;
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) { businessChanged(n.value()); },
                   true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    if (!cell.value().hasValue()) return;
    for (const auto& b : cell.value().value())
      if (biz_ && b.id() == *biz_) currency_ = b.currency();
    delegate_->setCurrency(currency_);
    scheduleRender();
  }, true);
  if (args_.standalone) {
    if (args_.discountFrom && args_.discountTo) {
      st_.filter.discChoice = QStringLiteral("custom");
      st_.filter.discFrom = args_.discountFrom;
      st_.filter.discTo = args_.discountTo;
      st_.filter.hideSettled = false;
    }
  } else {
    restoreLastFilter();
  }
  container.listen(pendingKhataDueProvider, this, [this](PendingKhataDueNotifier& n) {
    if (n.value()) applyPendingDue(*n.value());
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier& n) {
    hidden_ = n.value();
    scheduleRender();
  }, true);
  // The documents hub asks for the export sheet through a flag.
  container.listen(pendingKhataExportProvider, this, [this](PendingKhataExportNotifier& n) {
    if (!n.value()) return;
    QPointer<KhatasScreen> self(this);
    QMetaObject::invokeMethod(this, [self] {
      if (!self || !self->container_ || !self->container_->read(pendingKhataExportProvider).value()) return;
      self->container_->read(pendingKhataExportProvider).set(false);
      spawn(showKhataExportSheet(self), self, QStringLiteral("export"));
    }, Qt::QueuedConnection);
  }, true);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive) flushPendingMemory();
  });
  restartQueries();
  scheduleRender();
}

KhatasScreen::~KhatasScreen() {
  TimerSource::current().cancel(searchTimer_);
  TimerSource::current().cancel(clockTimer_);
  cancelHold();
  flushPendingMemory();
}

AppDb* KhatasScreen::db() const {
  if (!container_) return nullptr;
  try {
    return &container_->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

std::optional<QString> KhatasScreen::memberUserId() const {
  if (!container_) return std::nullopt;
  return container_->read(assignedFilterUserIdProvider);
}

bool KhatasScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

// ---- building ----------------------------------------------------------------------

void KhatasScreen::buildUi() {
  master_ = new QWidget(this);
  auto* col = new QVBoxLayout(master_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  title_ = new QLabel(master_);
  title_->setObjectName(QStringLiteral("khatasTitle"));
  title_->setFont(fontPx(17, 700));
  title_->setContentsMargins(16, 12, 16, 0);
  col->addWidget(title_);

  bar_ = new QWidget(master_);
  bar_->setObjectName(QStringLiteral("khatasBar"));
  bar_->setFixedHeight(62);
  barRow_ = new QHBoxLayout(bar_);
  barRow_->setContentsMargins(8, 4, 8, 4);
  barRow_->setSpacing(2);
  col->addWidget(bar_);

  auto* searchBox = new QWidget(master_);
  auto* sl = new QHBoxLayout(searchBox);
  sl->setContentsMargins(12, 4, 12, 6);
  search_ = new QLineEdit(searchBox);
  search_->setObjectName(QStringLiteral("khatasSearch"));
  search_->setClearButtonEnabled(false);
  search_->setMinimumHeight(40);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)),
                     QLineEdit::LeadingPosition);
  sl->addWidget(search_, 1);
  auto* clear = new SearchClearButton(search_, [this] { onSearchTyped(QString()); }, searchBox);
  sl->addWidget(clear);
  connect(search_, &QLineEdit::textEdited, this, &KhatasScreen::onSearchTyped);
  col->addWidget(searchBox);

  card_ = new BalancesCard(master_);
  card_->onHideLate = [this](bool on) { withVm([on](KhataFilterVm& vm) { vm.callsHideLate = on; }); };
  card_->onToggleHidden = [this] {
    if (container_) spawn(toggleBalancesHidden(this, container_), this, QStringLiteral("balances"));
  };
  card_->onExcludeLate = [this](bool on) {
    excludeLate_ = on;
    restartQueries();
    scheduleRender();
  };
  col->addWidget(card_);

  chipsArea_ = new ActiveFilterChips(master_);
  col->addWidget(chipsArea_);

  model_ = new KhataBoardModel(
      nullptr, [](const KhataBoardItem& i) { return i.khata.id(); },
      [this](const KhataBoardItem& i, int role) -> QVariant {
        if (role == Qt::DisplayRole) return i.party.name();
        if (role == Qt::AccessibleTextRole) return i.party.name() + u' ' + (delegate_ ? delegate_->amountText(i) : QString());
        return {};
      },
      this);
  list_ = newPaintedList(master_, true, false);
  list_->setObjectName(QStringLiteral("khatasList"));
  list_->setModel(model_);
  delegate_ = new KhataRowDelegate(model_, list_);
  list_->setItemDelegate(delegate_);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (!idx.isValid()) return;
    const QString id = model_->rowAt(idx.row()).khata.id();
    if (selecting_)
      toggleSelect(id);
    else
      openKhata(id);
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkPaging(); });
  col->addWidget(list_, 1);

  empty_ = new QWidget(list_->viewport());
  empty_->setObjectName(QStringLiteral("khatasEmpty"));
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(24, 90, 24, 24);
  el->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyText_->setFont(fontPx(15, 600));
  el->addWidget(emptyText_);
  emptyClear_ = new QPushButton(empty_);
  emptyClear_->setObjectName(QStringLiteral("khatasEmptyClear"));
  emptyClear_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  emptyClear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().primary)));
  connect(emptyClear_, &QPushButton::clicked, this, [this] { clearAllFilters(); });
  el->addWidget(emptyClear_, 0, Qt::AlignHCenter);
  empty_->hide();

  newKhata_ = new QPushButton(master_);
  newKhata_->setObjectName(QStringLiteral("newKhataButton"));
  newKhata_->setProperty("qirvaneButton", QStringLiteral("filled"));
  newKhata_->setMinimumHeight(48);
  connect(newKhata_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/new-khata")); });
  scrollTop_ = new ScrollTopFab(list_->verticalScrollBar(), QStringLiteral("khatasTop"), master_);
  master_->installEventFilter(this);

  // Until the account and its business are there: a bar titled "Khatas" over a spinner.
  loading_ = new QWidget(master_);
  loading_->setObjectName(QStringLiteral("khatasLoading"));
  loading_->setAutoFillBackground(true);
  auto* ll = new QVBoxLayout(loading_);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* loadingBar = new QLabel(loading_);
  loadingBar->setObjectName(QStringLiteral("khatasLoadingTitle"));
  loadingBar->setFixedHeight(62);
  loadingBar->setContentsMargins(16, 0, 16, 0);
  loadingBar->setFont(fontPx(19, 800));
  ll->addWidget(loadingBar);
  auto* spinner = new QProgressBar(loading_);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(120, 6);
  ll->addStretch(1);
  ll->addWidget(spinner, 0, Qt::AlignHCenter);
  ll->addStretch(1);
  loading_->hide();

  host_ = new MasterDetailHost(
      master_,
      [this](const std::optional<QString>& route) -> QWidget* {
        const Strings& s = currentStrings();
        if (!route || !container_)
          return new DetailEmptyState(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/receipt_long"), 56, sky().muted)),
                                      s[Txt::selectKhataToView]);
        const auto match = resolveLocation(*route);
        const ScreenFactory* f = match ? container_->read(screenRegistryProvider).screen(match->screenId()) : nullptr;
        if (f) return (*f)(*match, *container_, host_);
        return makeTitlePage(match ? match->screenId() : *route, QStringLiteral("khataDetail"));
      },
      this);
  connect(host_, &MasterDetailHost::selectionChanged, this, [this](const std::optional<QString>& route) {
    openKey_ = route ? route->section(u'/', 2, 2) : QString();
    delegate_->setCurrentKey(openKey_);
    list_->viewport()->update();
  });
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(host_);
}

bool KhatasScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == master_ && e->type() == QEvent::Resize) {
    placeFloating();
    if (loading_ && !loading_->isVisible() && db()) renderBar();  // the home-tab back button follows the width
    fitBar();
  }
  if (o != list_->viewport()) return Screen::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::Paint:
      // The rows are on screen: the figures are read in the next turn.
      if (pendingFigures_ && !(rowsWatch_ && rowsWatch_->isRunning())) QTimer::singleShot(0, this, [this] { startFigures(); });
      break;
    case QEvent::Resize:
      empty_->setGeometry(list_->viewport()->rect());
      break;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      cancelHold();
      holdFired_ = false;
      const QModelIndex idx = list_->indexAt(me->position().toPoint());
      if (me->button() != Qt::LeftButton || !idx.isValid() || !delegate_->quickView()) break;
      holdAt_ = me->position().toPoint();
      const QString id = model_->rowAt(idx.row()).khata.id();
      holdTimer_ = TimerSource::current().start(kHoldMs, this, [this, id] {
        holdTimer_ = 0;
        holdFired_ = true;
        openQuickView(id);
      });
      break;
    }
    case QEvent::MouseMove:
      if (holdTimer_ && (static_cast<QMouseEvent*>(e)->position().toPoint() - holdAt_).manhattanLength() >
                            QApplication::startDragDistance())
        cancelHold();
      break;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      cancelHold();
      if (holdFired_) {
        // The hold opened the quick view: the release opens nothing more.
        holdFired_ = false;
        return true;
      }
      const QModelIndex idx = list_->indexAt(me->position().toPoint());
      if (!idx.isValid() || !delegate_->quickView()) break;
      const bool onEye = me->button() == Qt::LeftButton &&
                         delegate_->eyeRect(list_->visualRect(idx)).contains(me->position().toPoint());
      if (onEye || me->button() == Qt::RightButton) {
        openQuickView(model_->rowAt(idx.row()).khata.id());
        return true;
      }
      break;
    }
    default:
      break;
  }
  return Screen::eventFilter(o, e);
}

void KhatasScreen::cancelHold() {
  if (!holdTimer_) return;
  TimerSource::current().cancel(holdTimer_);
  holdTimer_ = 0;
}

void KhatasScreen::openQuickView(const QString& khataId) {
  if (selecting_ || !container_) return;
  const int row = model_->indexOfKey(khataId);
  if (row < 0) return;
  spawn(showKhataQuickView(this, *container_, model_->rowAt(row)), this, QStringLiteral("quick view"));
}

// ---- the watched reads ------------------------------------------------------------------

void KhatasScreen::restartQueries() {
  AppDb* d = db();
  if (!d || !biz_) return;
  const QDateTime now = nowTime();
  const QString filterSig = kbFilterSig(st_, now);
  const auto member = memberUserId();
  // The page limit is not part of the key: a later page is read on its own and
  // appended (see nextPage); the watch reads as many rows as are shown when a commit
  // makes it run again.
  const QString sig = *biz_ + u'|' + sigOpt(member) + u'|' + st_.sort + u'|' + filterSig;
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
  const QString sumSig = *biz_ + u'|' + filterSig + u'|' + sigOpt(member);
  const KbWindow rec = kbRecWindow(st_, now);
  const QString recSig = sumSig + u'|' + (excludeLate_ ? u'1' : u'0');
  if (sumSig + recSig != summarySig_) {
    summarySig_ = sumSig + recSig;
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
  // The "Added by" chip's name, from the business's members (made once per business).
  if (st_.filter.createdBy && st_.filter.createdBy != currentUserId() && !membersWatch_) {
    membersWatch_ = Phase4Queries(*d).watchEmployees(*biz_);
    membersWatch_->listen(this, [this](const QList<db::BusinessMember>& members) {
      createdByName_.reset();
      for (const auto& m : members)
        if (st_.filter.createdBy && m.userId() == *st_.filter.createdBy) createdByName_ = kbEmployeeName(m.permissionsJson());
      scheduleRender();
    });
  }
  // The clock-driven keys: every five minutes on the calling list, else at midnight.
  TimerSource::current().cancel(clockTimer_);
  const QDateTime next = st_.filter.due == u"calls" ? kbClock(now).addSecs(300) : localMidnight(now.date().addDays(1));
  clockTimer_ = TimerSource::current().start(std::max<qint64>(1000, now.msecsTo(next) + 500), this, [this] {
    clockTimer_ = 0;
    restartQueries();
  });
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
  TimerSource::current().cancel(searchTimer_);
  searchTimer_ = TimerSource::current().start(kSearchDelayMs, this, [this, text] {
    searchTimer_ = 0;
    applySearch(text);
  });
}

void KhatasScreen::applySearch(const QString& text) {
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
  if (!isKbSortId(sort)) return;
  st_.sort = sort;
  restartQueries();
  scheduleRender();
  if (container_) container_->read(userPrefsProvider).set(QStringLiteral("khatas_sort"), sort);
}

void KhatasScreen::applyPreset(const KbExportTemplate& view, bool withSort) {
  kbApplyTemplate(st_, view, withSort);
  noFrom_->setText(st_.khataNoFrom);
  noTo_->setText(st_.khataNoTo);
  npFrom_->setText(st_.npFrom);
  npTo_->setText(st_.npTo);
  createdByName_.reset();
  restartQueries();
  scheduleRender();
  if (withSort && isKbSortId(view.sort) && container_)
    container_->read(userPrefsProvider).set(QStringLiteral("khatas_sort"), view.sort);
  rememberFilter();
}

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
  if (container_) container_->read(pendingKhataDueProvider).set(std::nullopt);
  restartQueries();
  scheduleRender();
}

void KhatasScreen::businessChanged(const std::optional<QString>& biz) {
  biz_ = biz;
  if (biz_ != seenBiz_) {
    seenBiz_ = biz_;
    st_.filter.groupId.reset();
    st_.filter.groupName.reset();
    selecting_ = false;
    selected_.clear();
    membersWatch_.reset();
  }
  hasResult_ = false;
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
  if (sig == lastSig_) return;
  lastSig_ = sig;
  TimerSource::current().cancel(memoryTimer_);
  memoryTimer_ = TimerSource::current().start(kMemoryDelayMs, this, [this] {
    memoryTimer_ = 0;
    flushFilterMemory();
  });
}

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
    const KbExportTemplate filter = kbCaptureTemplate(st_, QStringLiteral("last"), QString(), QStringLiteral("pdf"));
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
    const auto biz = container_->read(activeBusinessIdProvider).value();
    const auto view = kbReadFilterMemory(*text, *uid, biz);
    if (!view) return;
    seenBiz_ = biz;
    biz_ = biz;
    applyPreset(*view, false);
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
}

// ---- selection ----------------------------------------------------------------------------------

void KhatasScreen::enterSelect() {
  selecting_ = true;
  scheduleRender();
}

void KhatasScreen::toggleSelect(const QString& khataId) {
  if (!selected_.remove(khataId)) selected_.insert(khataId);
  scheduleRender();
}

void KhatasScreen::exitSelect() {
  selecting_ = false;
  selected_.clear();
  scheduleRender();
}

QList<KhataBoardItem> KhatasScreen::rowsForExport(bool withSort) const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  KhataBoardOptions o = kbBoardOptions(st_, nowTime());
  if (!withSort) o.sort = QStringLiteral("recentOpened");
  return RedesignHomeQueries(*d).getKhataBoardForExport(*biz_, memberUserId(), st_.filter.groupId, o);
}

void KhatasScreen::selectAllFiltered() {
  if (!selecting_) return;
  QSet<QString> all;
  for (const auto& item : rowsForExport(false)) all.insert(item.khata.id());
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
  if (!self || !answer || !self->container_) co_return;
  QString groupId = *answer;
  ProviderContainer* c = self->container_;
  try {
    if (groupId == u"__new__") {
      auto asked = askKhataGroupName(self);
      const std::optional<QString> name = co_await asked;
      if (!self || !name || name->trimmed().isEmpty() || !self->container_) co_return;
      groupId = c->read(khataGroupRepoProvider).create(biz, actor, name->trimmed());
    }
    const QStringList ids(self->selected_.begin(), self->selected_.end());
    c->read(khataGroupRepoProvider).addKhatas(biz, groupId, actor, ids);
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
    co_return;
  }
  requestSync(*c, self);
  self->exitSelect();
  showSnack(self, currentStrings()[Txt::done]);
}

QCoro::Task<> KhatasScreen::deleteSelected() {
  QPointer<KhatasScreen> self(this);
  if (!container_) co_return;
  const QStringList ids(selected_.begin(), selected_.end());
  const int n = int(ids.size());
  const Strings& s = currentStrings();
  auto confirm = confirmBulkDelete(this, *container_, n, s[Txt::khatas].toLower());
  const bool ok = co_await confirm;
  if (!ok || !self || !self->container_) co_return;
  ProviderContainer* c = self->container_;
  const QString actor = currentActorId();
  int failed = 0;
  for (const QString& id : ids) {
    try {
      const LedgerResult r = c->read(khataRepoProvider).moveToTrash(id, actor, true);
      if (r != LedgerResult::Written && r != LedgerResult::AlreadyTrashed) ++failed;
    } catch (const std::exception& e) {
      logLine("khatas", QString::fromUtf8(e.what()));
      ++failed;
    }
  }
  requestSync(*c, self);
  self->exitSelect();
  if (failed > 0)
    showSnack(self, fill(s[Txt::deletedOkOfN], {{QStringLiteral("{ok}"), QString::number(n - failed)},
                                               {QStringLiteral("{n}"), QString::number(n)}}));
  else
    showSnack(self, s[Txt::done]);
}

void KhatasScreen::remindAll() {
  if (!container_ || !biz_) return;
  spawn(remindKhataOwners(this, *container_, *biz_, currency_, rowsForExport(true)), this, QStringLiteral("remind"));
}

void KhatasScreen::openKhata(const QString& khataId) {
  openKey_ = khataId;
  delegate_->setCurrentKey(khataId);
  list_->viewport()->update();
  openDetail(list_, QStringLiteral("/ledger/") + khataId);
}

// ---- sheets ------------------------------------------------------------------------------------

QCoro::Task<> KhatasScreen::pickSort() {
  QPointer<KhatasScreen> self(this);
  auto picked = pickKbSort(this, st_.sort);
  const std::optional<QString> id = co_await picked;
  if (!self || !id) co_return;
  self->setSort(*id);
}

QCoro::Task<> KhatasScreen::openPresets() {
  QPointer<KhatasScreen> self(this);
  AppDb* d = db();
  if (!d || !container_) co_return;
  PresetsSheetPorts ports;
  ports.prefs = &container_->read(userPrefsProvider);
  ports.ready = kbTemplatesReady(*d);
  ports.capture = [self](const QString& id, const QString& name) {
    return self ? self->captureTemplate(id, name) : KbExportTemplate{};
  };
  ports.apply = [self](const KbExportTemplate& view) {
    if (self) self->applyPreset(view, true);
  };
  auto sheet = openPresetsSheet(this, ports);
  co_await sheet;
}

KbExportTemplate KhatasScreen::captureTemplate(const QString& id, const QString& name) const {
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
  export_.format = t.format == u"excel" ? t.format : QStringLiteral("pdf");
  if (!t.cols.isEmpty()) export_.options.cols = t.cols;
  export_.options.customCols = t.customCols;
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

std::optional<KbExportBuild> KhatasScreen::buildExport() const {
  AppDb* d = db();
  if (!d || !biz_) return std::nullopt;
  const QDateTime now = nowTime();
  KhataBoardOptions o = kbBoardOptions(st_, now);
  const QStringList& cols = export_.options.cols;
  const bool recovery = cols.contains(QStringLiteral("recovered")) || cols.contains(QStringLiteral("recoveredNormal")) ||
                        cols.contains(QStringLiteral("recoveredAdvance"));
  const QList<KhataBoardItem> items =
      RedesignHomeQueries(*d).getKhataBoardForExport(*biz_, memberUserId(), st_.filter.groupId, o, recovery);
  KbColumnInputs in;
  in.now = now;
  in.currentUserId = currentUserId();
  const QList<db::BusinessMember> memberRows = Phase4Queries(*d).watchEmployees(*biz_)->value();  // a copy: the watch goes with this statement
  for (const db::BusinessMember& m : memberRows)
    if (const auto name = kbEmployeeName(m.permissionsJson())) in.employeeNames.insert(m.userId(), *name);
  if (cols.contains(QStringLiteral("currentDue"))) {
    QHash<QString, qint64> due;
    for (const KhataBoardItem& i : items) due.insert(i.khata.id(), kbCurrentDuePaisa(*d, i, st_, now));
    in.currentDue = due;
  }
  KbExportOptions options = export_.options;
  kbPrepareExport(*d, *biz_, in, options);
  return kbBuildExport(currentStrings(), items, options, in, st_);
}

// ---- rendering ------------------------------------------------------------------------------------

KhataFilterVm KhatasScreen::filterVm() const {
  return KhataFilterVm(st_.filter, {noFrom_, noTo_, npFrom_, npTo_}, localMidnight(kbClock(nowTime())));
}

QList<std::pair<db::KhataGroup, qint64>> KhatasScreen::groupsForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  return Phase4Queries(*d).khataGroups(*biz_);
}

QList<std::pair<QString, std::optional<QString>>> KhatasScreen::staffForFilter() const {
  AppDb* d = db();
  if (!d || !biz_) return {};
  QList<std::pair<QString, std::optional<QString>>> out;
  // A copy: the watch made here goes at the end of this statement.
  const QList<db::BusinessMember> members = Phase4Queries(*d).watchEmployees(*biz_)->value();
  for (const db::BusinessMember& m : members) out.append({m.userId(), kbEmployeeName(m.permissionsJson())});
  return out;
}

bool KhatasScreen::filtersActive() const { return kbFiltersActive(st_, nowTime()); }

QString KhatasScreen::createdByLabel() const {
  if (!st_.filter.createdBy) return {};
  if (st_.filter.createdBy == currentUserId()) return currentStrings()[Txt::me];
  return createdByName_.value_or(QString());
}

QStringList KhatasScreen::chipLabels() const {
  QStringList out;
  for (const auto& c : kbActiveChips(currentStrings(), st_, nowTime(), createdByLabel())) out << c.label;
  return out;
}

void KhatasScreen::renderBar() {
  const Strings& s = currentStrings();
  const bool active = filtersActive();
  title_->setText(s[Txt::khatas]);
  title_->setVisible(!selecting_);
  const QString sig = QString::number(int(selecting_)) + u'|' + QString::number(selected_.size()) + u'|' +
                      QString::number(int(active)) + u'|' + s[Txt::toolbarSort] + u'|' +
                      QString::number(int(perm(QStringLiteral("delete_khata")))) +
                      QString::number(int(perm(QStringLiteral("export_data")))) +
                      QString::number(int(perm(QStringLiteral("send_reminders")))) +
                      QString::number(int(perm(QStringLiteral("manage_khata_groups")))) + u'|' +
                      QString::number(int(!args_.standalone && db() && !isWide(this) && !homeFooterOn(*container_)));
  if (sig == barSig_) {
    fitBar();
    return;
  }
  barSig_ = sig;
  clearLayout(barRow_);
  QPointer<KhatasScreen> self(this);
  auto iconButton = [&](const QString& icon, const QString& tip, const QString& name, bool enabled,
                        std::function<void()> fn) {
    auto* b = new QPushButton(bar_);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().ink)));
    b->setIconSize(QSize(22, 22));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setEnabled(enabled);
    b->setFixedSize(44, 44);
    QObject::connect(b, &QPushButton::clicked, this, std::move(fn));
    barRow_->addWidget(b);
  };
  if (selecting_) {
    iconButton(QStringLiteral("round/close"), s[Txt::cancel], QStringLiteral("selectCancel"), true, [this] { exitSelect(); });
    auto* title = new QLabel(fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(selected_.size())}}), bar_);
    title->setObjectName(QStringLiteral("selectTitle"));
    title->setFont(fontPx(17, 800));
    barRow_->addWidget(title, 1);
    iconButton(QStringLiteral("outlined/fact_check"), s[Txt::selectAll], QStringLiteral("selectAll"), true,
               [this] { selectAllFiltered(); });
    if (perm(QStringLiteral("manage_khata_groups")))
      iconButton(QStringLiteral("outlined/groups"), s[Txt::addToKhataGroup], QStringLiteral("selectToGroup"),
                 !selected_.isEmpty(), [this] { spawn(addSelectedToGroup(), this, QStringLiteral("group")); });
    if (perm(QStringLiteral("delete_khata")))
      iconButton(QStringLiteral("round/delete"), s[Txt::deleteAction], QStringLiteral("selectDelete"),
                 !selected_.isEmpty(), [this] { spawn(deleteSelected(), this, QStringLiteral("delete")); });
    fitBar();
    return;
  }
  if (args_.standalone)
    iconButton(QStringLiteral("round/arrow_back"), s[Txt::cancel], QStringLiteral("khatasBack"), true,
               [] { AppRouter::instance().back(); });
  else if (QWidget* back = db() ? homeTabBackButton(bar_, *container_) : nullptr)
    barRow_->addWidget(back);
  barRow_->addStretch(1);
  auto item = [&](const QString& icon, const QString& label, const QString& name, bool on, bool dot,
                  std::function<void()> fn) {
    auto* w = new LabeledBarItem(icon, label, std::move(fn), on, dot, bar_);
    w->setObjectName(name);
    barRow_->addWidget(w);
  };
  if (perm(QStringLiteral("delete_khata")) || perm(QStringLiteral("manage_khata_groups")))
    item(QStringLiteral("outlined/fact_check"), QStringLiteral("Select"), QStringLiteral("barSelect"), false, false,
         [this] { enterSelect(); });
  item(QStringLiteral("outlined/groups"), QStringLiteral("Groups"), QStringLiteral("barGroups"), false, false,
       [] { AppRouter::instance().pushLocation(QStringLiteral("/khata-groups")); });
  if (perm(QStringLiteral("send_reminders")))
    item(QStringLiteral("outlined/record_voice_over"), QStringLiteral("Remind"), QStringLiteral("barRemind"), false, false,
         [this] { remindAll(); });
  item(QStringLiteral("round/sort"), QStringLiteral("Sort"), QStringLiteral("barSort"), false, false,
       [this] { spawn(pickSort(), this, QStringLiteral("sort")); });
  item(QStringLiteral("round/filter_list"), QStringLiteral("Filter"), QStringLiteral("kbBarFilter"), active, active,
       [this] { spawn(showKhataFilterPage(this), this, QStringLiteral("filters")); });
  item(QStringLiteral("round/star_outline"), QStringLiteral("Presets"), QStringLiteral("barPresets"), false, false,
       [this] { spawn(openPresets(), this, QStringLiteral("presets")); });
  if (perm(QStringLiteral("export_data")))
    item(QStringLiteral("round/download"), QStringLiteral("Export"), QStringLiteral("barExport"), false, false,
         [this] { spawn(showKhataExportSheet(this), this, QStringLiteral("export")); });
  barRow_->addStretch(1);
  fitBar();
}

void KhatasScreen::fitBar() {
  // The row's labels are never cut: when the bar is too narrow for the items, they are
  // drawn smaller together until they fit.
  QList<LabeledBarItem*> items;
  int others = 0, widgets = 0;
  for (int i = 0; i < barRow_->count(); ++i) {
    QWidget* w = barRow_->itemAt(i)->widget();
    if (!w) continue;
    ++widgets;
    if (auto* item = qobject_cast<LabeledBarItem*>(w)) items << item;
    else others += w->sizeHint().width();
  }
  if (items.isEmpty()) return;
  int natural = 0;
  for (auto* item : items) natural += item->naturalSize().width();
  const QMargins m = barRow_->contentsMargins();
  const int available = master_->width() - m.left() - m.right() - others - barRow_->spacing() * (widgets - 1);
  const qreal scale = barItemsFitScale(natural, available);
  for (auto* item : items) item->setScale(scale);
}

void KhatasScreen::renderChips() {
  const Strings& s = currentStrings();
  const QList<KbChip> chips = kbActiveChips(s, st_, nowTime(), createdByLabel());
  QString sig;
  for (const auto& c : chips) sig += c.label + u'\x1f';
  if (sig == chipsSig_) return;
  chipsSig_ = sig;
  QList<ActiveFilterChip> list;
  for (const auto& c : chips) {
    auto clear = c.clear;
    list.append({[this, clear] { withVm(clear); }, c.label});
  }
  static_cast<ActiveFilterChips*>(chipsArea_)->setChips(list, s[Txt::clearFilters], [this] { clearAllFilters(); });
}

void KhatasScreen::renderEmpty() {
  const Strings& s = currentStrings();
  const bool show = hasResult_ && model_->rowCount() == 0;
  empty_->setVisible(show);
  if (!show) return;
  const bool active = filtersActive();
  emptyText_->setText(active ? s[Txt::noKhatasMatchFilters] : !st_.query.isEmpty() ? s[Txt::noResults] : s[Txt::noKhatasYet]);
  emptyClear_->setText(s[Txt::clearFilters]);
  emptyClear_->setVisible(active);
  empty_->setGeometry(list_->viewport()->rect());
}

void KhatasScreen::placeFloating() {
  // Placed from the master pane's own size on every resize: a pane laid out after
  // the last render must not keep buttons placed for its earlier size.
  newKhata_->adjustSize();
  const QSize fab = newKhata_->sizeHint();
  const int w = master_->width(), h = master_->height();
  newKhata_->setGeometry(w - fab.width() - 20, h - std::max(48, fab.height()) - 20, fab.width() + 8,
                         std::max(48, fab.height()));
  newKhata_->raise();
  const QSize top = scrollTop_->sizeHint();
  const bool withAdd = !newKhata_->isHidden();
  scrollTop_->setGeometry(w - top.width() - 24, h - top.height() - (withAdd ? 84 : 20), top.width(), top.height());
  scrollTop_->raise();
  if (loading_) loading_->setGeometry(master_->rect());
}

void KhatasScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const bool waiting = !db() || !biz_;
  loading_->findChild<QLabel*>(QStringLiteral("khatasLoadingTitle"))->setText(s[Txt::khatas]);
  loading_->setVisible(waiting);
  if (waiting) {
    // No account or business yet: the title over the spinner, nothing else.
    loading_->setGeometry(master_->rect());
    loading_->raise();
    return;
  }
  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  renderBar();
  renderChips();
  renderEmpty();
  delegate_->setSelecting(selecting_, &selected_);
  delegate_->setQuickView(true);
  delegate_->setMoneyMask(perm(QStringLiteral("view_balances")), hidden_);
  list_->viewport()->update();

  const QDateTime now = nowTime();
  BalancesCardInput in;
  in.summary = summary_;
  in.currency = currency_;
  in.canSeeReceivables = perm(QStringLiteral("view_receivable_total"));
  in.canSeeOverdue = perm(QStringLiteral("view_overdue_total"));
  in.canSeeCount = perm(QStringLiteral("view_khata_count"));
  in.hidden = hidden_;
  in.showLate = !st_.filter.dueFrom && !st_.filter.dueTo;
  in.callsOn = st_.filter.due == u"calls";
  in.callsHideLate = st_.filter.callsHideLate;
  const KbWindow rec = kbRecWindow(st_, now), sale = kbSaleWindow(st_, now), disc = kbDiscWindow(st_, now);
  const QString dot = QStringLiteral(" · ");
  if (rec.from || rec.to) {
    in.recoveredLabel = s[Txt::recovered] + dot + kbMoneyRangeLabel(s, st_.filter.recChoice, rec);
    in.wasDuePaisa = wasDue_.value_or(0);
    in.excludeLate = excludeLate_;
  }
  if (st_.filter.dueFrom || st_.filter.dueTo)
    in.dueLabel = s[Txt::recDue] + dot + kbRangeText(QString(), st_.filter.dueFrom, st_.filter.dueTo).trimmed();
  if (sale.from || sale.to) in.saleLabel = s[Txt::saleWord] + dot + kbMoneyRangeLabel(s, st_.filter.saleChoice, sale);
  if (!st_.filter.discChoice.isEmpty())
    in.discLabel = textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), QStringLiteral("Discount given")) + dot +
                   kbMoneyRangeLabel(s, st_.filter.discChoice, disc);
  card_->setInput(in);

  newKhata_->setVisible(perm(QStringLiteral("add_khata")));
  newKhata_->setText(QStringLiteral("+  ") + s[Txt::newKhata]);
  placeFloating();
  emit boardChanged();
}

// ---- registration ------------------------------------------------------------------------------

void registerKhataScreens(ProviderContainer& container) {
  quickViewCallSheets() = {showCallHistoryFor, showNextCallSheetFor};
  registerScreen(container, QStringLiteral("KhatasScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   KhatasScreenArgs a;
                   a.standalone = true;
                   a.discountFrom = match.args.date(QStringLiteral("discountFrom"));
                   a.discountTo = match.args.date(QStringLiteral("discountTo"));
                   return new KhatasScreen(c, a, parent);
                 });
  registerKhataGroupScreens(container);
  registerHomeTab(container, 2, [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new KhatasScreen(c, KhatasScreenArgs{}, parent);
  });
}

}  // namespace qirvane
