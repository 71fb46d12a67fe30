/*
 * Shows one business's expenses as a searchable, filtered, paged list with a totals card, and
 * starts adding, editing, deleting and reporting from it. A changed search, filter, viewer,
 * business or day leads to rebuildWatches, which builds one query and starts background reads for
 * the rows, the totals and the day totals. Their answers go into the model and into ctx_, which
 * the row delegate holds by pointer, while render brings the other widgets up to date. Later pages
 * are read apart from the watched list, and listTurn_ tells whether such a page still fits the
 * rows it would follow. The viewer's rights decide both what is read and what is shown.
 */
#include "features/expenses/expenses_screen.h"

#include <QDebug>

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/sync/request_sync.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/account/app_mode.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_present.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/expenses/expense_search.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Expense;
using db::ExpenseCategory;

namespace {
// Rows per page, and also the step by which limit_ grows: 50, 100, 150 and so on. A row count
// below limit_ is taken as the end of the list, so the two must stay in step.
constexpr int kPage = 50;
// Rows that maybeFocus will page through in search of the expense named in the route. An older
// expense than that is not scrolled to.
constexpr int kFocusPagesUpTo = 500;
// Distance from the bottom, in scroll bar units, at which the next page is asked for. With a
// maximum of 5000, a value of 4400 leaves 600 and starts the read; 4399 does not.
constexpr int kNearEnd = 600;
}  // namespace

// The period key follows the start date alone: a route with only "to" still filters by that end
// date but keeps an empty key. Normalizing here matches what setFilter does, so the first filter
// has the same form as later ones.
ExpenseFilter expenseFilterFromRoute(const RouteArgs& args) {
  ExpenseFilter f;
  f.categoryIds = args.list(QStringLiteral("cat"));
  f.from = args.date(QStringLiteral("from"));
  f.to = args.date(QStringLiteral("to"));
  f.periodKey = f.from ? QStringLiteral("custom") : QString();
  f.includePersonal = args.flag(QStringLiteral("personal"));
  return f.normalized();
}

// ---- Screen -----------------------------------------------------------------------------

ExpensesScreen::ExpensesScreen(ProviderContainer& container, const RouteArgs& args, QWidget* parent)
    : Screen(parent), container_(&container), filter_(expenseFilterFromRoute(args)),
      focusId_(args.optStr(QStringLiteral("exp"))) {
  setObjectName(QStringLiteral("ExpensesScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  // The tune mark with a small badge counting the filters in use.
  filterButton_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("expensesFilter"));
  bar_->actions()->addWidget(filterButton_);
  more_ = bar_->addAction(QStringLiteral("expensesMore"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &ExpensesScreen::openMenu);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("expensesSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  // Added without a picture; render draws it in the current theme's colour and screen density, so
  // a theme change needs no new action.
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  searchIcon_->setObjectName(QStringLiteral("expensesSearchIcon"));
  // × empties the search at once and lets the field go, as a press elsewhere does.
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
    connect(clear, &QAction::triggered, search_, [this] { search_->clearFocus(); }, Qt::QueuedConnection);
  // Emptying the field brings the whole list back at once, while typed text restarts the wait so
  // that a query isn't started for each letter.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) searchWait_.applyNow();
    else searchWait_.restart();
  });

  chips_ = new QWidget(this);
  chips_->setObjectName(QStringLiteral("expensesChips"));
  chipsLayout_ = new QHBoxLayout(chips_);
  chipsLayout_->setContentsMargins(0, 4, 0, 0);

  card_ = nullptr;  // made with the list, inside it

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("expensesMessage"));
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setWordWrap(true);
  mark_ = new QLabel(this);
  mark_->setObjectName(QStringLiteral("expensesMark"));
  mark_->setContentsMargins(0, 0, 0, 12);
  mark_->hide();
  auto* ring = new TurningRing(this, 32);
  ring->setObjectName(QStringLiteral("expensesLoading"));
  ring->hide();
  ring_ = ring;

  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("expensesList"));
  // Rows differ in height (a day header above the first of a day), so the view lays every
  // row out again after a page: in batches over later turns, not thousands in one.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(500);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The key function is what lets indexOfKey find the focused expense again after rows change. The
  // data function returns nothing because the delegate draws from the row itself and ctx_.
  model_ = new WatchedListModel<Expense>(nullptr, [](const Expense& e) { return e.id(); },
                                         [](const Expense&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  list_->setItemDelegate(new ExpenseRowDelegate(&ctx_, model_, list_));
  // The totals card sits in the list's summary slot and scrolls with the rows.
  card_ = new ExpenseSummaryCard(list_->viewport());
  card_->hide();
  // The card lies over the viewport and belongs to no layout, so a resize has to be caught here to
  // give it its new width.
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/expense/") + model_->rowAt(i.row()).id());
  });
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex i = list_->indexAt(at);
    if (i.isValid()) rowActions(model_->rowAt(i.row()).id());
  });
  // The pulse and the card are plain children of the viewport and don't follow the rows, so both
  // are placed again at every scroll step before the distance to the end is checked.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    placePulse();
    placeCard();
    scrolledTo(list_->verticalScrollBar()->maximum() - v);
  });

  bottom_ = new QWidget(this);
  auto* bl = new QHBoxLayout(bottom_);
  bl->setContentsMargins(16, 8, 16, 16);
  add_ = new WalletSaveButton(bottom_);
  add_->setObjectName(QStringLiteral("expensesAdd"));
  add_->setMinimumHeight(52);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/expense/new")); });
  bl->addWidget(add_, 1);

  auto* top = new QVBoxLayout;
  top->setContentsMargins(16, 0, 16, 6);
  top->setSpacing(6);
  top->addWidget(search_);
  top->addWidget(chips_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // Search, chips, card and list: one body at most 1,360 wide, centred.
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("expensesBody"));
  body->setMaximumWidth(1360);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  bodyLayout->addLayout(top);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addStretch(1);
  // A stretch of 1000 against 1 on each side gives the body nearly the full width of a narrow
  // window. Once it reaches its maximum of 1360, the two side stretches share what is left and
  // centre it.
  middle->addWidget(body, 1000);
  middle->addStretch(1);
  l->addLayout(middle, 1);
  // The list and its message share one stage; the back-to-top button sits in its lower
  // right corner, shown once the list is scrolled more than 400 px down.
  auto* stage = new QWidget(body);
  auto* grid = new QGridLayout(stage);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(mark_, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
  grid->addWidget(ring_, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
  grid->addWidget(message_, 1, 0);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 1);
  // Laid over the same two rows as the mark, ring and message. They share the space, so render
  // must hide the list whenever one of those is to be seen.
  grid->addWidget(list_, 0, 0, 2, 1);
  topCorner_ = new QWidget(stage);
  auto* cl = new QVBoxLayout(topCorner_);
  cl->setContentsMargins(0, 0, 16, 0);
  scrollTop_ = new ScrollTopFab(list_->verticalScrollBar(), QStringLiteral("expensesTop"), topCorner_);
  scrollTop_->setObjectName(QStringLiteral("expensesScrollTop"));
  scrollTop_->setThreshold(400);
  scrollTop_->setScrollMs(250);
  cl->addWidget(scrollTop_, 0, Qt::AlignRight);
  grid->addWidget(topCorner_, 0, 0, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  topCorner_->raise();
  bodyLayout->addWidget(stage, 1);
  l->addWidget(bottom_);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights decide which categories are hidden and whether anything may be read, so a changed
  // viewer needs new reads and not just a new drawing.
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) {
    rebuildWatches();
    scheduleRender();
  });
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    rebuildWatches();
    scheduleRender();
  });
  // The shop's row: a currency changed while the list is open shows on every amount.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(expensesEnabledProvider, this, [this](bool&) {
    rebuildWatches();
    scheduleRender();
  });
  // Past midnight the rows read "Today" and "Yesterday" anew, and a search for a day
  // word ("today", "kal") looks at the new day.
  onNewDay(container, this, [this](const QDate& day) {
    ctx_.today = day;
    rebuildWatches();
    scheduleRender();
    list_->viewport()->update();
  });
  rebuildWatches();
  scheduleRender();
}

