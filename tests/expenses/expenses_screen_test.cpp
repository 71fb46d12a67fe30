// The expenses screen: access, the day-grouped list and its totals, personal expenses
// kept from staff (trashed categories included), search, paging, the route's filter
// and focus, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include "core/account/app_mode.h"
#include "core/format/money_format.h"
#include "core/nav/route_table.h"
#include "core/providers/clock_step.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/repos/approval_repo.h"
#include "core/repos/expense_category_repo.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/expenses/expense_report_screen.h"
#include "features/expenses/expenses_screen.h"
#include "support/background_reads.h"
#include "support/painted_texts.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class ExpensesScreenTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    bank("w1", "Meezan", 100'000'000);
  }
  QString cat(const char* key) { return expCatIdFor("biz", key); }
  QString add(const QString& categoryId, qint64 paisa, const QDateTime& at, const QString& note = {}) {
    const auto id = container->read(expenseRepoProvider)
                        .add("u1", paisa, "biz", categoryId, at, std::nullopt, QList<WalletLeg>{{"w1", paisa}},
                             note.isEmpty() ? std::nullopt : std::optional<QString>(note), std::nullopt, std::nullopt);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  std::unique_ptr<ExpensesScreen> open(const QString& location = QStringLiteral("/expenses")) {
    const auto m = resolveLocation(location);
    EXPECT_TRUE(m);
    auto s = std::make_unique<ExpensesScreen>(*container, m->args);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  static QStringList ids(const QList<db::Expense>& rows) {
    QStringList out;
    for (const auto& e : rows) out.append(e.id());
    return out;
  }
  // The chips of the row's latest build once they show: a rebuilt row's new chips show
  // on the next turn of the event loop, those of the build before wait hidden for their
  // deferred deletion.
  static QList<QPushButton*> shownChips(ExpensesScreen& screen) {
    QList<QPushButton*> out;
    for (auto* b : screen.chips()->findChildren<QPushButton*>())
      if (b->isVisibleTo(screen.chips())) out.append(b);
    return out;
  }
  QDateTime daysAgo(int n, int hour = 10) { return QDateTime(QDate::currentDate().addDays(-n), QTime(hour, 0)); }
};

TEST_F(ExpensesScreenTest, ListsByDayWithTotals) {
  const QString a = add(cat("rent"), 500000, daysAgo(0, 9), "June rent");
  const QString b = add(cat("tea"), 15000, daysAgo(0, 11));
  const QString c = add(cat("transport"), 30000, daysAgo(1));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 3; }));
  EXPECT_EQ(ids(screen->shownRows()), (QStringList{b, a, c}));
  const auto rows = screen->shownRows();
  EXPECT_TRUE(expenseRowStartsDay(rows, 0));
  EXPECT_FALSE(expenseRowStartsDay(rows, 1));
  EXPECT_TRUE(expenseRowStartsDay(rows, 2));
  ASSERT_TRUE(test::waitFor([&] { return screen->totals().has_value(); }));
  EXPECT_EQ(screen->totals()->count, 3);
  EXPECT_EQ(screen->totals()->paidPaisa, 545000);
  EXPECT_EQ(expenseDayLabel(daysAgo(0), QDate::currentDate()), "Today");
  EXPECT_EQ(expenseDayLabel(daysAgo(1), QDate::currentDate()), "Yesterday");
  EXPECT_TRUE(screen->addButton()->isVisibleTo(screen.get()));
  auto* addButton = qobject_cast<WalletSaveButton*>(screen->addButton());
  ASSERT_TRUE(addButton);
  EXPECT_EQ(addButton->iconName(), "round/add");  // the plus mark before "Add expense"
  auto* searchMark = screen->findChild<QAction*>("expensesSearchIcon");  // the search box's leading mark
  ASSERT_TRUE(searchMark);
  EXPECT_FALSE(searchMark->icon().isNull());
  // The row's painted height holds the day header only where a day starts.
  auto* list = screen->list();
  EXPECT_GT(list->visualRect(list->model()->index(0, 0)).height(), list->visualRect(list->model()->index(1, 0)).height());
  // On a very wide window the search box and the list stay one centred body of 1,360 at most.
  screen->resize(1900, 900);
  settle();
  const QRect shown(list->mapTo(screen.get(), QPoint(0, 0)), list->size());
  EXPECT_LE(shown.width(), 1360);
  EXPECT_NEAR(shown.center().x(), 950, 2);
}

