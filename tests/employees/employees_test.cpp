// The staff list: search, the list filter, the money each employee is owed summed in
// SQL against the ledger's own rule, and the employees screen (permissions, the left
// toggle, the money card, empty states, profiles for team members, how it looks).
#include "wallets/wallet_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include "core/auth/permission_providers.h"
#include "core/db/background_watch.h"
#include "core/repos/employee_repo.h"
#include "core/util/clock.h"
#include "features/common/money/balance_hero_card.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/employees/employee_filter.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/people/employee_providers.h"
#include "features/common/money/wallet_controls.h"
#include "features/employees/employees_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;

// An employee row as the list functions see it.
Employee emp(const QString& id, const QString& name, const QString& status = QStringLiteral("active"),
             const QString& kind = QStringLiteral("monthly"), std::optional<QString> user = std::nullopt,
             std::optional<QString> phone = std::nullopt, std::optional<QString> designation = std::nullopt,
             qint64 created = 1'700'000'000) {
  // One moment serves as both the created and the updated time. The ordering by newest in the
  // filter test rests on it.
  const std::string at = QDateTime::fromSecsSinceEpoch(created, Qt::UTC).toString(Qt::ISODate).toStdString();
  nlohmann::ordered_json j{{"id", id.toStdString()},       {"businessId", "biz"},         {"name", name.toStdString()},
                           {"status", status.toStdString()}, {"salaryKind", kind.toStdString()}, {"createdAt", at},
                           {"updatedAt", at},               {"extraJson", "[]"}};
  // The number and flag fields are filled with zero and false so that a test names only what it
  // cares about.
  for (const char* k : {"salaryPaisa", "freeLeaves", "halfDayBp", "dailyMinutes", "overtimeBp", "position"}) j[k] = 0;
  for (const char* k : {"autoAdd", "attendanceBased", "absentDeduct", "showKhata"}) j[k] = false;
  // An absent optional leaves its key out of the JSON altogether, so the employee has no login,
  // phone or designation rather than an empty one.
  if (user) j["userId"] = user->toStdString();
  if (phone) j["phone"] = phone->toStdString();
  if (designation) j["designation"] = designation->toStdString();
  return Employee::fromJson(j);
}

// Keeps the order of the rows, so comparing with a list of names checks the sorting as well as who
// is in it.
QStringList names(const QList<Employee>& rows) {
  QStringList out;
  for (const auto& e : rows) out << e.name();
  return out;
}