ExpensesScreen::~ExpensesScreen() = default;

bool ExpensesScreen::perm(const char* key) const {
  return container_ && walletViewerOf(*container_).hasPerm(QString::fromLatin1(key));
}

// Both the feature switch and the viewer's right are needed. rebuildWatches asks this before it
// reads and render before it shows, so neither relies on the other.
bool ExpensesScreen::allowed() const {
  return expensesOn(container_) && perm("view_expenses");
}

QList<Expense> ExpensesScreen::shownRows() const { return model_->rows(); }

QPushButton* ExpensesScreen::addButton() const { return add_; }

// With resetLimit the list starts again at one page, as for a new search. Chips pass false, so
// someone who had paged to 150 rows still gets up to 150 after removing one criterion.
void ExpensesScreen::setFilter(const ExpenseFilter& filter, bool resetLimit) {
  filter_ = filter.normalized();
  if (resetLimit) limit_ = kPage;
  rebuildWatches();
  scheduleRender();
}

// Cancelling first keeps a wait still running from applying the same text a second time. Text is
// compared trimmed: "tea " after "tea" changes nothing and starts no query.
void ExpensesScreen::applySearch() {
  searchWait_.cancel();
  const QString text = search_->text().trimmed();
  if (text == filter_.query) return;
  ExpenseFilter::Changes c;
  c.query = text;
  setFilter(filter_.copyWith(c), true);
}

void ExpensesScreen::scrolledTo(int remaining) {
  // Fewer rows than limit_ means the last read came back short: 43 rows against a limit of 50 is
  // the end, 50 against 50 may have more. Nothing is asked while a page is under way or while the
  // rows still belong to an earlier query.
  if (remaining > kNearEnd || paging_ || !listCurrent_ || model_->rowCount() < limit_) return;
  nextPage();
}