// The shop's currency changed while the list or the report is open shows on their totals.
TEST_F(ExpensesScreenTest, TheTotalsFollowTheShopsCurrency) {
  db->connection().run(
      "INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)");
  add(cat("rent"), 500000, daysAgo(0));
  auto list = open();
  auto report = std::make_unique<ExpenseReportScreen>(*container);
  report->resize(390, 844);
  report->show();
  const auto shownCurrency = [&](Screen* s) {
    QApplication::processEvents();
    s->renderNow();
    auto* card = s->findChild<ExpenseSummaryCard*>();
    return card && card->isVisibleTo(s) ? card->currency() : QString();
  };
  ASSERT_TRUE(test::waitFor([&] { return shownCurrency(list.get()) == "PKR" && shownCurrency(report.get()) == "PKR"; }));
  db->connection().run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return shownCurrency(list.get()) == "USD"; }));
  EXPECT_TRUE(test::waitFor([&] { return shownCurrency(report.get()) == "USD"; }));
}

TEST_F(ExpensesScreenTest, StaffNeverSeePersonalExpensesTrashedCategoryIncluded) {
  auto& cats = container->read(expenseCategoryRepoProvider);
  const QString gym = *cats.create("u1", "biz", std::nullopt, std::nullopt, "Gym", cat("personal"));
  const QString own = add(cat("personal"), 70000, daysAgo(0));
  const QString atGym = add(gym, 20000, daysAgo(0));
  const QString rent = add(cat("rent"), 500000, daysAgo(1));
  // The personal category and its child are trashed since.
  db->connection().exec(QStringLiteral("UPDATE expense_categories SET deleted_at = 1700000000 WHERE id IN ('%1', '%2')")
                            .arg(cat("personal"), gym));
  db->announce({QStringLiteral("expense_categories")});
  asStaff({{"view_expenses", "true"}, {"view_expense_totals", "true"}, {"view_expense_total_card", "true"}});
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return !screen->shownRows().isEmpty(); }));
  EXPECT_EQ(ids(screen->shownRows()), QStringList{rent});
  EXPECT_TRUE(screen->query().hideIds.contains(cat("personal")));
  EXPECT_TRUE(screen->query().hideIds.contains(gym));
  // Staff without the manage right get no add bar and no menu rows.
  EXPECT_FALSE(screen->addButton()->isVisibleTo(screen.get()));
  EXPECT_TRUE(screen->menuLabels().isEmpty());

  // The owner sees all three.
  container->read(walletViewerProvider).set(WalletViewer{});
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 3; }));
  EXPECT_TRUE(ids(screen->shownRows()).contains(own));
  EXPECT_TRUE(ids(screen->shownRows()).contains(atGym));
}

// Until the categories are read, only a viewer kept from personal expenses waits: one
// who may see them gets the list at once. The categories' read fails here, so the wait
// would last.
TEST_F(ExpensesScreenTest, OnlyAViewerKeptFromPersonalExpensesWaitsForTheCategories) {
  const QString rent = add(cat("rent"), 500000, daysAgo(0));
  add(cat("personal"), 70000, daysAgo(0));
  db->connection().exec(QStringLiteral("ALTER TABLE expense_categories RENAME TO expense_categories_away"));
  const struct {
    bool personal;
    int rows;
  } cases[] = {{true, 2}, {false, 0}};
  for (const auto& c : cases) {
    QHash<QString, QString> perms{{"view_expenses", "true"}};
    if (c.personal) perms.insert("view_personal_expenses", "true");
    asStaff(perms);
    auto screen = open();
    (void)test::settleBackgroundReads();
    QApplication::processEvents();
    screen->renderNow();
    EXPECT_EQ(screen->shownRows().size(), c.rows) << "personal right " << c.personal;
    EXPECT_EQ(screen->list()->isVisibleTo(screen.get()), c.personal) << "personal right " << c.personal;
    if (c.personal) {
      EXPECT_TRUE(ids(screen->shownRows()).contains(rent));
    }
  }
  db->connection().exec(QStringLiteral("ALTER TABLE expense_categories_away RENAME TO expense_categories"));
}