TEST(EmployeeList, SearchMatchesNameDesignationAndPhoneDigits) {
  const QList<Employee> all{emp("a", "Bilal Ahmed", "active", "monthly", {}, QString("+92 300 1234567"), QString("Cashier")),
                            emp("b", "Sana", "active", "monthly", {}, {}, QString("Salesman")),
                            emp("c", "Usman 300", "active")};
  // A query of blanks narrows nothing. Letters match anywhere in the name or designation whatever
  // their case. Phone numbers match by digits: both "300 1234567" and the local form "03001234567"
  // find the number stored as +92 300 1234567.
  const struct {
    const char* query;
    QStringList expected;
  } cases[] = {
      {"   ", {"Bilal Ahmed", "Sana", "Usman 300"}},
      {"LAL", {"Bilal Ahmed"}},
      {"sales", {"Sana"}},
      {"300 1234567", {"Bilal Ahmed"}},
      {"03001234567", {"Bilal Ahmed"}},
      {"cash", {"Bilal Ahmed"}},
      {"300", {"Bilal Ahmed", "Usman 300"}},  // the name holds it too
      {"xyz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(filterEmployees(all, QString::fromUtf8(c.query))), c.expected) << c.query;
}

TEST(EmployeeList, FilterKeepsAndOrdersByOneKey) {
  const QList<Employee> all{emp("a", "zara", "active", "weekly", QString("u9"), {}, {}, 100),
                            emp("b", "Adeel", "left", "monthly", {}, {}, {}, 300),
                            emp("c", "bina", "", "something", {}, {}, {}, 200),
                            emp("d", "Chand", "active", "hourly", {}, {}, {}, 400)};
  // A positive balance is money the employee is still to be paid, a negative one is an advance he
  // holds, and zero is settled.
  const QHash<QString, qint64> bal{{"a", 50000}, {"b", -20000}, {"c", 0}, {"d", -5000}};
  // The filter asks for balances through a function, so the list rows need not carry them. An id
  // missing from the hash would count as 0, that is, settled.
  const auto balanceOf = [&](const Employee& e) { return bal.value(e.id()); };
  using F = EmployeeListFilter;
  // The empty status of bina counts as working, so only Adeel is hidden by default. For the sorts
  // the balances run 50000, 0, -5000, -20000: mostToPay goes down that line and mostAdvance comes
  // back up it. Newest follows the created times 400, 300, 200, 100.
  const struct {
    F filter;
    QStringList expected;
  } cases[] = {
      {F{}, {"bina", "Chand", "zara"}},  // working, by lower-cased name
      {F{}.copyWith({.who = EmployeeWho::left}), {"Adeel"}},
      {F{}.copyWith({.who = EmployeeWho::all}), {"Adeel", "bina", "Chand", "zara"}},
      {F{}.copyWith({.salaryKind = SalaryKind::monthly}), {"bina"}},  // an unknown kind counts as monthly
      {F{}.copyWith({.hasLogin = true}), {"zara"}},
      {F{}.copyWith({.hasLogin = false}), {"bina", "Chand"}},
      {F{}.copyWith({.side = EmployeeMoneySide::settled}), {"bina"}},
      {F{}.copyWith({.side = EmployeeMoneySide::advance}), {"Chand"}},
      {F{}.copyWith({.who = EmployeeWho::all, .sort = EmployeeSort::mostToPay}), {"zara", "bina", "Chand", "Adeel"}},
      {F{}.copyWith({.who = EmployeeWho::all, .sort = EmployeeSort::mostAdvance}), {"Adeel", "Chand", "bina", "zara"}},
      {F{}.copyWith({.who = EmployeeWho::all, .sort = EmployeeSort::newest}), {"Chand", "Adeel", "bina", "zara"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(applyEmployeeFilter(all, c.filter, balanceOf)), c.expected);
}

TEST(EmployeeList, FilterCountsFacetsAndClearsWin) {
  EXPECT_EQ(kDefaultEmployeeFilter.activeCount(), 0);
  EXPECT_FALSE(kDefaultEmployeeFilter.isNarrowed());
  // The date range is one facet however many of its ends are set, so adding a start to the end
  // keeps the count at 1. Sorting hides nobody and is not counted.
  const auto onlyTo = kDefaultEmployeeFilter.copyWith({.to = QDate(2026, 3, 31)});
  EXPECT_EQ(onlyTo.activeCount(), 1);
  EXPECT_EQ(onlyTo.copyWith({.from = QDate(2026, 3, 1)}).activeCount(), 1);
  EXPECT_EQ(onlyTo.copyWith({.sort = EmployeeSort::newest}).activeCount(), 1);
  // When one call both sets a value and asks for it to be cleared, the clear wins.
  const auto cleared = kDefaultEmployeeFilter.copyWith({.salaryKind = SalaryKind::daily, .clearSalaryKind = true});
  EXPECT_FALSE(cleared.salaryKind.has_value());
  // The five facets are side, who, salary kind, login and dates. A login choice of false counts
  // too, since it is a choice made and not a missing one. Clearing login and dates then leaves 3.
  const auto all = kDefaultEmployeeFilter.copyWith({.side = EmployeeMoneySide::toPay, .who = EmployeeWho::left,
                                                    .salaryKind = SalaryKind::daily, .hasLogin = false,
                                                    .from = QDate(2026, 1, 1)});
  EXPECT_EQ(all.activeCount(), 5);
  EXPECT_EQ(all.copyWith({.clearLogin = true, .clearDates = true}).activeCount(), 3);
  const Strings& s = Strings::english();
  // With no dates the summary is empty, so there is nothing to show for the date facet.
  EXPECT_EQ(employeeDateSummary(s, std::nullopt, std::nullopt), "");
  EXPECT_EQ(employeeDateSummary(s, std::nullopt, QDate(2026, 3, 31)), "To 31/03/2026");
  EXPECT_EQ(employeeDateSummary(s, QDate(2026, 3, 1), std::nullopt), "From 01/03/2026");
  EXPECT_EQ(employeeDateSummary(s, QDate(2026, 3, 1), QDate(2026, 3, 31)), "01/03/2026 - 31/03/2026");
}

// The filter page hands every tap to its caller at once; "Clear" brings the default back,
// and the apply button carries the confirm label when one is given.
TEST(EmployeeList, FilterPageSendsEveryTapAtOnce) {
  // Holds the last filter sent, while the counter beside it shows that no tap was swallowed or
  // sent twice.
  std::optional<EmployeeListFilter> heard;
  int heardCount = 0;
  EmployeeFilterBody body(kDefaultEmployeeFilter, [&](const EmployeeListFilter& f) {
    heard = f;
    ++heardCount;
  }, std::nullopt);
  body.resize(460, 900);
  body.show();
  // Chips are looked up by name on each tap because a change replaces the page's chips, and a
  // pointer kept from before would dangle. The deferred deletes are run first so that an outgoing
  // chip of the same name is not found and clicked.
  const auto tap = [&](const char* key) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page before the last change
    for (FilterChip* c : body.findChildren<FilterChip*>())
      if (c->objectName() == QLatin1String(key) && c->isVisible()) {
        QTest::mouseClick(c, Qt::LeftButton);
        QCoreApplication::processEvents();
        return;
      }
    // Reached only when no visible chip has that name. The failure is recorded but the test goes
    // on.
    ADD_FAILURE() << "no chip " << key;
  };
  // The reset button may be missing or merely hidden while the filter is the default; both are
  // accepted.
  EXPECT_FALSE(body.shell()->resetButton() && body.shell()->resetButton()->isVisible());
  EXPECT_EQ(body.shell()->applyButton()->text(), "Done");
  tap("efSide1");
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->side, EmployeeMoneySide::toPay);
  tap("efKind2");
  tap("efLoginNo");
  tap("efSort3");
  EXPECT_EQ(heardCount, 4);
  // The choice of the first tap is still there after three more, so each call carries the whole
  // filter and not just the latest change.
  EXPECT_EQ(heard->side, EmployeeMoneySide::toPay);
  EXPECT_EQ(heard->salaryKind, SalaryKind::daily);
  EXPECT_EQ(heard->hasLogin, false);
  EXPECT_EQ(heard->sort, EmployeeSort::newest);
  // Side, kind and login make three; the sort tapped last is left out, as in activeCount.
  EXPECT_EQ(body.shell()->countText(), "3 filters");
  tap("efKindAll");
  EXPECT_FALSE(heard->salaryKind);
  ASSERT_TRUE(body.shell()->resetButton() && body.shell()->resetButton()->isVisible());
  body.shell()->resetButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(heard->activeCount(), 0);
  // Checked apart from the count, because a sort left behind by the reset would not show in
  // activeCount.
  EXPECT_EQ(heard->sort, EmployeeSort::name);

  // No chip is tapped on this second page, so it can do with an empty callback.
  EmployeeFilterBody statement(kDefaultEmployeeFilter, {}, QStringLiteral("Statement"));
  EXPECT_EQ(statement.shell()->applyButton()->text(), "Statement");
}

TEST(EmployeeKindWords, EveryStoredKindAndAStrangerGetWordsIconAndColour) {
  const Strings& s = Strings::english();
  // The colour goes by kind: corrections and opening balances share one ink even when negative,
  // money in the employee's favour is positive, and fines and advances are negative. A kind the
  // words do not know falls back to "Khata", with no second line and a muted colour.
  const struct {
    const char* kind;
    qint64 amount;
    const char* label;
    bool hasSub;
    QColor color;
  } cases[] = {
      {"adjust", -5000, "Balance corrected", true, correctionInk()},
      {"opening", -100, "Old balance", true, correctionInk()},
      {"salary_due", 100, "Salary written", true, money().positive},
      {"received", 100, "Money back", true, money().positive},
      {"fine", 100, "Fine", true, money().negative},
      {"advance", 100, "Advance", true, money().negative},
      {"salary_paid", 0, "Salary given", true, sky().muted},
      {"something_new", 100, "Khata", false, sky().muted},
  };
  for (const auto& c : cases) {
    const QString kind = QString::fromLatin1(c.kind);
    EXPECT_EQ(employeeKindLabel(s, kind), c.label) << c.kind;
    EXPECT_EQ(!employeeKindSub(s, kind).isEmpty(), c.hasSub) << c.kind;
    EXPECT_EQ(employeeKindColor(kind, c.amount), c.color) << c.kind;
    // Icons are named by plain strings, so a misspelt one would compile. The registry lookup
    // catches it here.
    EXPECT_TRUE(IconRegistry::has(employeeKindIcon(kind))) << c.kind;
  }
  // An unknown kind still gets a drawable icon, the plain receipt.
  EXPECT_EQ(employeeKindIcon("something_new"), "outlined/receipt_long");
  // Money written and money given never look alike in a list.
  EXPECT_NE(employeeKindIcon("bonus_due"), employeeKindIcon("bonus_paid"));
  EXPECT_NE(employeeKindIcon("salary_due"), employeeKindIcon("salary_paid"));
  EXPECT_EQ(employeeKindIcon("salary_paid"), "outlined/payments");
  EXPECT_EQ(employeeCategoryLabel(s, EmployeeTxnKind::received), "Money back");
  EXPECT_EQ(employeeCategoryLabel(s, EmployeeTxnKind::fine), "Fine");
  // The help content comes back without a parent here, so the test takes ownership and deletes it.
  std::unique_ptr<QWidget> help(employeeMoneyHelpContent(s));
  int lines = 0;
  // Ten names are tried though seven lines are expected, so up to three lines added without
  // updating the test would be noticed as well.
  for (int i = 0; i < 10; ++i) lines += help->findChild<QWidget*>(QStringLiteral("empHelpLine%1").arg(i)) != nullptr;
  EXPECT_EQ(lines, 7);
}

// ---- with a database ------------------------------------------------------------------------

class EmployeesDbTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The database stays owned by the fixture, so the provider's shared pointer gets a deleter
    // that does nothing.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([denied = denied_](Ref&, const QString& key) {
          // A right is granted unless its key is in the set. Tests start with every right and take
          // away the ones they are about.
          return std::make_shared<bool>(!denied->contains(key));
        })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  // The set alone is not enough: the provider may hold an earlier answer for a key. Invalidating
  // each key makes it ask again, which is also how a screen already open learns of the change.
  void deny(const QStringList& keys) {
    for (const QString& k : keys) {
      denied_->insert(k);
      container->invalidate(hasPermProvider(k));
    }
  }
  // Creates the employee through the repository and then sets any status other than active by SQL.
  // The id is chosen by the caller, so pay records can refer to it. The salary is 2,500,000 paisa,
  // which is Rs 25,000.
  QString hire(const QString& name, const QString& id, const QString& status = QStringLiteral("active")) {
    NewEmployee e;
    e.name = name;
    e.id = id;
    e.salaryPaisa = 2'500'000;
    e.queueApproval = false;
    container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
    if (status != u"active") db->connection().run(QStringLiteral("UPDATE employees SET status = ? WHERE id = ?"), status, id);
    return id;
  }
  // A pay record written straight into the table, as a pull would.
  void txn(const QString& employee, const QString& kind, qint64 paisa, const QDateTime& day, bool deleted = false,
           const QString& business = QStringLiteral("biz")) {
    // Shared by all tests in the program run, so record ids stay unique whichever tests run and in
    // whatever order.
    static int n = 0;
    // Written in a transaction with no announcement of its own. The tests that add a record while
    // the screen is open count on it reaching the page from here.
    db->transaction([&] {
      db->connection().run(QStringLiteral("INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at, "
        "deleted_at) VALUES (?, ?, ?, ?, ?, ?, 1, 1, ?)"),
        QStringLiteral("t%1").arg(++n), business, employee, kind, paisa, day.toSecsSinceEpoch(),
        deleted ? std::optional<qint64>(5) : std::nullopt);
    });
  }
  // Shared with the permission override made in SetUp, so it must be changed in place. Pointing
  // this at a new set would leave the override reading the old one.
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
};