namespace {
// A later page, read on a read connection's own thread.
QCoro::Task<> readExpensePage(QPointer<ExpensesScreen> self, AppDb* db, ExpenseRepo::RangeRead range, int offset,
                              QSet<QString> hideIds, std::function<void(std::optional<QList<Expense>>)> done) {
  // Shared between the reading thread, which fills it, and this coroutine, which looks at it only
  // after the wait has ended. The reading closure holds its own reference and so never writes into
  // a finished frame.
  auto rows = std::make_shared<QList<Expense>>();
  bool ok = true;
  try {
    auto reading = db->runBackgroundRead([rows, range, offset, hideIds](sqlite::Connection& c, const LongJobControl&) {
      for (Expense& e : range(c, offset, kPage))
        if (!e.categoryId() || !hideIds.contains(*e.categoryId())) rows->append(std::move(e));
    });
    co_await reading;
  } catch (const std::exception& e) {
    logLine("[expenses] ", QString::fromUtf8(e.what()));
    ok = false;
  }
  // The screen may have been closed during the read; there is then nobody to take the rows.
  if (!self) co_return;
  // A failed read is passed on as no value, which the receiver can tell from an empty page, a
  // normal answer at the end of the list.
  done(ok ? std::optional<QList<Expense>>(std::move(*rows)) : std::nullopt);
}
}  // namespace

// Reads the rows after those shown, with limit_ as the offset: at a limit of 50 it asks for rows
// 50 to 99. The turn is noted before the read; takeList and rebuildWatches raise it, so a page
// that crosses a commit or a new query is recognised and dropped.
void ExpensesScreen::nextPage() {
  if (!container_ || !listRange_ || !listLimit_ || paging_ || !listCurrent_) return;
  paging_ = true;
  const int turn = listTurn_;
  QPointer<ExpensesScreen> self = this;
  spawn(readExpensePage(this, &container_->read(dbProvider), listRange_, limit_, query_.hideIds,
                        [self, turn](std::optional<QList<Expense>> rows) {
                          if (!self) return;
                          self->paging_ = false;
                          // The three limits must move together. query_.limit keeps the comparison
                          // in rebuildWatches equal, so the next call doesn't restart the reads,
                          // and listLimit_ makes the running watch cover all pages shown: after 50
                          // becomes 100, a commit reads rows 0 to 99 again.
                          if (rows && turn == self->listTurn_) {
                            self->limit_ += kPage;
                            self->query_.limit = self->limit_;
                            self->listLimit_->store(self->limit_);
                            self->model_->appendRows(*rows);
                            self->maybeFocus();
                            return;
                          }
                          // A commit or a new query answered meanwhile, so this page may
                          // be out of date: asked again where the list stands now.
                          self->maybeFocus();
                          QScrollBar* sb = self->list_->verticalScrollBar();
                          self->scrolledTo(sb->maximum() - sb->value());
                        }),
        this, QStringLiteral("expenses page"));
}

// Starts the watched read of everything shown so far, from row 0 up to the limit. The closure runs
// on another thread, so it takes copies and the shared atomic limit and never touches the screen.
void ExpensesScreen::watchList() {
  const ExpenseRepo::RangeRead range = listRange_;
  const auto limit = listLimit_;
  const QSet<QString> hideIds = query_.hideIds;
  // The repository leaves the hidden categories out too; this keeps them out whatever
  // the query did.
  listWatch_ = container_->read(dbProvider).watchInBackground<ExpenseListRead>([range, limit, hideIds](sqlite::Connection& c) {
    ExpenseListRead read;
    // Loaded once and sent back with the rows, so that takeList can tell which limit this answer
    // was read with even if a page raises it in the meantime.
    read.limit = limit->load();
    for (Expense& e : range(c, 0, read.limit))
      if (!e.categoryId() || !hideIds.contains(*e.categoryId())) read.rows.append(std::move(e));
    return read;
  });
  listWatch_->listen(this, [this](const ExpenseListRead& read) { takeList(read); });
}

void ExpensesScreen::takeList(const ExpenseListRead& read) {
  // Raised even for an answer that is then put aside, because its arrival means that the data may
  // have changed and a page still being read may no longer join on to the rows.
  ++listTurn_;
  // Example: a read starts at 50, a page lands and the limit becomes 100, then the first read
  // answers. Setting its 50 rows would cut the list short under the user, so it is left out.
  if (read.limit != listLimit_->load()) {
    // Read before a page landed: read what is shown now again, keeping the rows till then.
    QMetaObject::invokeMethod(this, [self = QPointer<ExpensesScreen>(this)] {
      // Queued so that this listener returns before watchList replaces the watch that called it.
      // The watch is checked again because a switch of business or a lost right may have dropped
      // it by then.
      if (self && self->listWatch_) self->watchList();
    }, Qt::QueuedConnection);
    return;
  }
  model_->setRows(read.rows);
  // The two flags differ in life: listAnswered_ stays set until the business changes and lets
  // render say that the list is empty, while listCurrent_ is cleared by each new query and holds
  // back paging until its answer.
  listAnswered_ = listCurrent_ = true;
  maybeFocus();
  scheduleRender();
}