TEST_F(ExpensesScreenTest, FilterPageOffersWhatTheViewerMaySeeAndTheListFollows) {
  const QString rent = add(cat("rent"), 500000, daysAgo(1));
  add(cat("tea"), 9000, daysAgo(2));
  add(cat("personal"), 7000, daysAgo(2));
  asStaff({{"view_expenses", "true"}});
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
  EXPECT_TRUE(screen->filterButton()->isVisibleTo(screen.get()));
  ExpenseFilterInputs in = screen->filterInputs();
  EXPECT_FALSE(in.maySeePersonal);
  for (const auto& c : in.categories) EXPECT_NE(c.id(), cat("personal"));
  EXPECT_TRUE(in.usedCategoryIds.contains(cat("rent")));
  EXPECT_FALSE(in.usedCategoryIds.contains(cat("personal")));
  // The page's change lands on the list at once.
  ExpenseFilter f = in.filter;
  f.categoryIds = {cat("rent")};
  in.onChange(f);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 1; }));
  EXPECT_EQ(ids(screen->shownRows()), QStringList{rent});
}

// Past 400 px down the list a round button in the lower right corner takes it back to the
// top; at 400 px or less it stays away.
TEST_F(ExpensesScreenTest, BackToTopAfterFourHundredPixels) {
  for (int i = 0; i < 40; ++i) add(cat("rent"), 1000 + i, daysAgo(i));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 40; }));
  ScrollTopFab* top = screen->scrollTop();
  ASSERT_TRUE(top);
  QScrollBar* bar = screen->list()->verticalScrollBar();
  ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 500; }));  // the rows are laid out in batches
  bar->setValue(400);
  settle();
  EXPECT_FALSE(top->isShown());
  bar->setValue(401);
  settle();
  ASSERT_TRUE(top->isShown());
  ASSERT_TRUE(top->isVisibleTo(screen.get()));
  const QRect at(top->mapTo(screen.get(), QPoint(0, 0)), top->size());
  EXPECT_TRUE(screen->rect().contains(at));
  EXPECT_GT(at.left(), screen->width() / 2);
  EXPECT_GT(at.top(), screen->height() / 2);
  QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(test::waitFor([&] { return bar->value() == 0; }));
  EXPECT_FALSE(top->isShown());
}

// The way back to the top takes 250 ms, easing out; with animations made instant (less
// motion) the list is at the top at once.
TEST_F(ExpensesScreenTest, BackToTopTakes250Ms) {
  for (int i = 0; i < 40; ++i) add(cat("rent"), 1000 + i, daysAgo(i));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 40; }));
  ScrollTopFab* top = screen->scrollTop();
  ASSERT_TRUE(top);
  QScrollBar* bar = screen->list()->verticalScrollBar();
  ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 700; }));
  const auto instantAgain = qScopeGuard([] { AnimationSpeed::setInstant(true); });
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "instant" : "animated");
    AnimationSpeed::setInstant(instant);
    bar->setValue(600);
    settle();
    ASSERT_TRUE(top->isShown());
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(20, 20));
    if (instant) {
      EXPECT_EQ(bar->value(), 0);
      continue;
    }
    QVariantAnimation* way = nullptr;
    for (auto* a : top->findChildren<QVariantAnimation*>())
      if (a->state() == QAbstractAnimation::Running) way = a;
    ASSERT_TRUE(way);
    EXPECT_EQ(way->duration(), 250);
    EXPECT_EQ(way->endValue().toInt(), 0);
    way->setCurrentTime(125);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), 600 / 2) << "eased out: more than half the way at half the time";
    way->setCurrentTime(250);
    EXPECT_EQ(bar->value(), 0);
  }
}