TEST_F(EmployeesDbTest, SummedBalancesMatchTheLedgerRuleForEveryKind) {
  const QDate today = QDate::currentDate();
  // The end bound falls on the last day of the month. That makes the last day the edge case inside
  // the month and the day after it the edge case outside.
  const auto [from, to] = employeeMonthBounds(today);
  const QDate last = to.date();
  const QStringList kinds{"opening", "salary_due", "bonus_due", "salary_paid", "bonus_paid",
                          "advance", "fine",       "received",  "adjust",      "unknown_kind"};
  int i = 0;
  for (const QString& k : kinds) {
    // Amounts differ from kind to kind (1000 for opening, 1100 for salary_due and so on), so a
    // kind added with the wrong sign cannot be cancelled out by another of the same size.
    txn("e1", k, 1000 + 100 * i, QDateTime(last, QTime(0, 0)));
    txn("e2", k, 70 * (i + 1), QDateTime(last.addDays(1), QTime(0, 0)));  // next month: not "paid this month"
    ++i;
  }
  // A second adjustment, this time negative, checks that the SQL keeps its sign.
  txn("e1", "adjust", -4000, QDateTime(today, QTime(0, 0)));
  // Neither this deleted record nor the one of another business below may count. The first would
  // swell e1's figures and the second would add e3 to the result, which must hold exactly two
  // employees.
  txn("e1", "salary_paid", 99999, QDateTime(today, QTime(0, 0)), /*deleted=*/true);
  txn("e3", "salary_paid", 50000, QDateTime(today, QTime(0, 0)), false, "other");
  // The query builder returns a function, which is run here directly on the connection. Its
  // answers are then set against the totals worked out in C++ from the records themselves.
  const EmployeeSumsMap sums = employeeMoneySumsQuery("biz", from, to)(db->connection());
  const EmployeeTxnMap map = container->read(employeeRepoProvider).watchAllTxns("biz")->value();
  ASSERT_EQ(sums.size(), 2);
  for (const QString id : {"e1", "e2"}) {
    EXPECT_EQ(sums.value(id).balancePaisa, employeeTotalsFor(map, id).balancePaisa) << id.toStdString();
    // The map is cut down to one employee, so the paid figure can be compared with that employee's
    // own sum.
    EmployeeTxnMap one{{id, map.value(id)}};
    EXPECT_EQ(sums.value(id).paidPaisa, employeePaidBetween(one, from, to)) << id.toStdString();
  }
  // The fourth and fifth kinds, at i = 3 and i = 4, are salary_paid and bonus_paid: 1000 + 300 and
  // 1000 + 400. The deleted 99999 is not in it.
  EXPECT_EQ(sums.value("e1").paidPaisa, 1300 + 1400);  // dated on the last day, both kinds of pay
  // All of e2's records fall on the first day of next month, so they shape the balance but not
  // this month's pay.
  EXPECT_EQ(sums.value("e2").paidPaisa, 0);
}