// The personal categories are known before any expense is read, so a viewer without
// the right never sees a personal expense, not even for a moment. A viewer with the
// right does not wait: the list is read at once and again when the categories arrive.
void ExpensesScreen::rebuildWatches() {
  // Called from many listeners and also by itself once the categories arrive, so it must be cheap
  // and harmless to repeat. It goes in steps: forget the old business, stop without access, watch
  // the categories, build the query, and start reads only if that query is new.
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // Everything of the former business is dropped at once, before the new one has answered, so that
  // its rows and totals are not shown under the new name. Resetting catWatch_ is what makes the
  // block below start watching again.
  if (biz != lastBiz_) {
    lastBiz_ = biz;
    model_->setRows({});
    totals_.reset();
    ctx_.dayTotals.clear();
    categories_.clear();
    categoriesLoaded_ = false;
    listAnswered_ = false;
    catWatch_.reset();
    trashedWatch_.reset();
    membersWatch_.reset();
    members_.clear();
    watching_ = false;
  }
  if (!biz || !allowed()) {
    // A page still under way is made out of date together with the reads. Clearing watching_
    // matters too: when access returns with the same query, the comparison further down would
    // otherwise skip starting the reads.
    ++listTurn_;
    listWatch_.reset();
    totalsWatch_.reset();
    dayWatch_.reset();
    watching_ = false;
    return;
  }
  // Made once per business. The listener below calls this method again, and without this check
  // each answer would create new watches.
  if (!catWatch_) {
    // Live and trashed categories alike: an expense of a trashed personal category stays
    // hidden from staff.
    ExpenseCategoryRepo& repo = container_->read(expenseCategoryRepoProvider);
    catWatch_ = repo.watchCategories(*biz);
    trashedWatch_ = repo.watchTrashedCategories(*biz);
    const auto take = [this](const QList<ExpenseCategory>&) {
      if (!catWatch_ || !trashedWatch_) return;
      categories_ = catWatch_->value();
      // categories_ keeps the live ones only, for picking and searching, while ctx_ gets the
      // trashed ones too, so that old rows can still be named and personal ones recognised.
      const QList<ExpenseCategory> all = categories_ + trashedWatch_->value();
      ctx_.categories.clear();
      for (const auto& c : all) ctx_.categories.insert(c.id(), c);
      ctx_.personalIds = personalCategoryIds(all);
      categoriesLoaded_ = true;
      rebuildWatches();
      scheduleRender();
    };
    // Listening starts only after both watches exist, since the listener reads the value of each
    // whichever one called it.
    trashedWatch_->listen(this, take);
    catWatch_->listen(this, take);
    // Staff members, so that a search finds what one of them paid or added.
    membersWatch_ = Phase4Queries(container_->read(dbProvider)).watchEmployees(*biz);
    membersWatch_->listen(this, [this](const QList<db::BusinessMember>& members) {
      members_ = members;
      // The same condition as the wait below: until the categories are known, a viewer without the
      // right has no query for the members to change.
      if (categoriesLoaded_ || perm("view_personal_expenses")) rebuildWatches();
    });
  }
  const bool canPersonal = perm("view_personal_expenses");
  if (!categoriesLoaded_ && !canPersonal) return;
  const Strings& s = *container_->read(stringsProvider);
  // Personal categories are left out of the search words for a viewer without the right, so that
  // typing such a category's name doesn't match it.
  QList<ExpenseCategory> searchable;
  for (const auto& c : categories_)
    if (canPersonal || !ctx_.personalIds.contains(c.id())) searchable.append(c);
  const QList<db::Wallet> wallets = container_->read(walletsProvider).value().valueOr({});
  ExpenseQuery q;
  q.bizId = *biz;
  q.filter = filter_;
  q.limit = limit_;
  q.personalIds = ctx_.personalIds;
  // personalIds and hideIds are separate on purpose: the first says which categories are personal,
  // the second which ones this viewer must not get at all. With the right, hideIds is empty and
  // the filter's own personal setting is left to decide.
  q.hideIds = canPersonal ? QSet<QString>{} : ctx_.personalIds;
  q.scope = resolveExpenseSearch(filter_.query, searchable, currentUserId(), members_, s, wallets, Clock::current().now());
  // Leaves the running reads alone when nothing in the query has changed, as when a member's
  // update doesn't alter what the search finds. The watches already follow the database by
  // themselves.
  if (watching_ && q == query_) return;
  query_ = q;
  watching_ = true;
  // The three reads run off the UI thread; the rows shown stay until the new answer.
  AppDb& db = container_->read(dbProvider);
  // From here until takeList, the rows on screen belong to the former query. The raised turn
  // rejects its page still being read, and listCurrent_ keeps a new page from being appended to
  // them.
  ++listTurn_;
  listCurrent_ = false;
  listRange_ = ExpenseRepo::expensesRangeQuery(q.bizId, q.filter, q.hideIds, q.personalIds, q.scope);
  // A new counter for each query, not a store into the old one: a background read of the former
  // query may still hold that one and should keep its own limit.
  listLimit_ = std::make_shared<std::atomic<int>>(q.limit);
  watchList();
  totalsWatch_ = db.watchInBackground<ExpenseTotals>(
      ExpenseRepo::expenseTotalsQuery(q.bizId, q.filter, q.personalIds, q.hideIds, q.scope));
  dayWatch_ = db.watchInBackground<QMap<QDate, qint64>>(
      ExpenseRepo::expenseDayTotalsQuery(q.bizId, q.filter, q.hideIds, q.personalIds, q.scope));
  totalsWatch_->listen(this, [this](const ExpenseTotals& t) {
    totals_ = t;
    scheduleRender();
  });
  // Only a repaint is needed, because the delegate reads the day totals through its pointer to
  // ctx_.
  dayWatch_->listen(this, [this](const QMap<QDate, qint64>& m) {
    ctx_.dayTotals = m;
    list_->viewport()->update();
  });
}