// The totals card is the list's first item: it stands above the first row and scrolls
// away with the rows.
TEST_F(ExpensesScreenTest, TheTotalsCardScrollsAwayWithTheRows) {
  for (int i = 0; i < 40; ++i) add(cat("rent"), 1000 + i, daysAgo(i));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 40 && screen->totals().has_value(); }));
  screen->renderNow();
  QWidget* card = screen->summaryCard();
  QListView* list = screen->list();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 500; }));
  ASSERT_TRUE(card->isVisibleTo(screen.get()));
  const auto cardTop = [&] {
    return card->mapTo(screen.get(), QPoint(0, 0)).y() - list->viewport()->mapTo(screen.get(), QPoint(0, 0)).y();
  };
  const auto firstRowTop = [&] { return list->visualRect(list->model()->index(0, 0)).top(); };
  for (int scrolled : {0, 120, 0}) {
    SCOPED_TRACE(scrolled);
    bar->setValue(scrolled);
    settle();
    EXPECT_EQ(cardTop(), -scrolled);
    EXPECT_EQ(cardTop(), firstRowTop());
    // The first row is drawn below the card, not under it.
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).height(),
              card->height() + ExpenseRowDelegate::kRowHeight + ExpenseRowDelegate::kHeaderHeight);
  }
}

// × empties the search at once and takes the keyboard focus away, as a press outside does.
TEST_F(ExpensesScreenTest, ClearingTheSearchLetsTheFieldGo) {
  add(cat("rent"), 500000, daysAgo(0));
  add(cat("tea"), 15000, daysAgo(0));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
  screen->activateWindow();
  QLineEdit* field = screen->searchField();
  field->setFocus();
  QTest::keyClicks(field, "rent");
  ASSERT_TRUE(test::waitFor([&] { return field->hasFocus() && screen->shownRows().size() == 1; }));
  auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
  ASSERT_TRUE(clear);
  QToolButton* mark = nullptr;  // the mark the field shows at its end, pressed as the pointer does
  for (QToolButton* b : field->findChildren<QToolButton*>())
    if (b->defaultAction() == clear) mark = b;
  ASSERT_TRUE(mark && mark->isVisible());
  QTest::mouseClick(mark, Qt::LeftButton);
  EXPECT_EQ(screen->query().filter.query, QString()) << "applied at once, not after the wait";
  ASSERT_TRUE(test::waitFor([&] { return !field->hasFocus(); }));
  EXPECT_TRUE(field->text().isEmpty());
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
}

TEST_F(ExpensesScreenTest, NoAccessWithoutTheRight) {
  add(cat("rent"), 500000, daysAgo(0));
  asStaff({{"manage_expenses", "true"}});
  auto screen = open();
  EXPECT_TRUE(screen->message()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->message()->text(), "You don't have access to this");
  EXPECT_FALSE(screen->list()->isVisibleTo(screen.get()));
  // A large muted lock over the text.
  auto* mark = screen->findChild<QLabel*>("expensesMark");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->isVisibleTo(screen.get()));
  EXPECT_EQ(mark->pixmap().toImage(), IconRegistry::pixmap("outlined/lock", 56, sky().muted, screen->devicePixelRatioF()).toImage());
}

// A customer holds no right of the shop; the page follows the app mode while it is open.
TEST_F(ExpensesScreenTest, CustomerModeHoldsNoRight) {
  add(cat("rent"), 500000, daysAgo(0));
  auto screen = open();
  AppModeNotifier& mode = container->read(appModeProvider);
  struct Case {
    QString mode;
    bool listed;
  };
  for (const Case& c : {Case{appmode::kCustomer, false}, Case{appmode::kShopkeeper, true}, Case{appmode::kCustomer, false}}) {
    SCOPED_TRACE(c.mode.toStdString());
    mode.set(c.mode);
    EXPECT_EQ(expensePerm(container.get(), "view_expenses"), c.listed);
    ASSERT_TRUE(test::waitFor([&] { return screen->list()->isVisibleTo(screen.get()) == c.listed; }));
    EXPECT_EQ(screen->message()->isVisibleTo(screen.get()), !c.listed);
    if (!c.listed) {
      EXPECT_EQ(screen->message()->text(), "You don't have access to this");
    }
  }
}