class EmployeesScreenTest : public EmployeesDbTest {
 protected:
  // Shows the screen, lets pending work settle and then draws at once, so a test can read the
  // widgets straight after. The caller owns the screen. The balance sums may still be on their
  // way; tests that read money call waitSums first.
  std::unique_ptr<EmployeesScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<EmployeesScreen>(*container);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // The sums are worked out in the background. Waiting for them to be known and for no run to be
  // pending keeps a test from reading the card halfway through an update.
  static bool waitSums(EmployeesScreen& s) {
    return test::waitFor([&] { return s.sumsKnown() && BackgroundWatchBase::runsPending() == 0; });
  }
  // Bilal is owed 50000 and Sana holds an advance of 20000; her pay of 0 changes nothing. Adeel
  // has left with a balance of 7000 - 7000 = 0, yet his 7000 counts as paid this month. His
  // opening record is dated a year back, so it lies outside the month.
  void staff() {
    hire("Bilal", "e1");
    hire("Sana", "e2");
    hire("Adeel", "e3", "left");
    const QDateTime day(QDate::currentDate(), QTime(0, 0));
    txn("e1", "salary_due", 50000, day);
    txn("e2", "advance", 20000, day);
    txn("e2", "salary_paid", 0, day);
    txn("e3", "salary_paid", 7000, day);
    txn("e3", "opening", 7000, day.addYears(-1));
  }
};