void ExpensesScreen::placePulse() {
  if (!pulse_ || !focusId_) return;
  const int at = model_->indexOfKey(*focusId_);
  // The focused expense can leave the rows after a filter or a deletion; the overlay is then
  // hidden but kept, and shown again if the row returns.
  if (at < 0 || !list_->isVisibleTo(this)) {
    if (pulseView_) pulseView_->hide();
    return;
  }
  if (!pulseView_) {
    pulseView_ = overlayPulse(list_->viewport(), 14);
    pulseView_->setObjectName(QStringLiteral("expensesFocusPulse"));
  }
  // Over the row's card: the bottom of its rect, below a day header when it has one.
  const QRect r = list_->visualRect(model_->index(at));
  const int h = ExpenseRowDelegate::kRowHeight;
  // QRect's bottom is the last pixel inside, hence the + 1. For a rect from 100 to 199 and a row
  // height of 70, the card starts at 199 + 1 - 70 = 130, and 3 pixels are taken off above and
  // below.
  pulseView_->setGeometry(QRect(r.left(), r.bottom() + 1 - h, r.width(), h).adjusted(0, 3, 0, -3));
  pulseView_->show();
  pulseView_->raise();
  pulseView_->setActive(true);
}

QWidget* ExpensesScreen::summaryCard() const { return card_; }

// Keeps the room above the first row and the card lying in it equal. A card 90 high gives a lead
// of 96, and the card itself is set to 96 - 6 = 90; a hidden card gives 0 and no room.
void ExpensesScreen::placeCard() {
  constexpr int kGap = 6;
  const int lead = card_->isVisibleTo(list_) ? card_->sizeHint().height() + kGap : 0;
  // Only a real change reaches the view. This runs on every scroll step, and announcing a new size
  // each time would make the view lay its rows out again and again.
  if (lead != ctx_.leadHeight) {
    ctx_.leadHeight = lead;
    if (model_->rowCount() > 0) emit list_->itemDelegate()->sizeHintChanged(model_->index(0));
  }
  if (!lead) return;
  // The slot is the top of the list's content: it moves up as the list scrolls.
  const int top = model_->rowCount() > 0 ? list_->visualRect(model_->index(0)).top() : 0;
  card_->setGeometry(16, top, qMax(0, list_->viewport()->width() - 32), lead - kGap);
}

bool ExpensesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) placeCard();
  return Screen::eventFilter(watched, event);
}

// Brings the expense named in the route into view once. If it isn't loaded yet, it asks for the
// next page, whose arrival calls this method again, so the pages 50, 100 and so on follow each
// other until the row is found, the list ends or the limit reaches 500.
void ExpensesScreen::maybeFocus() {
  if (!focusId_ || focused_) return;
  const int at = model_->indexOfKey(*focusId_);
  if (at >= 0) {
    focused_ = pulse_ = true;
    QPointer<ExpensesScreen> self = this;
    QMetaObject::invokeMethod(this, [self, at] {
      if (!self) return;
      self->list_->scrollTo(self->model_->index(at), QAbstractItemView::PositionAtCenter);
      self->placePulse();
    }, Qt::QueuedConnection);
    return;
  }
  if (model_->rowCount() >= limit_ && limit_ < kFocusPagesUpTo) {
    QPointer<ExpensesScreen> self = this;
    QMetaObject::invokeMethod(this, [self] {
      if (!self || self->focused_) return;
      self->nextPage();
    }, Qt::QueuedConnection);
  }
}

void ExpensesScreen::bootstrap() {
  if (bootstrapped_ || !container_) return;
  bootstrapped_ = true;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz || !user) {
    // Without a business or a signed-in user nothing was tried, so the flag is given back and a
    // later render can queue it again.
    bootstrapped_ = false;
    return;
  }
  ExpenseCategoryRepo& repo = container_->read(expenseCategoryRepoProvider);
  // The built-in categories are upkeep the user did not ask for: a database that refuses
  // them leaves the list as it is, and the next visit tries again.
  try {
    const int n = repo.ensureSeeded(*biz, *user) + repo.retireDroppedSeeds(*biz, *user, container_->read(userPrefsProvider));
    if (n > 0) requestSync(*container_, this);
  } catch (const std::exception& e) {
    qWarning().noquote() << "expenses: built-in categories not seeded:" << e.what();
  }
}