TEST_F(ExpensesScreenTest, SearchAndEmptyTexts) {
  const QString rent = add(cat("rent"), 500000, QDateTime(QDate(2024, 5, 3), QTime(10, 0)));
  add(cat("tea"), 15000, daysAgo(0), "doodh");
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
  for (const QString& text : {QStringLiteral("rent"), QStringLiteral("5-2024"), QStringLiteral("03/05/2024")}) {
    screen->searchField()->setText(text);
    screen->applySearch();
    ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 1; })) << text.toStdString();
    EXPECT_EQ(screen->shownRows().first().id(), rent);
  }
  screen->searchField()->setText("nothing like it");
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().isEmpty(); }));
  screen->renderNow();
  EXPECT_EQ(screen->message()->text(), "No expenses found");
  screen->searchField()->clear();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
}

// A list left open past midnight reads its rows against the new day: a search for
// "today" turns to the new day, and the old day's rows read "Yesterday".
TEST_F(ExpensesScreenTest, TheNewDayTurnsTheDayWordsWhileOpen) {
  VirtualTime clock(QDateTime(QDate(2026, 3, 10), QTime(22, 0)).toMSecsSinceEpoch());
  Clock::setCurrent(&clock);
  const auto restore = qScopeGuard([] { Clock::setCurrent(nullptr); });
  const QString tea = add(cat("tea"), 15000, QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
  auto screen = open();
  screen->searchField()->setText("today");
  screen->applySearch();
  ASSERT_TRUE(test::waitFor([&] { return ids(screen->shownRows()) == QStringList{tea}; }));
  EXPECT_EQ(screen->today(), QDate(2026, 3, 10));
  clock.setNow(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 5)).toMSecsSinceEpoch());
  container->read(clockStepProvider).check();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().isEmpty(); }));
  EXPECT_EQ(screen->today(), QDate(2026, 3, 11));
  EXPECT_EQ(expenseDayLabel(QDateTime(QDate(2026, 3, 10), QTime(10, 0)), screen->today()), "Yesterday");
  screen->searchField()->setText("yesterday");
  screen->applySearch();
  ASSERT_TRUE(test::waitFor([&] { return ids(screen->shownRows()) == QStringList{tea}; }));
}

TEST_F(ExpensesScreenTest, RouteFilterAndChips) {
  auto screen = open("/expenses?cat=a&cat=b&from=2024-05-01&to=2024-05-31&personal=1");
  const ExpenseFilter& f = screen->filter();
  EXPECT_EQ(f.categoryIds, (QStringList{"a", "b"}));
  EXPECT_EQ(f.periodKey, "custom");
  EXPECT_TRUE(f.includePersonal);
  EXPECT_EQ(f.activeCount(), 3);
  EXPECT_TRUE(screen->chips()->isVisibleTo(screen.get()));
  // The filter button's badge counts them.
  auto* button = qobject_cast<WalletFilterButton*>(screen->filterButton());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->count(), 3);
  // Unknown categories read "Category"; three chips and "Clear".
  ASSERT_TRUE(test::waitFor([&] { return shownChips(*screen).size() == 4; })) << shownChips(*screen).size();
  QStringList labels;
  for (auto* b : shownChips(*screen)) labels.append(b->text());
  EXPECT_TRUE(labels.contains(QStringLiteral("Category  \u00D7")));
  // "Clear" keeps the search text.
  screen->searchField()->setText("tea");
  screen->applySearch();
  QPushButton* clear = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    for (auto* b : shownChips(*screen))
      if (b->objectName() == QLatin1String("expensesClearChips")) clear = b;
    return clear != nullptr;
  }));
  clear->click();
  EXPECT_FALSE(screen->filter().active());
  EXPECT_EQ(screen->filter().query, "tea");

  auto lone = open("/expenses?to=2024-05-31");
  EXPECT_FALSE(lone->filter().from);
  EXPECT_TRUE(lone->filter().to);
  EXPECT_EQ(lone->filter().periodKey, "");
}