TEST_F(EmployeesScreenTest, ShowsWhoIsOwedWithTheLeftToggleAndTheCard) {
  staff();
  auto screen = open();
  ASSERT_TRUE(waitSums(*screen));
  screen->renderNow();
  // Adeel is hidden by the default filter and appears only as the number on the toggle.
  EXPECT_EQ(names(screen->shownRows()), (QStringList{"Bilal", "Sana"}));
  EXPECT_EQ(screen->countLabel()->text(), "2 employees");
  EXPECT_EQ(screen->leftToggle()->text(), "Show left (1)");
  // The card covers all three, whoever the filter shows.
  const auto& o = screen->card()->options();
  // The amount is what is still to be paid, all of it Bilal's. The first figure below is the
  // advance held by Sana, and the second is this month's pay, which here is entirely Adeel's.
  EXPECT_EQ(o.amountPaisa, 50000);
  EXPECT_EQ(o.stats.value(0).amountPaisa, 20000);
  EXPECT_EQ(o.stats.value(1).amountPaisa, 7000);
  screen->leftToggle()->click();
  screen->renderNow();
  EXPECT_EQ(names(screen->shownRows()), (QStringList{"Adeel", "Bilal", "Sana"}));
  EXPECT_EQ(screen->leftToggle()->text(), "Hide left");
  // A new record reaches the rows and the card without reopening.
  txn("e2", "received", 20000, QDateTime(QDate::currentDate(), QTime(0, 0)));
  // Money received back adds to the balance: -20000 + 20000 = 0, so no advance is left. The wait
  // is needed because the sums are recalculated in the background.
  ASSERT_TRUE(test::waitFor([&] { return screen->card()->options().stats.value(0).amountPaisa == 0; }));
  screen->searchField()->setText("sana");
  // Read without drawing first: the search narrows the rows as soon as the text changes. Letter
  // case does not matter.
  EXPECT_EQ(names(screen->shownRows()), (QStringList{"Sana"}));
  screen->searchField()->setText("nobody");
  screen->renderNow();
  EXPECT_TRUE(screen->message()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->message()->text(), "No results");
  // With nothing found, the message takes the place of the count line.
  EXPECT_FALSE(screen->countLabel()->isVisibleTo(screen.get()));
}