ExpenseFilterInputs ExpensesScreen::filterInputs() {
  ExpenseFilterInputs in;
  if (!container_) return in;
  const bool personal = perm("view_personal_expenses");
  const auto biz = container_->read(activeBusinessIdProvider).value();
  in.categories = pickableCategories(categories_, personal);
  in.currency = walletCurrencyOf(container_->read(dbProvider), biz);
  in.currentUserId = currentUserId();
  // An empty list may just mean that the members haven't arrived, so it is left unset; the watch
  // is handed over as well.
  if (!members_.isEmpty()) in.members = members_;
  in.membersWatch = membersWatch_;
  in.filter = filter_;
  QPointer<ExpensesScreen> self(this);
  in.onChange = [self](const ExpenseFilter& f) {
    if (self) self->setFilter(f, true);
  };
  in.maySeePersonal = personal;
  if (biz) {
    // Counts the categories used since the start of 2015, with personal ones only for a viewer who
    // has the right.
    const auto usage = container_->read(expenseCategoryRepoProvider)
                           .categoryUsage(*biz, personal, QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    for (auto it = usage.cbegin(); it != usage.cend(); ++it) in.usedCategoryIds.insert(it.key());
  }
  // Archived wallets are not offered for a new choice. The chip in render looks through the
  // unfiltered list, so a filter already set on one can still show its name.
  for (const auto& w : container_->read(walletsProvider).value().valueOr({}))
    if (!w.isArchived()) in.wallets << w;
  return in;
}

void ExpensesScreen::openFilters() {
  // filterInputs copies filter_, so text still waiting in the search field has to reach it before
  // the page opens.
  searchWait_.flush();
  if (!container_ || !container_->read(activeBusinessIdProvider).value()) return;
  openExpenseFilterPage(this, filterInputs());
}

// Repeats the rights and the order of openMenu without building the actions. An entry added, moved
// or given another right there must be changed here as well.
QStringList ExpensesScreen::menuLabels() const {
  QStringList out;
  if (!container_) return out;
  const Strings& s = *container_->read(stringsProvider);
  if (perm("expense_reports")) out << s[Txt::efExpenseInsights];
  if (perm("manage_recurring_expenses")) out << s[Txt::repeatingExpenses];
  if (perm("manage_expenses")) out << s[Txt::prefilledExpenses];
  if (perm("manage_expense_categories")) out << s[Txt::categories];
  if (perm("expense_reports")) out << s[Txt::expenseReport];
  return out;
}

void ExpensesScreen::openMenu() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QList<SheetAction> actions;
  // The route is captured by value because the action runs when a row is tapped, long after
  // openMenu has returned.
  const auto go = [](const QString& route) { return [route] { AppRouter::instance().pushLocation(route); }; };
  if (perm("expense_reports"))
    actions << SheetAction{QStringLiteral("outlined/pie_chart"), s[Txt::efExpenseInsights], std::nullopt,
                           go(QStringLiteral("/expenses/report")), {}, false, QStringLiteral("expensesMenuInsights")};
  if (perm("manage_recurring_expenses"))
    actions << SheetAction{QStringLiteral("outlined/event_repeat"), s[Txt::repeatingExpenses], std::nullopt,
                           go(QStringLiteral("/expenses/recurring")), {}, false, QStringLiteral("expensesMenuRecurring")};
  if (perm("manage_expenses"))
    actions << SheetAction{QStringLiteral("outlined/bookmark_border"), s[Txt::prefilledExpenses], std::nullopt,
                           go(QStringLiteral("/expenses/templates")), {}, false, QStringLiteral("expensesMenuTemplates")};
  if (perm("manage_expense_categories"))
    actions << SheetAction{QStringLiteral("outlined/category"), s[Txt::categories], std::nullopt,
                           go(QStringLiteral("/expenses/categories")), {}, false,
                           QStringLiteral("expensesMenuCategories")};
  if (perm("expense_reports")) {
    QPointer<ExpensesScreen> self = this;
    const auto report = [self](bool asPng) {
      return [self, asPng] {
        if (self) self->downloadReport(asPng);
      };
    };
    SheetAction row{QStringLiteral("outlined/description"), s[Txt::expenseReport], std::nullopt, report(false), {}, false,
                    QStringLiteral("expensesMenuReport")};
    // Customizing the document is offered in shopkeeper mode or to a viewer who may edit the
    // business; others with the report right get only the send buttons.
    if (container_->read(appModeProvider).value() == appmode::kShopkeeper || perm("edit_business"))
      row.trailing << SheetTrailing{QStringLiteral("round/tune"), go(QStringLiteral("/document-settings?type=expense_report")),
                                    QStringLiteral("Customize")};
    row.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), report(false), s[Txt::sendAsPdf]};
    if (pdf::docPngSupported()) row.trailing << SheetTrailing{QStringLiteral("outlined/image"), report(true), s[Txt::sendAsImage]};
    actions << row;
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("expenses menu"));
}

// Makes the report from the same filter, search scope and hidden categories as the list, one at a
// time. Pages don't matter here: no limit is passed on.
void ExpensesScreen::downloadReport(bool asPng) {
  searchWait_.flush();
  if (reportBusy_ || !container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // Before the categories are known, personalIds is empty, and hideIds with it, so a report made
  // now could include personal expenses for a viewer without the right.
  if (!biz || !categoriesLoaded_) return;
  reportBusy_ = true;
  ExpenseReportInput in;
  in.businessId = *biz;
  // Trashed categories still name their old expenses.
  in.categories = categories_;
  if (trashedWatch_) in.categories += trashedWatch_->value();
  in.filter = filter_;
  in.personalIds = ctx_.personalIds;
  in.hideIds = perm("view_personal_expenses") ? QSet<QString>{} : ctx_.personalIds;
  in.scope = query_.scope;
  // The coroutine lambda takes everything as parameters and captures nothing. Parameters are
  // copied into the coroutine's frame, while captures would die with the temporary lambda at the
  // end of this statement, before the wait is over.
  spawn([](QPointer<ExpensesScreen> self, QPointer<ProviderContainer> c, bool png, ExpenseReportInput input) -> QCoro::Task<> {
    auto sharing = shareExpenseReportDoc(QPointer<QWidget>(self.data()), c, png, std::move(input));
    try {
      co_await sharing;
    } catch (...) {
      // Cleared on failure as well, or no further report could be started from this screen. The
      // error is then thrown on to whoever runs the task.
      if (self) self->reportBusy_ = false;
      throw;
    }
    if (self) self->reportBusy_ = false;
  }(this, container_, asPng, in), this, QStringLiteral("expense report"));
}

void ExpensesScreen::rowActions(const QString& expenseId) {
  if (!container_) return;
  const bool manage = perm("manage_expenses");
  const bool del = perm("delete_expense");
  // With neither right there would be an empty sheet, so none is opened.
  if (!manage && !del) return;
  const Strings& s = *container_->read(stringsProvider);
  QList<SheetAction> actions;
  if (manage)
    actions << SheetAction{QStringLiteral("round/edit"), s[Txt::editExpense], std::nullopt,
                           [expenseId] { AppRouter::instance().pushLocation(QStringLiteral("/expense/") + expenseId + QStringLiteral("/edit")); },
                           {}, false, QStringLiteral("expenseRowEdit")};
  QPointer<ExpensesScreen> self = this;
  if (del)
    actions << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                           [self, expenseId] {
                             if (self) self->deleteRow(expenseId);
                           },
                           {}, true, QStringLiteral("expenseRowDelete")};
  spawn(showActionSheet(this, actions), this, QStringLiteral("expense row actions"));
}