TEST_F(ExpensesScreenTest, PagesByFiftyAndFocusesADeepLinkedExpense) {
  QString target;
  for (int i = 0; i < 130; ++i) {
    const QString id = add(cat("rent"), 1000 + i, daysAgo(i / 4, 8 + i % 4));
    if (i == 119) target = id;
  }
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 50; }));
  // The totals are a read of their own and may land after the rows.
  ASSERT_TRUE(test::waitFor([&] { return screen->totals().has_value(); }));
  EXPECT_EQ(screen->totals()->count, 130);
  screen->scrolledTo(10'000);  // far from the end: nothing
  EXPECT_EQ(screen->rowLimit(), 50);
  screen->scrolledTo(100);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 100; }));
  EXPECT_EQ(screen->rowLimit(), 100);

  auto focus = open("/expenses?exp=" + target);
  ASSERT_TRUE(test::waitFor([&] { return focus->focusPulsing(); }));
  // The highlight plays over the row.
  ASSERT_TRUE(test::waitFor([&] {
    auto* pulse = focus->findChild<HighlightPulse*>("expensesFocusPulse");
    return pulse && pulse->isVisibleTo(focus.get()) && pulse->isActive();
  }));
  EXPECT_EQ(focus->rowLimit(), 150);
  auto missing = open("/expenses?exp=nope");
  ASSERT_TRUE(test::waitFor([&] { return missing->rowLimit() >= 150 && missing->shownRows().size() == 130; }));
  settle();
  EXPECT_FALSE(missing->focusPulsing());
}

// A later page reads only its own rows and appends them in one insertion: after three
// pages the list is the first 200 rows of a full read, for the owner and for staff (who
// get no personal expense on any page).
TEST_F(ExpensesScreenTest, LaterPagesAppendTheNextRowsOnly) {
  for (int i = 0; i < 280; ++i) add(i % 7 == 3 ? cat("personal") : cat("rent"), 1000 + i, daysAgo(i / 4, 8 + i % 4));
  for (const bool staff : {false, true}) {
    SCOPED_TRACE(staff ? "staff" : "owner");
    if (staff) asStaff({{"view_expenses", "true"}, {"view_expense_totals", "true"}});
    auto screen = open();
    ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 50; }));
    QAbstractItemModel* model = screen->list()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    for (int page = 1; page <= 3; ++page) {
      // The reads of the opening (and of the page before) are done first, on a loaded
      // machine too.
      ASSERT_TRUE(test::settleBackgroundReads());
      screen->scrolledTo(100);
      // The page is a read of its own: no watched read runs again for it.
      EXPECT_EQ(BackgroundWatchBase::runsPending(), 0);
      ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 50 * (page + 1); }));
      ASSERT_EQ(inserted.size(), page);
      EXPECT_EQ(inserted.last().at(1).toInt(), 50 * page);
      EXPECT_EQ(inserted.last().at(2).toInt(), 50 * page + 49);
    }
    settle();
    EXPECT_EQ(screen->rowLimit(), 200);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    const auto& q = screen->query();
    const QList<db::Expense> full =
        ExpenseRepo::expensesQuery(q.bizId, q.filter, 100'000, q.hideIds, q.personalIds, q.scope)(db->connection());
    EXPECT_EQ(full.size(), staff ? 240 : 280);
    EXPECT_EQ(ids(screen->shownRows()), ids(full.mid(0, 200)));
    if (staff) {
      for (const auto& e : screen->shownRows()) EXPECT_NE(e.categoryId(), std::optional<QString>(cat("personal")));
    }
  }
}