// The totals card, the search field and the count line scroll away with the rows: the
// page scrolls as one, the list itself never does, and the wheel over a row moves it.
TEST_F(EmployeesScreenTest, TheCardSearchAndCountScrollWithTheRows) {
  // The numbers are padded to two digits, so "Worker 03" further down matches one name only.
  for (int i = 0; i < 14; ++i) hire(QStringLiteral("Worker %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("w%1").arg(i));
  auto screen = open({390, 640});
  ASSERT_TRUE(waitSums(*screen));
  screen->renderNow();
  settle();
  auto* page = screen->findChild<QScrollArea*>(QStringLiteral("empListPage"));
  auto* list = screen->findChild<QListView*>(QStringLiteral("empList"));
  auto* top = screen->findChild<ScrollTopFab*>(QStringLiteral("empScrollTop"));
  ASSERT_TRUE(page && list && top);
  ASSERT_EQ(list->model()->rowCount(), 14);
  // Every row is laid out at once inside the page; the page holds the scrolling.
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
  QScrollBar* bar = page->verticalScrollBar();
  // The checks below need a page that can scroll far enough to carry the head out of sight, so a
  // page too short stops the test here.
  ASSERT_GT(bar->maximum(), 320);
  // Measures a widget's top from the top of the visible page. It turns negative once the widget
  // has moved above the edge.
  const auto topOf = [&](QWidget* w) { return w->mapTo(page->viewport(), QPoint(0, 0)).y(); };
  for (QWidget* w : std::initializer_list<QWidget*>{screen->card(), screen->searchField(), screen->countLabel()})
    EXPECT_TRUE(page->widget()->isAncestorOf(w));
  const int searchTop = topOf(screen->searchField());
  EXPECT_GE(searchTop, 0);
  EXPECT_FALSE(top->isShown());
  // A wheel turned over a row scrolls the page, the head going with it.
  const QPoint at(list->viewport()->width() / 2, 10);
  // An angle of -360 is three ordinary wheel notches of 120, turned downwards. The event goes to
  // the list's own viewport, the widget under the pointer, so the test covers its passing on to
  // the page.
  QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_GT(bar->value(), 0);
  // The search field has moved up by exactly the distance scrolled; a head fixed in place would
  // have stayed at searchTop.
  EXPECT_EQ(topOf(screen->searchField()), searchTop - bar->value());
  // At the foot, the head is out of sight and the last row is in it.
  bar->setValue(bar->maximum());
  // Top plus height is the label's lower edge. Below 0, the whole label is above the visible part.
  EXPECT_LT(topOf(screen->countLabel()) + screen->countLabel()->height(), 0);
  // Row 13 is the last of the fourteen. Its rectangle is in the list's coordinates and has to be
  // mapped to the page's viewport before it is compared with the height.
  const QRect last = list->visualRect(list->model()->index(13, 0));
  const int lastBottom = list->viewport()->mapTo(page->viewport(), last.bottomLeft()).y();
  EXPECT_LE(lastBottom, page->viewport()->height());
  EXPECT_TRUE(top->isShown());
  // Fewer rows (a search) make the page shorter at once.
  screen->searchField()->setText(QStringLiteral("Worker 03"));
  screen->renderNow();
  settle();
  EXPECT_EQ(list->model()->rowCount(), 1);
  // One row and the head fit in the window, so the scroll range falls back to nothing. A height
  // kept from the fourteen rows would leave blank space to scroll through.
  EXPECT_EQ(bar->maximum(), 0);
}

// "Paid this month" is of the month it is now: a page left open over a month's end
// sums the new month at its next drawing.
TEST_F(EmployeesScreenTest, PaidThisMonthFollowsTheMonthWhileOpen) {
  // The test's clock stands at noon on 20 March 2025, so the result does not depend on the day the
  // test is run. It must be set before the screen opens and asks for the month.
  ScopedVirtualTime clock(QDateTime(QDate(2025, 3, 20), QTime(12, 0)).toMSecsSinceEpoch());
  hire("Bilal", "e1");
  txn("e1", "salary_paid", 7000, QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
  txn("e1", "salary_paid", 3000, QDateTime(QDate(2025, 4, 2), QTime(0, 0)));
  auto screen = open();
  ASSERT_TRUE(waitSums(*screen));
  screen->renderNow();
  // The payment of 2 April is already in the table but belongs to another month, so only the 7000
  // counts.
  EXPECT_EQ(screen->card()->options().stats.value(1).amountPaisa, 7000);
  // Over midnight into April with nothing else happening on the page.
  clock.advance(QDateTime(QDate(2025, 4, 1), QTime(0, 5)).toMSecsSinceEpoch() - clock.nowMs());
  // At five past midnight on 1 April the month is April. The 7000 drops out and the 3000 comes in,
  // though its date is still a day ahead: the whole month is summed, not just the days gone by.
  ASSERT_TRUE(test::waitFor([&] { return screen->card()->options().stats.value(1).amountPaisa == 3000; }));
}

// A currency changed while the list is open shows on the card at once.
TEST_F(EmployeesScreenTest, TheCurrencyIsWatched) {
  staff();
  auto screen = open();
  ASSERT_TRUE(waitSums(*screen));
  screen->renderNow();
  // The card shows PKR before the row for this business is written.
  EXPECT_EQ(screen->card()->options().currency, "PKR");
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'INR', 0, 0)"));
  // The row was written by plain SQL, so the table is announced by hand to make its watchers read
  // it again.
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return screen->card()->options().currency == u"INR"; }));
}