namespace {
// Asks first, then moves the expense to the trash. Arguments are taken by value because the task
// outlives the call in deleteRow.
QCoro::Task<> deleteExpenseTask(QPointer<ExpensesScreen> self, QPointer<ProviderContainer> cp, QString expenseId) {
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, s[Txt::moneyGoesBack], s[Txt::deleteExpenseQ], s[Txt::deleteAction]);
  const auto user = currentUserId();
  // Checked only after the dialog has closed: while it was open the screen may have gone or the
  // user signed out.
  if (!yes || !self || !cp || !user) co_return;
  const auto trashed = userWriteValue(self, [&] { return cp->read(expenseRepoProvider).trash(expenseId, *user); },
                                      QStringLiteral("expense delete"));
  // Three outcomes: no value means that the write didn't go through, true that the expense was
  // trashed now and needs a sync, false that there was nothing left to trash, which the user is
  // told.
  if (!trashed) co_return;
  if (*trashed) requestSync(*cp, self);
  else showSnack(self, s[Txt::expenseWasDeleted], SnackOptions{std::nullopt, true, {}});
}
}  // namespace

void ExpensesScreen::deleteRow(const QString& expenseId) {
  spawn(deleteExpenseTask(this, container_, expenseId), this, QStringLiteral("delete expense"));
}