// A commit while a page is being read still shows: the edit of a row of the first page
// and a new expense, with the pages shown kept.
TEST_F(ExpensesScreenTest, ACommitWhilePagingReReadsTheShownRows) {
  QStringList made;
  for (int i = 0; i < 120; ++i) made << add(cat("rent"), 1000 + i, daysAgo(1 + i / 4, 8 + i % 4));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 50; }));
  screen->scrolledTo(100);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 100; }));
  screen->scrolledTo(100);  // the third page is under way while the commits land
  const QString edited = made[10];
  db->connection().exec(QStringLiteral("UPDATE expenses SET note = 'Edited' WHERE id = '%1'").arg(edited));
  db->announce({QStringLiteral("expenses")});
  const QString fresh = add(cat("tea"), 500, daysAgo(0));
  const auto noteOf = [&](const QString& id) {
    for (const auto& e : screen->shownRows())
      if (e.id() == id) return e.note().value_or(QString());
    return QString();
  };
  // A page made stale by the commit is asked for again.
  ASSERT_TRUE(test::waitFor([&] {
    screen->scrolledTo(100);
    return screen->shownRows().size() == 121 && noteOf(edited) == "Edited";
  }));
  settle();
  const auto& q = screen->query();
  const QList<db::Expense> full =
      ExpenseRepo::expensesQuery(q.bizId, q.filter, 100'000, q.hideIds, q.personalIds, q.scope)(db->connection());
  EXPECT_EQ(ids(screen->shownRows()), ids(full));
  EXPECT_EQ(screen->shownRows().first().id(), fresh);
}

// The menu's "Expense Report" row, end to end: the document gate first (a request sent
// for approval makes nothing), then the progress while the PDF of what the list shows
// is built, "Document ready", "Download", the file written where the user chose, and
// the report recorded in the edit log.
class ExpenseMenuReportTest : public ExpensesScreenTest {
 protected:
  void SetUp() override {
    ExpensesScreenTest::SetUp();
    db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                                        "VALUES ('biz', 'u1', 'Noor Store', 'PKR', 0, 0)"));
    container->read(docGenGateSeamProvider).gate = [this](AppDb&, QString user, QString, QString kind, QString summary,
                                                            QString target) {
      asked << user + u'/' + kind + u'/' + summary + u'/' + target;
      return answerWith(next);
    };
    registry.registrarFor(QStringLiteral("FileSelectorPlugin"))
        ->channel(channels::fileSelector())
        .onSync(QStringLiteral("saveLocation"), [this](const QVariantMap& a) -> QVariant {
          suggested << a.value(QStringLiteral("suggestedName")).toString();
          return test::testDir() + QLatin1Char('/') + suggested.last();
        });
    PluginRegistry::setInstance(&registry);
  }
  void TearDown() override {
    PluginRegistry::setInstance(nullptr);
    ExpensesScreenTest::TearDown();
  }
  static QCoro::Task<DocGenGate> answerWith(DocGenGate g) { co_return g; }
  // The visible top widget or dialog of that name, null when none is shown.
  static QWidget* shown(const char* name) {
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
  }
  void chooseReportRow(ExpensesScreen& screen) {
    screen.findChild<QToolButton*>(QStringLiteral("expensesMore"))->click();
    ActionSheetRow* row = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (row = screen.window()->findChild<ActionSheetRow*>("expensesMenuReport")) != nullptr; }));
    row->choose();
  }
  qint64 reportLogs() {
    return count(QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'report' AND row_id = 'biz' AND action = 'create' "
                                "AND after_json LIKE '%kharcha_report%'"));
  }

  PluginRegistry registry;
  DocGenGate next = DocGenGate::requested;
  QStringList asked, suggested;
};