TEST_F(EmployeesScreenTest, RightsDecideWhatShows) {
  staff();
  // These rights are taken away before the screen opens; view_employees goes later, while it is
  // open, so both ways are covered.
  deny({"view_employee_money", "manage_employees"});
  auto screen = open();
  screen->renderNow();
  EXPECT_FALSE(screen->card()->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->addButton()->isVisibleTo(screen.get()));
  EXPECT_TRUE(screen->attendanceButton()->isVisibleTo(screen.get()));
  // Losing sight of the money does not hide the people: the two working employees are still
  // listed.
  EXPECT_EQ(screen->shownRows().size(), 2);
  deny({"view_employees"});
  screen->renderNow();
  // Without the right to see employees, the list gives way to a sentence that says why.
  EXPECT_FALSE(screen->list()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->findChild<QLabel*>("empDenied")->text(), "You do not have permission to see employees.");
}

// The papers button follows its own right while the screen is open.
TEST_F(EmployeesScreenTest, ThePapersRightIsWatched) {
  hire(QStringLiteral("Bilal"), QStringLiteral("e1"));
  auto screen = open();
  screen->renderNow();
  settle();
  auto* papers = screen->findChild<QWidget*>(QStringLiteral("empPapers"));
  // Visibility is asked relative to the screen, so it tells whether the button itself was hidden.
  // The button must be in view first, or the wait below would pass without proving anything.
  ASSERT_TRUE(papers && papers->isVisibleTo(screen.get()));
  deny({"employee_papers"});
  EXPECT_TRUE(test::waitFor([&] { return !papers->isVisibleTo(screen.get()); }));
}

TEST_F(EmployeesScreenTest, StaffWithoutTheOtherEmployeesRightSeeOnlyThemselves) {
  staff();
  // Ties Sana's row to the user u1, which is how the screen knows which employee is the one
  // looking.
  db->connection().run(QStringLiteral("UPDATE employees SET user_id = 'u1' WHERE id = 'e2'"));
  deny({"view_other_employees"});
  auto screen = open();
  ASSERT_TRUE(waitSums(*screen));
  screen->renderNow();
  EXPECT_EQ(names(screen->shownRows()), (QStringList{"Sana"}));
  // The card is narrowed along with the list. The 50000 owed to Bilal is gone and the advance is
  // Sana's own, so the totals do not give away what others are owed.
  EXPECT_EQ(screen->card()->options().amountPaisa, 0);
  EXPECT_EQ(screen->card()->options().stats.value(0).amountPaisa, 20000);
}