// Brings every widget in line with the current state and can be run at any time. It ends early in
// two cases, no access and categories still awaited, and each of them must hide what an earlier
// run may have shown.
void ExpensesScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::expenses]);
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  message_->setFont(walletFont(15, 500));
  if (!allowed()) {
    for (QWidget* w : std::initializer_list<QWidget*>{search_, chips_, card_, list_, bottom_, more_, topCorner_}) w->hide();
    filterButton_->hide();
    message_->show();
    message_->setText(s[Txt::noAccessToThis]);
    showMark(QStringLiteral("outlined/lock"));
    return;
  }
  // Queued because it writes to the database, which doesn't belong in the middle of drawing. Bound
  // to this screen, the call is dropped if the screen goes first.
  if (!bootstrapped_ && perm("manage_expenses"))
    QMetaObject::invokeMethod(this, [this] { bootstrap(); }, Qt::QueuedConnection);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const QString currency = walletCurrencyOf(container_->read(dbProvider), biz);
  // The delegate reads these fields when it paints, so they are set before the viewport update at
  // the end.
  ctx_.currency = currency;
  ctx_.showAmounts = perm("view_expense_totals");
  ctx_.today = Clock::current().now().toLocalTime().date();
  search_->show();
  search_->setPlaceholderText(s[Txt::searchExpenses]);
  searchIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  more_->show();
  filterButton_->show();
  filterButton_->setToolTip(s[Txt::expFilters]);
  static_cast<WalletFilterButton*>(filterButton_)->setCount(filter_.activeCount());
  bottom_->setVisible(perm("manage_expenses"));
  add_->setLabel(s[Txt::addExpense]);
  add_->setIconName(QStringLiteral("round/add"));
  add_->setFill(money().negative);

  // Chips of the active criteria; each removes its own.
  // The old chips go later (one of them may be the button being clicked), hidden at once.
  while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
    // The trailing stretch is an item without a widget; for it only the layout item is deleted.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  int chipCount = 0;
  const auto chip = [&](const QString& label, ExpenseFilter::Changes clear) {
    auto* b = new QPushButton(label + QStringLiteral("  \u00D7"), chips_);
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // The change is captured by value but applied to filter_ as it stands at the click, so other
    // criteria are kept.
    connect(b, &QPushButton::clicked, this, [this, clear] { setFilter(filter_.copyWith(clear), false); });
    chipsLayout_->addWidget(b);
    ++chipCount;
  };
  if (filter_.active()) {
    ExpenseFilter::Changes c;
    if (filter_.from || filter_.to) {
      // Emptied before each chip; otherwise the clear flags of the chips before it would carry
      // over, and removing one criterion would remove those too.
      c = {};
      c.clearDates = true;
      chip((filter_.from ? formatDateShort(*filter_.from) : QString()) + QStringLiteral(" \u2013 ") +
               (filter_.to ? formatDateShort(*filter_.to) : QString()),
           c);
    }
    if (!filter_.categoryIds.isEmpty()) {
      // One pick shows its name, two show both names, and five show the text for a number selected
      // with 5 in it, so the chip stays short.
      const auto picks = expCatTopPicks(filter_.categoryIds, ctx_.categories);
      QString label = s[Txt::category];
      if (picks.size() == 1) label = expCatLabel(s, picks[0]);
      else if (picks.size() == 2) label = expCatLabel(s, picks[0]) + QStringLiteral(", ") + expCatLabel(s, picks[1]);
      else if (picks.size() > 2) label = fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(picks.size())}});
      c = {};
      c.clearCategories = true;
      chip(label, c);
    }
    if (filter_.walletId) {
      // The general label stays if the wallet isn't in the list, so the filter can still be seen
      // and removed.
      QString label = s[Txt::paidFrom];
      for (const auto& w : container_->read(walletsProvider).value().valueOr({}))
        if (w.id() == *filter_.walletId) label = walletDisplayName(s, w);
      c = {};
      c.clearWallet = true;
      chip(label, c);
    }
    if (filter_.paidBy) {
      c = {};
      c.clearPaidBy = true;
      chip(s[Txt::efWhoPaid], c);
    }
    if (filter_.createdBy) {
      c = {};
      c.clearCreatedBy = true;
      chip(s[Txt::exAddedBy], c);
    }
    if (filter_.minPaisa || filter_.maxPaisa) {
      c = {};
      c.clearAmounts = true;
      chip((filter_.minPaisa ? formatPaisa(*filter_.minPaisa, currency) : QString()) + QStringLiteral(" \u2013 ") +
               (filter_.maxPaisa ? formatPaisa(*filter_.maxPaisa, currency) : QString()),
           c);
    }
    if (filter_.includePersonal) {
      c = {};
      c.includePersonal = false;
      chip(s[Txt::countPersonalInTotal], c);
    }
    // Newest first is the default and gets no chip. Of the other orders only "oldest" is named by
    // its value; anything else reads as biggest amount first.
    if (filter_.sort != u"newest") {
      c = {};
      c.sort = QStringLiteral("newest");
      chip(filter_.sort == u"oldest" ? s[Txt::oldestFirst] : s[Txt::biggestAmountFirst], c);
    }
    // A single chip already clears everything by itself, so the button appears from two on.
    if (chipCount >= 2) {
      auto* b = new QPushButton(s[Txt::clear], chips_);
      b->setObjectName(QStringLiteral("expensesClearChips"));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      connect(b, &QPushButton::clicked, this, [this] {
        ExpenseFilter fresh;
        // The search text stays, since it has its own field and clear mark; a filter without it
        // would disagree with what the field still shows.
        fresh.query = filter_.query;
        setFilter(fresh, false);
      });
      chipsLayout_->addWidget(b);
    }
  }
  chipsLayout_->addStretch(1);
  chips_->setVisible(filter_.active());

  const bool showCard = perm("view_expense_total_card") && totals_.has_value();
  if (showCard) card_->setValues(*totals_, currency, perm("view_personal_expenses"));
  card_->setVisible(showCard);
  // Must follow setVisible: the room kept above the first row depends on whether the card is shown
  // and on the height its new values need.
  placeCard();

  // The case in which rebuildWatches holds back the query. A ring is shown instead of the empty
  // message, since nothing has been read yet.
  const bool waiting = biz && !categoriesLoaded_ && !perm("view_personal_expenses");
  if (waiting) {
    list_->hide();
    topCorner_->hide();
    message_->show();
    message_->clear();
    showMark(QString(), true);
    return;
  }
  // No rows count as empty only once a read has answered, so "no expenses" doesn't flash while a
  // business is loading. Without a business no answer will come, and the message shows at once.
  const bool empty = model_->rowCount() == 0 && (!biz || listAnswered_);
  message_->setVisible(empty);
  showMark(empty ? QStringLiteral("outlined/receipt_long") : QString());
  list_->setVisible(!empty);
  topCorner_->setVisible(!empty);
  if (empty)
    message_->setText(filter_.query.isEmpty() && !filter_.active() ? s[Txt::noExpensesYet] : s[Txt::noExpensesFound]);
  list_->viewport()->update();
}

// The mark and the ring lie in the same grid cell, so callers ask for one or the other: an icon
// name shows the mark, an empty name hides it, and loading shows the ring.
void ExpensesScreen::showMark(const QString& icon, bool loading) {
  mark_->setVisible(!icon.isEmpty());
  if (!icon.isEmpty()) mark_->setPixmap(IconRegistry::pixmap(icon, 56, sky().muted, devicePixelRatioF()));
  static_cast<TurningRing*>(ring_)->setColor(sky().primary);
  ring_->setVisible(loading);
}

void registerExpensesScreen(ProviderContainer& container) {
  // Each match builds a new screen from its own arguments, so the filter and the focused expense
  // of an earlier visit are not carried over.
  registerScreen(container, QStringLiteral("ExpensesScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpensesScreen(c, m.args, parent);
                 });
}

}  // namespace qirvane