TEST_F(ExpenseMenuReportTest, GateThenProgressThenTheListsPdfWritten) {
  add(cat("rent"), 500000, daysAgo(1), "June rent");
  add(cat("tea"), 15000, daysAgo(2), "Chai for customers");
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));

  // The gate sends a request for approval: its notice, and no document.
  chooseReportRow(*screen);
  QWidget* notice = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (notice = shown("docGenNotice")) != nullptr; }));
  EXPECT_EQ(asked, QStringList{"u1/expense_report/Expense Report/biz"});
  notice->findChild<QPushButton*>(QStringLiteral("docGenNoticeOk"))->click();
  ASSERT_TRUE(test::waitFor([&] { return !screen->reportBusy(); }));
  EXPECT_FALSE(shown("progressDialog"));
  EXPECT_TRUE(suggested.isEmpty());
  EXPECT_EQ(reportLogs(), 0);

  // Allowed: the text typed a moment ago counts although its delay has not run out.
  next = DocGenGate::allow;
  screen->searchField()->setText("rent");
  chooseReportRow(*screen);
  ASSERT_TRUE(test::waitFor([&] { return shown("progressDialog") != nullptr; }));
  QWidget* ready = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (ready = shown("docReadyDialog")) != nullptr; }));
  EXPECT_FALSE(shown("progressDialog"));
  EXPECT_EQ(reportLogs(), 0);  // recorded once it has been presented
  QPushButton* download = nullptr;
  for (auto* b : ready->findChildren<QPushButton*>())
    if (b->accessibleName() == QLatin1String("Download")) download = b;
  ASSERT_TRUE(download);
  download->click();
  ASSERT_TRUE(test::waitFor([&] { return !screen->reportBusy(); }));
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_TRUE(suggested[0].startsWith("expense-report") && suggested[0].endsWith(".pdf")) << suggested[0].toStdString();
  const QString path = test::testDir() + QLatin1Char('/') + suggested[0];
  ASSERT_TRUE(QFileInfo::exists(path));
  QPdfDocument doc;
  ASSERT_EQ(doc.load(path), QPdfDocument::Error::None);
  const QString text = doc.getAllText(0).text();
  EXPECT_TRUE(text.contains("Expense Report"));
  EXPECT_TRUE(text.contains("June rent"));
  EXPECT_FALSE(text.contains("Chai for customers"));  // the list's search applies
  EXPECT_EQ(reportLogs(), 1);
  EXPECT_EQ(asked.size(), 2);
  QFile::remove(path);
}

TEST_F(ExpensesScreenTest, Looks) {
  auto& cats = container->read(expenseCategoryRepoProvider);
  const QString wifi = *cats.create("u1", "biz", std::nullopt, "wifi", "Wifi", cat("utilities"));
  add(cat("rent"), 2500000, daysAgo(0, 9), "Dukan ka kiraya — June");
  add(cat("tea"), 12000, daysAgo(0, 11), "Chai for customers");
  add(wifi, 350000, daysAgo(1));
  add(cat("personal"), 800000, daysAgo(1), "School fees");
  add(cat("transport"), 45000, daysAgo(3), "Rickshaw to godown");
  add(QString(), 9000, daysAgo(4));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 6; }));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        screen->resize(size);
        settle();
        screen->renderNow();
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        EXPECT_GT(QFileInfo(test::savePng(screen.get(), "expenses" + suffix)).size(), 0);
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// The summary card's counted total as painted: 26 pixels in the heaviest weight.
TEST(ExpenseSummaryLooks, TheTotalIsLargeAndHeaviest) {
  ExpenseSummaryCard card;
  ExpenseTotals totals;
  totals.count = 3;
  totals.paidPaisa = 540000;
  card.setValues(totals, QStringLiteral("PKR"), false);
  card.resize(400, card.sizeHint().height());
  test::PaintedTexts device(card.size());
  device.record(&card);
  const QString amount = formatPaisa(540000, QStringLiteral("PKR"));
  ASSERT_TRUE(device.painted(amount)) << device.texts().join(u'|').toStdString();
  EXPECT_NEAR(test::PaintedTexts::pxOf(device.fontOf(amount)), 26, 0.01);
  EXPECT_EQ(device.fontOf(amount).weight(), 900);
}

}  // namespace
}  // namespace qirvane