TEST_F(EmployeesScreenTest, EmptyBookAndProfilesForTeamMembers) {
  // Two team members with no employee row yet. Whether opening the screen makes rows for them
  // depends on the right to manage employees.
  db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES "
      "('m1', 'biz', 'u7', 'employee', 1, 1), ('m2', 'biz', 'u8', 'employee', 2, 2)"));
  {
    // The denial lives in the fixture and outlasts this block, so it has to be lifted explicitly
    // before the second half.
    deny({"manage_employees"});
    auto screen = open();
    screen->renderNow();
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 0);  // only a manager makes them
    EXPECT_TRUE(screen->message()->text().contains("No employees yet"));
    EXPECT_FALSE(screen->countLabel()->isVisibleTo(screen.get()));
    // A badge stands over the empty book's message.
    auto* badge = screen->findChild<QWidget*>(QStringLiteral("empMessageIcon"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("icon").toString(), "round/badge");
    // The badge and the message must come and go together.
    EXPECT_EQ(badge->isVisibleTo(screen.get()), screen->message()->isVisibleTo(screen.get()));
    EXPECT_TRUE(badge->isVisibleTo(screen.get()));
    // Blanks typed in the search are a search: it found nothing.
    screen->searchField()->setText("   ");
    screen->renderNow();
    EXPECT_EQ(screen->message()->text(), "No results");
    screen->searchField()->clear();
    screen->renderNow();
    EXPECT_TRUE(screen->message()->text().contains("No employees yet"));
    // The floating buttons carry their icons: the attendance mark and the plus.
    auto* attendance = screen->findChild<WalletSaveButton*>(QStringLiteral("empAttendanceButton"));
    ASSERT_TRUE(attendance);
    EXPECT_EQ(attendance->iconName(), "outlined/event_available");
  }
  // Emptying the set does not by itself change an answer already given, so the key is invalidated
  // before a new screen is opened.
  denied_->clear();
  container->invalidate(hasPermProvider(QStringLiteral("manage_employees")));
  auto screen = open();
  // The profiles are made after the screen opens and reach the list later, hence the wait.
  ASSERT_TRUE(test::waitFor([&] { return screen->shownRows().size() == 2; }));
  // One row for each member and no more, counted in the table itself.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE user_id IN ('u7', 'u8')"), 2);
}

// The floating buttons share a narrow window: each label is made smaller to fit its
// share, in every language, rather than cut; a wide window keeps the full size.
TEST_F(EmployeesScreenTest, TheFloatingLabelsShrinkToFitRatherThanBeCut) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    // Switches the language for this pass of the loop. The strings are read after it, so they are
    // in the new language.
    Language scope(*container, lang);
    const Strings& s = *container->read(stringsProvider);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      auto screen = open(size);
      auto* add = screen->findChild<WalletSaveButton*>(QStringLiteral("empAddButton"));
      auto* attendance = screen->findChild<WalletSaveButton*>(QStringLiteral("empAttendanceButton"));
      ASSERT_TRUE(add && attendance);
      // The label keeps its full text in both windows; fitting a narrow one changes the letter
      // size and never the words.
      EXPECT_EQ(add->label(), keyedText(s, "empAdd", "Add employee")) << appLanguageName(lang).toStdString();
      EXPECT_EQ(attendance->label(), keyedText(s, "empAttendance", "Attendance"));
      if (size.width() > 1000) {
        // At 1280 wide there is room for both buttons, so the add button's letters must have the
        // style's full size. The narrow window has no fixed size to compare with, since it depends
        // on the length of the words.
        EXPECT_EQ(add->labelPx(), walletControlsStyle().saveSize);
      }
    }
  }
}

TEST_F(EmployeesScreenTest, Looks) {
  staff();
  // Gives Bilal a login and a designation, so the pictures include a row with both beside rows
  // without them.
  db->connection().run(QStringLiteral("UPDATE employees SET user_id = 'u5', designation = 'Head cashier' WHERE id = 'e1'"));
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size);
    ASSERT_TRUE(waitSums(*screen));
    // Adeel has left and would be missing from the pictures under the default filter.
    screen->setFilter(screen->filter().copyWith({.who = EmployeeWho::all}));
    screen->renderNow();
    test::savePng(screen.get(), QStringLiteral("employees") + suffix);
  });
  auto screen = open({390, 844});
  screen->openFilter();
  settle();
  QWidget* page = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // The filter page is looked for among all widgets by name, because it need not be a child of
    // the employees screen. Visibility is checked so that a hidden page is not taken for the open
    // one.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "employeeFilterPage" && w->isVisible()) page = w;
    return page != nullptr;
  }));
  // Saves the whole window the page stands in, so the picture shows it as the user sees it.
  test::savePng(page->window(), QStringLiteral("employees_filter"));
}

}  // namespace
}  // namespace qirvane
