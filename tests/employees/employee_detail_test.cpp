// One employee's page: the balance words and the sheet that explains them, the record
// cards' lines, the details rows and pay-day words, the menu by rights, the tab steps,
// and the page itself: access, the login card, leaving and coming back, corrections,
// deleting a line and the employee, pointing at a record, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVariantAnimation>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_field.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/tab_slide.h"
#include "features/employees/employee_detail_cards.h"
#include "features/employees/employee_detail_logic.h"
#include "features/employees/employee_detail_screen.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "core/pdf/pdf_present.h"
#include "core/util/clock.h"
#include "features/common/people/employee_doors.h"
#include "features/common/people/employee_providers.h"
#include "support/clock_from.h"
#include "support/event_wait.h"
#include "support/fake_backend_client.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeTxn;

// Builds a record without touching a database. The same midnight, 3 May 2025, goes into each date
// that is set, so texts made from it can be compared word for word. The id is "t" unless given,
// which is fine where records are just summed and need not be told apart.
EmployeeTxn rec(const QString& kind, qint64 paisa, const QString& note = {}, bool autoPosted = false, bool expense = false,
                const QString& id = QStringLiteral("t")) {
  const QDateTime day(QDate(2025, 5, 3), QTime(0, 0));
  // A null note becomes no note, while a note of blanks is passed on as it is. That lets a test
  // tell "no note" from "a note with nothing to read in it"; testing for empty here would change
  // which case reaches the code.
  return EmployeeTxn(id, day, std::nullopt, day, std::nullopt, std::nullopt, std::nullopt, "biz", "e", kind, paisa, day, std::nullopt,
                     expense ? std::optional<QString>("x") : std::nullopt, std::nullopt, std::nullopt, autoPosted, std::nullopt,
                     note.isNull() ? std::nullopt : std::optional<QString>(note));
}

// For the functions that turn an employee or a list of records into words and rows. No page is
// opened and no row is written: the container serves just to fetch the strings.
class EmployeeDetailRules : public test::WalletFixture {
 protected:
  const Strings& en() { return *container->read(stringsProvider); }
  // The salary kind, pay day and extra fields vary; the rest is fixed. He has status "left" but no
  // stored leaving day, an address padded with blanks and one text of two blanks, so the details
  // rows must trim, skip what is blank and cope with the missing day. The later expectations lean
  // on these values.
  Employee emp(const QString& kind, std::optional<qint64> payDay, const QString& extra = "[]") {
    const QDateTime at(QDate(2025, 1, 2), QTime(10, 0));
    return Employee("e", at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, "Bilal", QString("0300 1234567"),
                    std::nullopt, std::nullopt, QString("35202-1"), QString("  Main bazaar  "), std::nullopt, std::nullopt, QString("  "),
                    kind, 2500000, payDay, true, true, true, 2, 5000, 480, 15000, std::nullopt, std::nullopt, true, "left", std::nullopt,
                    extra, 0);
  }
};

// The sign carries the meaning: above zero we owe him, below zero he holds our money, and zero has
// a title but no side word. The title tells the direction, so the page can show the amount itself
// without a minus.
TEST_F(EmployeeDetailRules, BalanceWordsAndTheSheetRows) {
  EXPECT_EQ(employeeBalanceTitle(en(), 0), "Settled");
  EXPECT_EQ(employeeBalanceWord(en(), 0), "");
  EXPECT_EQ(employeeBalanceTitle(en(), -1500), "He is carrying our money");
  EXPECT_EQ(employeeBalanceWord(en(), -1500), "Advance");
  EXPECT_EQ(employeeBalanceTitle(en(), 1500), "We have to pay him");
  EXPECT_EQ(employeeBalanceWord(en(), 1500), "To pay");

  // Only an old balance of -50: both figures 0, a correction row with "-".
  const EmployeeFigures opening = employeeFigures({rec("opening", -5000)});
  // An opening record counts as neither earned nor got, so it reaches the balance through the
  // opening and adjust total. That is why a third row appears: +0 earned, -0 got and -50
  // correction, as 5000 paisa are 50 rupees.
  EXPECT_EQ(opening.totals.balancePaisa, -5000);
  auto rows = employeeMathRows(en(), opening, "PKR");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].amount.startsWith("+  ")) << rows[0].amount.toStdString();
  EXPECT_TRUE(rows[1].amount.startsWith("-  "));
  EXPECT_TRUE(rows[2].amount.startsWith("-  "));
  EXPECT_TRUE(rows[2].amount.endsWith("50")) << rows[2].amount.toStdString();
  EXPECT_EQ(rows[2].label, "Correction");

  // Fines beyond dues and money back beyond what he got turn the signs; no correction row.
  const EmployeeFigures turned = employeeFigures({rec("salary_due", 1000), rec("fine", 3000), rec("advance", 500), rec("received", 2000)});
  // Earned is dues less fines, 1000 - 3000 = -2000. Got is what he was given less what came back,
  // 500 - 2000 = -1500. The balance is then 0 + (-2000) - (-1500) = -500, so he still holds 500
  // paisa of ours.
  EXPECT_EQ(turned.earnedPaisa, -2000);
  EXPECT_EQ(turned.gotPaisa, -1500);
  EXPECT_EQ(turned.totals.balancePaisa, turned.totals.openingAdjustPaisa + turned.earnedPaisa - turned.gotPaisa);
  rows = employeeMathRows(en(), turned, "PKR");
  ASSERT_EQ(rows.size(), 2);
  // Got is subtracted in the sum, so its usual sign is minus and a negative figure turns it to
  // plus. Here the rows read -20 and +15, which gives the -5 rupees of the balance.
  EXPECT_TRUE(rows[0].amount.startsWith("-  "));
  EXPECT_TRUE(rows[1].amount.startsWith("+  "));
}

// The line under a record joins its parts with a middle dot: day, note, the mark for an automatic
// posting, then the expense mark. A part that does not apply leaves no dot behind, and a note of
// blanks counts as no note.
TEST_F(EmployeeDetailRules, RecordLinesAndPayDayWords) {
  EXPECT_EQ(employeeTxnSubLine(en(), rec("salary_due", 1, "May", true, true)),
            QStringLiteral("03/05/2025 \u00B7 May \u00B7 Written by the app \u00B7 Expense"));
  EXPECT_EQ(employeeTxnSubLine(en(), rec("advance", 1, "   ")), "03/05/2025");

  // Weekly pay days wrap round the week: 0 and 7 both mean Sunday, and -1 is one step back from
  // it, Saturday. A daily salary ignores its pay day, and a monthly one without a pay day falls
  // back to the plain wording.
  const struct {
    const char* kind;
    std::optional<qint64> payDay;
    const char* word;
  } cases[] = {
      {"weekly", 0, "Every Sunday"},   {"weekly", 7, "Every Sunday"}, {"weekly", -1, "Every Saturday"},
      {"daily", 5, "Every day"},       {"monthly", {}, "Every month"}, {"monthly", 5, "Every month on day 5"},
      {"hourly", {}, "Every hour"},
  };
  for (const auto& c : cases) EXPECT_EQ(employeePayDayWord(en(), emp(c.kind, c.payDay)), c.word) << c.kind;
}

// The extra fields split by type. A text field becomes a row even when its value is empty, while
// photo fields go to a list of their own, where one without a stored key keeps its place. Dropping
// empty fields would hide what the shop still has to fill in.
TEST_F(EmployeeDetailRules, DetailsRowsFollowRightsAndData) {
  const QString extra = R"([{"label":"Shirt size","type":"text","value":""},{"label":"Card","type":"photo","value":""},)"
                        R"({"label":"Face","type":"photo","value":"k/1.jpg"}])";
  // Rows are compared by key and in order, so a moved row fails as well as a missing one.
  const auto keys = [](const EmployeeDetails& d) {
    QStringList out;
    for (const auto& r : d.rows) out << r.key;
    return out;
  };
  const EmployeeDetails all = employeeDetails(en(), emp("monthly", 5, extra), "PKR", true, true);
  EXPECT_EQ(keys(all), (QStringList{"salary", "autoAdd", "attendance", "phone", "cnic", "address", "left", "field", "added"}));
  EXPECT_EQ(all.rows[2].value, "2 leaves free, then cut");
  EXPECT_EQ(all.rows[5].value, "Main bazaar");
  EXPECT_EQ(all.rows[6].value, "Left");  // left without a stored day
  EXPECT_EQ(all.rows[7].label, "Shirt size");
  EXPECT_EQ(all.rows[7].value, "");
  // The salary row wears the payments mark, the attendance row a calendar with a tick.
  EXPECT_EQ(all.rows[0].icon, "outlined/payments");
  EXPECT_EQ(all.rows[2].icon, "outlined/event_available");
  ASSERT_EQ(all.photos.size(), 2);
  EXPECT_TRUE(all.photos[0].key.isEmpty());
  EXPECT_EQ(all.photos[1].key, "k/1.jpg");
  // No money and no contact: those rows go; a malformed list of fields shows none.
  EXPECT_EQ(keys(employeeDetails(en(), emp("monthly", 5, "{oops"), "PKR", false, false)), (QStringList{"left", "added"}));
}

// He has already left, so the menu offers to bring him back where an active employee would get the
// row for leaving. With no rights at all the list is empty.
TEST_F(EmployeeDetailRules, MenuRowsAndTabSteps) {
  const Employee left = emp("monthly", {});
  EXPECT_TRUE(employeeMenuRows({}, left).isEmpty());
  EXPECT_EQ(employeeMenuRows({true, true, true, true, true}, left),
            (QList<EmployeeMenuRow>{EmployeeMenuRow::slip, EmployeeMenuRow::correct, EmployeeMenuRow::edit, EmployeeMenuRow::back,
                                    EmployeeMenuRow::remove}));
  EXPECT_EQ(employeeMenuRows({true, false, false, true, false}, left), (QList<EmployeeMenuRow>{EmployeeMenuRow::edit, EmployeeMenuRow::back}));

  // Tab 0 is the records, 1 the attendance and 2 the details. Without attendance a step onto 1 is
  // carried on in the direction of travel, so 0 to 1 lands on 2 and 2 to 1 lands on 0. A step past
  // either end stays where it was.
  const struct {
    int from, to;
    bool attendance;
    int lands;
  } steps[] = {{0, 1, false, 2}, {2, 1, false, 0}, {2, 3, false, 2}, {0, -1, false, 0},
               {0, 1, true, 1},  {1, 2, true, 2},  {2, 3, true, 2},  {1, 0, true, 0}};
  for (const auto& c : steps) EXPECT_EQ(employeeTabAfter(c.from, c.to, c.attendance), c.lands) << c.from << "->" << c.to;
}

// ---- the page ------------------------------------------------------------------------

QCoro::Task<> nothing() { co_return; }

// The day the page reads as today.
const QDate kToday(2026, 3, 18);

// For the page itself, on a real database with rights and doors replaced. Rights are granted
// unless a test denies them, and opening the money form or a record just leaves a line in a log,
// so no second screen has to be built or closed.
class EmployeeDetailTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    // The base class comes first because it makes the database that the new container is built
    // around.
    WalletFixture::SetUp();
    // The database pointer gets a deleter that does nothing, since the fixture still owns the
    // database and a second owner would free it twice. The rights and doors overrides hold shared
    // copies of their set and log, so they stay valid whether the fixture's members or the
    // container go first.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); }),
        employeeDoorsProvider.overrideWith([opened = opened_](Ref&) {
          auto d = std::make_shared<EmployeeDoors>();
          // A new record is logged as its kind alone, "fine", and an edit as kind and id,
          // "fine:e1-2". A test can thus see whether the form was opened empty or on an existing
          // record.
          d->money = [opened](QPointer<QWidget>, Employee, EmployeeTxnKind kind, std::optional<EmployeeTxn> existing) {
            opened->append(QStringLiteral("%1%2").arg(employeeTxnKindText(kind), existing ? ":" + existing->id() : QString()));
            return nothing();
          };
          d->record = [opened](QWidget*, Employee, QString id) { opened->append("record:" + id); };
          return d;
        })});
    // The helpers below write their rows under this same business id, so the page and the records
    // agree on whose khata is shown.
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  // May be called before a page opens or while one is showing. The keys add up during a test;
  // nothing grants one again.
  void deny(const QStringList& keys) {
    for (const QString& k : keys) {
      denied_->insert(k);
      // The provider keeps the answer it gave for a key, so adding to the set is not enough:
      // without this a page already open would go on using the old right.
      container->invalidate(hasPermProvider(k));
    }
  }
  // Creates him through the repo, as the user u1. The salary of 2'500'000 paisa is 25,000 rupees.
  // Attendance is not switched on, so his page has no attendance tab. Pass a user id to give him a
  // login; "u1" makes the page his own.
  void hire(const QString& id, const QString& name, std::optional<QString> user = std::nullopt) {
    NewEmployee e;
    e.name = name;
    e.id = id;
    e.phone = QStringLiteral("03001234567");
    e.salaryPaisa = 2'500'000;
    e.designation = QStringLiteral("Cashier");
    e.userId = user;
    e.queueApproval = false;
    container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  }
  // Bilal (e1) with the login u7 and its member row m7.
  void hireWithLogin() {
    hire("e1", "Bilal", QString("u7"));
    // The employee row and this member row name the same user. Leaving the job with a login has to
    // change both, so the tests look at both.
    db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, is_active, created_at, updated_at) "
                                        "VALUES ('m7', 'biz', 'u7', 'employee', 1, 1, 1)"));
  }
  // The employee must have been hired already. Ids run on through the whole test, "e1-1", "e1-2"
  // and so on, so two employees never share one. The day is counted back from the test clock and
  // set to midnight; since the page lists newest first, daysAgo also decides a record's place in
  // the list.
  QString add(const QString& id, EmployeeTxnKind kind, qint64 paisa, int daysAgo = 0) {
    AddTxnArgs a;
    a.queueApproval = false;
    a.id = QStringLiteral("%1-%2").arg(id).arg(++n_);
    return *container->read(employeeRepoProvider).addTxn("u1", paisa, "biz", *container->read(employeeRepoProvider).getEmployee(id), kind,
                                                          QDateTime(Clock::current().now().date().addDays(-daysAgo), QTime(0, 0)), a);
  }
  // Returns a page that is shown and drawn once. Records can arrive after that, so tests that need
  // them wait for shownRecords() and then draw again. The caller owns the page and must keep it
  // alive while a coroutine started on it is running.
  std::unique_ptr<EmployeeDetailScreen> open(const QString& id, std::optional<QString> txn = std::nullopt, QSize size = {390, 844}) {
    auto s = std::make_unique<EmployeeDetailScreen>(*container, id, txn);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  static QStringList menuKeys() {
    QStringList out;
    // A row without a key is named by its label, which is why the line menu reads as "Edit this
    // line" next to "empLineDelete".
    for (ActionSheetRow* r : visibleRows()) out << (r->action().key.isEmpty() ? r->action().label : r->action().key);
    return out;
  }
  // The rows of the open sheet, top to bottom.
  static QList<ActionSheetRow*> visibleRows() {
    QList<ActionSheetRow*> out;
    // The search runs over the whole application because a sheet is not a child the page hands
    // out. Hidden rows are left out: a closed sheet may still exist until its deletion is carried
    // out.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* r = qobject_cast<ActionSheetRow*>(w); r && r->isVisible()) out << r;
    // allWidgets() promises no order, so the rows are sorted by their height on the screen.
    // Without this the comparisons of whole menus would pass or fail by chance.
    std::sort(out.begin(), out.end(), [](ActionSheetRow* a, ActionSheetRow* b) {
      return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return out;
  }
  // Takes a key or a label, as menuKeys() gives them. False means no such row is showing, so
  // callers assert on it rather than go on to wait for a dialog that never opens.
  static bool choose(const QString& key) {
    for (ActionSheetRow* r : visibleRows())
      if (r->action().key == key || r->action().label == key) {
        // The function returns straight after this choice and does not go on with the loop:
        // choosing can close the sheet, and settling can delete the rows the list still points to.
        r->choose();
        settle();
        return true;
      }
    return false;
  }
  // Set when the fixture is made, before SetUp and any page, so records and page agree on what
  // today is. Noon stays clear of the change of day on both sides.
  test::ClockFrom clock{QDateTime(kToday, QTime(12, 0))};
  // The keys refused in this test; empty means each right asked for is granted.
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
  // The doors opened so far, in the order they were opened.
  std::shared_ptr<QStringList> opened_ = std::make_shared<QStringList>();
  int n_ = 0;
};

// He earned 5000 and got 6500, so the balance is -1500. The card shows 1500 and leaves the
// direction to the title and the side word; the two figures beside it stay as they are.
TEST_F(EmployeeDetailTest, BalanceCardButtonsAndRecords) {
  hire("e1", "Bilal");
  add("e1", EmployeeTxnKind::salaryDue, 5000, 2);
  add("e1", EmployeeTxnKind::advance, 6500, 1);
  auto page = open("e1");
  ASSERT_TRUE(test::waitFor([&] { return page->shownRecords().size() == 2; }));
  page->renderNow();
  const auto& o = page->balanceCard()->options();
  EXPECT_EQ(o.title, "He is carrying our money");
  EXPECT_EQ(o.amountPaisa, 1500);
  EXPECT_EQ(o.sideText, "Advance");
  EXPECT_EQ(o.stats.value(0).amountPaisa, 5000);
  EXPECT_EQ(o.stats.value(1).amountPaisa, 6500);
  EXPECT_EQ(page->shownRecords().first().kind(), "advance");  // newest first
  // The buttons open the money form for their kinds; a tap opens the record.
  page->buttons()->findChild<QPushButton*>("empBtnGave")->click();
  page->buttons()->findChild<QPushButton*>("empBtnFine")->click();
  settle();
  page->tapLine(0);
  // No id follows the two kinds, so the buttons opened empty forms. The record is the first of the
  // list, the advance, which is the later of the two.
  EXPECT_EQ(*opened_, (QStringList{"salary_paid", "fine", "record:" + page->shownRecords().first().id()}));
  // The line menu: edit opens the form on that record, delete asks and takes it away.
  page->openLineMenu(0);
  settle();
  EXPECT_EQ(menuKeys(), (QStringList{"Edit this line", "empLineDelete"}));
  ASSERT_TRUE(choose("empLineDelete"));
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this line?");
  ASSERT_TRUE(answer(true));
  // The line taken away is the advance, so 5000 earned is left against nothing got and the balance
  // turns from -1500 to +5000.
  ASSERT_TRUE(test::waitFor([&] { return page->shownRecords().size() == 1; }));
  page->renderNow();
  EXPECT_EQ(page->balanceCard()->options().title, "We have to pay him");
  EXPECT_EQ(page->balanceCard()->options().sideText, "To pay");
}

// A currency changed while the page is open shows on its amounts at once.
TEST_F(EmployeeDetailTest, TheCurrencyIsFollowedWhileOpen) {
  hire("e1", "Bilal");
  add("e1", EmployeeTxnKind::advance, 6500);
  auto page = open("e1");
  ASSERT_TRUE(test::waitFor([&] { return page->shownRecords().size() == 1; }));
  page->renderNow();
  EXPECT_EQ(page->balanceCard()->options().currency, "PKR");
  // The row is written with plain SQL, past the repos.
  db->connection().run(QStringLiteral("INSERT OR REPLACE INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'INR', 0, 0)"));
  // The announcement is what tells the open page that the table changed. The wait after it calls
  // no renderNow(), so the page has to redraw by itself.
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return page->balanceCard()->options().currency == u"INR"; }));
}

// Two pages stay open side by side: Bilal's, seen by someone else, and Sana's, whose login is the
// user looking. The same denied rights must close the first and leave the second readable.
TEST_F(EmployeeDetailTest, RightsDecideWhatShows) {
  hire("e1", "Bilal");
  hire("e2", "Sana", QString("u1"));
  add("e1", EmployeeTxnKind::salaryDue, 5000);
  deny({"view_employee_money", "view_employee_contact"});
  auto page = open("e1");
  // isVisibleTo() asks whether the widget is hidden inside the page, so the answer does not hang
  // on the window itself being shown.
  EXPECT_FALSE(page->balanceCard()->isVisibleTo(page.get()));
  EXPECT_FALSE(page->moneyHelpChip()->isVisibleTo(page.get()));
  EXPECT_TRUE(page->loginCard()->isVisibleTo(page.get()));
  // Paying and seeing the money are separate rights: with the figures hidden the buttons stay
  // until "pay_employee" is denied further down.
  EXPECT_TRUE(page->buttons()->isVisibleTo(page.get()));
  EXPECT_EQ(page->listText()->text(), "His salary and khata are hidden for you.");
  EXPECT_FALSE(page->heroCard()->findChild<QLabel*>("empHeroPhone")->isVisibleTo(page.get()));
  // His own page shows his contact even without the right.
  auto own = open("e2");
  EXPECT_TRUE(own->heroCard()->findChild<QLabel*>("empHeroPhone")->isVisibleTo(own.get()));
  deny({"pay_employee", "view_other_employees"});
  // Both pages were opened before these rights went, so this also checks that an open page follows
  // the change and does not keep what it had at the start.
  page->renderNow();
  EXPECT_FALSE(page->buttons()->isVisibleTo(page.get()));
  EXPECT_EQ(page->message()->text(), "You do not have permission to see employees.");
  own->renderNow();
  EXPECT_FALSE(own->message()->isVisibleTo(own.get()));
  // An id with no row, or a trashed one.
  auto none = open("nobody");
  // Each try draws the page again, because the answer that no such row exists can come after the
  // first drawing.
  ASSERT_TRUE(test::waitFor([&] { none->renderNow(); return none->message()->text() == "Deleted"; }));
}

// Attendance is off for him, so tab 1 is missing and a swipe goes straight between 0 and 2. A
// negative swipe moves on and a positive one moves back; at either end the tab stays.
TEST_F(EmployeeDetailTest, TabsStepAndSkipTheMissingAttendance) {
  hire("e1", "Bilal");
  auto page = open("e1");
  EXPECT_EQ(page->tabsShown(), (QList<int>{0, 2}));
  page->swipe(-300);
  EXPECT_EQ(page->selectedTab(), 2);
  page->renderNow();
  EXPECT_TRUE(page->details()->isVisibleTo(page.get()));
  EXPECT_NE(page->details()->findChild<QWidget*>("empDetail-salary"), nullptr);
  EXPECT_NE(page->details()->findChild<QPushButton*>("empDetailsEdit"), nullptr);
  page->swipe(-300);
  EXPECT_EQ(page->selectedTab(), 2);
  // 200 is too little to change the tab, while the 400 after it is enough. Without a lower limit a
  // slightly slanted scroll of the list would switch tabs.
  page->swipe(200);
  EXPECT_EQ(page->selectedTab(), 2);
  page->swipe(400);
  EXPECT_EQ(page->selectedTab(), 0);
  page->swipe(400);
  EXPECT_EQ(page->selectedTab(), 0);
}

TEST_F(EmployeeDetailTest, PointsAtTheLinkedRecordOnce) {
  hire("e1", "Bilal");
  QStringList ids;
  // Each record is a day older than the one before, so the last id is the oldest and sits at the
  // bottom. Twelve cards do not fit in a page 600 high, so pointing at that one must scroll; with
  // the first id the bar could rightly stay at 0.
  for (int i = 0; i < 12; ++i) ids << add("e1", EmployeeTxnKind::salaryDue, 100 + i, i);
  auto page = open("e1", ids.last(), {390, 600});
  ASSERT_TRUE(test::waitFor([&] { return page->focusedId() == ids.last(); }));
  auto* scroll = page->findChild<QScrollArea*>("empScroll");
  ASSERT_TRUE(test::waitFor([&] { return scroll->verticalScrollBar()->value() > 0; }));
  // An id that matches no record must leave the page pointing at nothing, not at some other card.
  auto other = open("e1", QString("not-a-record"));
  settle();
  EXPECT_TRUE(other->focusedId().isEmpty());
}

TEST_F(EmployeeDetailTest, ThePointedCardPulsesWhenShownAnewAndTheTabsSlide) {
  hire("e1", "Bilal");
  QStringList ids;
  for (int i = 0; i < 3; ++i) ids << add("e1", EmployeeTxnKind::salaryDue, 100 + i, i);
  auto page = open("e1", ids[1]);
  ASSERT_TRUE(test::waitFor([&] { return page->focusPulse() != nullptr; }));
  HighlightPulse* pulse = page->focusPulse();
  EXPECT_TRUE(pulse->isActive());
  EXPECT_TRUE(pulse->isDone()) << "it has played once";
  // A row is a card with a gap of 8 under it, and the delegate's height covers both.
  EXPECT_EQ(pulse->height(), EmployeeTxnDelegate::kRowHeight - 8) << "over the card, not the gap under it";
  // The remainder is 0 just when the pulse starts at the top edge of a row, whichever row the card
  // is in.
  EXPECT_EQ(pulse->y() % EmployeeTxnDelegate::kRowHeight, 0);
  auto* anim = pulse->findChild<QVariantAnimation*>();
  ASSERT_TRUE(anim);
  // Listening starts after the first play, so the count begins at 0 and tells of replays alone.
  QSignalSpy plays(anim, &QVariantAnimation::finished);
  // An ordinary rebuild and a new record do not replay it.
  page->renderNow();
  // The new record is dated today and the pointed one yesterday, so the list is rebuilt with
  // another card above it. The pulse must not take that for a card shown anew.
  add("e1", EmployeeTxnKind::salaryDue, 500, 0);
  settle();
  page->renderNow();
  EXPECT_EQ(plays.count(), 0);
  // Away to the details and back: each change slides its way, and the card plays again.
  struct Step {
    int tab;
    bool fromRight;
    bool pulsing;
  };
  // Going to a higher tab slides in from the right and back to a lower one from the left. The
  // pulse rests while the details are showing and starts again with the records.
  for (const Step& step : {Step{2, true, false}, Step{0, false, true}}) {
    page->selectTab(step.tab);
    auto* slide = page->findChild<TabSlide*>();
    ASSERT_TRUE(slide) << step.tab;
    EXPECT_EQ(slide->fromRight(), step.fromRight) << step.tab;
    page->renderNow();
    EXPECT_EQ(pulse->isActive(), step.pulsing) << step.tab;
  }
  // One finish for the whole trip: coming back plays the pulse once, and going away adds none.
  EXPECT_EQ(plays.count(), 1);
}

// The "Correct balance" sheet on screen, if one shows.
CorrectBalanceSheet* shownCorrectionSheet() {
  // Visibility is checked because a sheet that was closed earlier may not be deleted yet, and
  // finding that one would send the test's typing to the wrong sheet.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* c = qobject_cast<CorrectBalanceSheet*>(w); c && c->isVisible()) return c;
  return nullptr;
}

TEST_F(EmployeeDetailTest, CorrectionWritesTheDifferenceAsOneAdjustRecord) {
  hire("e1", "Bilal");
  add("e1", EmployeeTxnKind::salaryDue, 5000);
  auto page = open("e1");
  // The coroutine does not end until the sheet is answered. It is started on its own so that the
  // test can go on and be the one who answers.
  spawn(EmployeeDetailScreen::correctBalance(page.get()), page.get(), "t");
  // The sheet is deleted when it is done with; the guarded pointer then turns null instead of
  // dangling.
  QPointer<CorrectBalanceSheet> sheet;
  ASSERT_TRUE(test::waitFor([&] { return (sheet = shownCorrectionSheet()) != nullptr; }));
  sheet->amountField()->setText("20");
  // The figure is typed without a sign and the direction is held apart from it. Flipping just when
  // it is positive gives "he owes us" whichever way the sheet opened.
  if (sheet->positive()) sheet->flipDirection();
  sheet->save();
  ASSERT_TRUE(test::waitFor([&] { return count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'adjust'") == 1; }));
  // The sheet takes the balance as it should be, not the change. It stood at +5000 and 20 rupees
  // on his side is -2000, so the record holds -2000 - 5000 = -7000.
  EXPECT_EQ(count("SELECT amount_paisa FROM employee_txns WHERE kind = 'adjust'"), -7000);
  // Correcting a khata moves no money, so no wallet may get a line from it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->balanceCard()->options().title == "He is carrying our money"; }));
  EXPECT_EQ(page->balanceCard()->options().amountPaisa, 2000);
}

// A correction the database refuses keeps the sheet with the figure typed; Save again writes it.
TEST_F(EmployeeDetailTest, ARefusedCorrectionKeepsTheSheetWithTheFigure) {
  hire("e1", "Bilal");
  add("e1", EmployeeTxnKind::salaryDue, 5000);
  auto page = open("e1");
  // The trigger comes after add(), as it refuses any insert into this table and would stop the
  // salary line too.
  db->connection().run(QStringLiteral(
      "CREATE TRIGGER refuse_fix BEFORE INSERT ON employee_txns BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  spawn(EmployeeDetailScreen::correctBalance(page.get()), page.get(), "t");
  QPointer<CorrectBalanceSheet> sheet;
  ASSERT_TRUE(test::waitFor([&] { return (sheet = shownCorrectionSheet()) != nullptr; }));
  sheet->amountField()->setText("20");
  if (sheet->positive()) sheet->flipDirection();
  sheet->save();
  settle();
  // The pointer is tested first, since a sheet that closed by mistake may already be deleted.
  ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet stays with what was typed";
  EXPECT_EQ(sheet->amountField()->text(), "20");
  EXPECT_FALSE(sheet->positive());
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'adjust'"), 0);
  db->connection().run(QStringLiteral("DROP TRIGGER refuse_fix"));
  // Nothing is typed again before this save, so the -7000 below can come just from the figure and
  // direction the sheet kept.
  sheet->save();
  ASSERT_TRUE(test::waitFor([&] { return count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'adjust'") == 1; }));
  EXPECT_EQ(count("SELECT amount_paisa FROM employee_txns WHERE kind = 'adjust'"), -7000);
  ASSERT_TRUE(test::waitFor([&] { return !sheet || !sheet->isVisible(); }));
}

// The program's backend while it lives: its employee-auth answers nothing and keeps each call.
struct LoginBackend {
  // Registers itself as the backend of the whole program, so one may live at a time. The function
  // holds a pointer to this object, so it must not be copied or moved.
  LoginBackend() {
    client.setFunction(QStringLiteral("employee-auth"), [this](const Payload& body) {
      calls << body;
      // An empty answer carries no "error" and so counts as success.
      return Payload();
    });
    setBackendClient(&client);
  }
  // Runs before the members are destroyed, so the program lets go of the client while it still
  // exists.
  ~LoginBackend() { setBackendClient(nullptr); }
  test::FakeBackendClient client;
  QList<Payload> calls;
};

// The message of the snack bar shown over the page ("" when none shows).
QString snackText(QWidget* page) {
  // The bar belongs to the window, not to the page, so it is looked up through the window.
  SnackBar* bar = SnackBarHost::of(page->window())->current();
  return bar ? bar->message() : QString();
}

TEST_F(EmployeeDetailTest, LeavingTakesTheLoginOnlyInTheOwnersView) {
  // Bilal has a login and Sana has none, which gives the dialog its different texts.
  hireWithLogin();
  hire("e2", "Sana");
  {
    // A staff user: the login stays and the dialog says so.
    container->read(appModeProvider).set(appmode::kEmployee);
    // This page lives in a block of its own and is gone before the mode changes, so the owner's
    // half starts with a page opened in the owner's view.
    auto page = open("e1");
    spawn(EmployeeDetailScreen::leftJob(page.get()), page.get(), "t");
    ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
    EXPECT_TRUE(dialogText("confirmMessage").contains("NOT removed"));
    EXPECT_EQ(dialogText("confirmTitle"), "Has Bilal left the job?");
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitFor([&] { return text("SELECT status FROM employees WHERE id = 'e1'") == "left"; }));
    // In the staff view just the status changes: the user id on his row and the live member row
    // both stay.
    EXPECT_EQ(text("SELECT user_id FROM employees WHERE id = 'e1'"), "u7");
    EXPECT_EQ(count("SELECT COUNT(*) FROM business_members WHERE id = 'm7' AND deleted_at IS NULL"), 1);
    page->renderNow();
    EXPECT_FALSE(page->loginCard()->tappable());
    // Back again.
    page->openMenu();
    settle();
    EXPECT_TRUE(menuKeys().contains("empMenuBack"));
    ASSERT_TRUE(choose("empMenuBack"));
    ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
    EXPECT_TRUE(dialogText("confirmMessage").startsWith("Bilal works here again."));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitFor([&] { return text("SELECT status FROM employees WHERE id = 'e1'") == "active"; }));
    // Coming back also clears the leaving day. A row that is active and still has one would say
    // two things at once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE id = 'e1' AND left_at IS NULL"), 1);
  }
  container->read(appModeProvider).set(appmode::kShopkeeper);
  // The owner: the backend ends the login first, then the rows here say so.
  LoginBackend backend;
  QList<Payload>& calls = backend.calls;
  auto page = open("e1");
  // With no connection the login cannot end now: nothing is written and nothing says he went.
  backend.client.failNext(QStringLiteral("503"));
  // The backend is asked before a row is written. That order is why a failed call can leave his
  // status and his member row exactly as they were, and why trying again later is possible.
  spawn(EmployeeDetailScreen::leftJob(page.get()), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  ASSERT_TRUE(answer(true));
  const auto shown = [&] { return snackText(page.get()); };
  ASSERT_TRUE(test::waitFor([&] { return !shown().isEmpty(); }));
  EXPECT_EQ(shown(), "No internet. Try again.");
  EXPECT_EQ(text("SELECT status FROM employees WHERE id = 'e1'"), "active");
  EXPECT_EQ(count("SELECT COUNT(*) FROM business_members WHERE id = 'm7' AND deleted_at IS NULL"), 1);
  SnackBarHost::of(page->window())->hideCurrent();
  spawn(EmployeeDetailScreen::leftJob(page.get()), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  EXPECT_TRUE(dialogText("confirmMessage").contains("REMOVED"));
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return text("SELECT status FROM employees WHERE id = 'e1'") == "left"; }));
  // One call although leaving was tried twice: the attempt that failed for want of a connection
  // never reached the function.
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].str("action"), "deactivate");
  EXPECT_EQ(calls[0].str("userId"), "u7");
  // The owner's way cuts both ends: his row loses the user id and the member row is put in the
  // trash.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE id = 'e1' AND user_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM business_members WHERE id = 'm7' AND deleted_at IS NULL"), 0);
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->loginCard()->line() == "No login \u2014 he only lives in this khata"; }));
  EXPECT_TRUE(page->loginCard()->tappable());
  // Without a login the dialog has only its first paragraph.
  auto sana = open("e2");
  spawn(EmployeeDetailScreen::leftJob(sana.get()), sana.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  // The part about the login is a paragraph of its own, so a text without a line break shows that
  // it was left out.
  EXPECT_FALSE(dialogText("confirmMessage").contains("\n"));
  // Answering no closes the dialog and lets the waiting coroutine go on while its page still
  // exists.
  ASSERT_TRUE(answer(false));
}

// The login ended at the backend but the rows here refused: the login is switched on again,
// both rows stay as they were and the refusal is shown, not "Done".
TEST_F(EmployeeDetailTest, ARefusedLeaveSwitchesHisLoginBackOn) {
  // Each case refuses one of the two tables a leave writes. Together they show that the writes
  // stand or fall as one, in whichever order they are made: a change already made to the other
  // table has to be undone.
  const struct {
    const char* name;
    const char* table;
  } cases[] = {{"his row refused", "employees"}, {"his member row refused", "business_members"}};
  // He is hired once for both cases, so the second works just because the first left his rows
  // untouched.
  hireWithLogin();
  LoginBackend backend;
  QList<Payload>& calls = backend.calls;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // A table name cannot be bound as a value in SQL, so it is put into the text; it comes from
    // the fixed list above.
    db->connection().run(QStringLiteral("CREATE TRIGGER refuse_leave BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                             .arg(QString::fromLatin1(c.table)));
    auto page = open("e1");
    spawn(EmployeeDetailScreen::leftJob(page.get()), page.get(), "t");
    ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
    ASSERT_TRUE(answer(true));
    const auto shown = [&] { return snackText(page.get()); };
    ASSERT_TRUE(test::waitFor([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), "Something went wrong");
    // The backend cannot be rolled back with the database, so the undo is a second call. The order
    // matters: "deactivate" first, then "reactivate" for the same user once the rows refused.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].str("action"), "deactivate");
    EXPECT_EQ(calls[1].str("action"), "reactivate");
    EXPECT_EQ(calls[1].str("userId"), "u7");
    EXPECT_EQ(text("SELECT status FROM employees WHERE id = 'e1'"), "active");
    EXPECT_EQ(text("SELECT user_id FROM employees WHERE id = 'e1'"), "u7");
    EXPECT_EQ(count("SELECT COUNT(*) FROM business_members WHERE id = 'm7' AND deleted_at IS NULL AND is_active = 1"), 1);
    SnackBarHost::of(page->window())->hideCurrent();
    // The next case creates a trigger of the same name, which would fail while this one exists.
    db->connection().run(QStringLiteral("DROP TRIGGER refuse_leave"));
  }
}

// The same refusal, and switching his login on again fails as well: the owner is told his
// login is still off instead of the refusal alone.
TEST_F(EmployeeDetailTest, ALoginNotSwitchedOnAgainIsSaid) {
  hire("e1", "Bilal", QString("u7"));
  db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, is_active, created_at, updated_at) "
                                      "VALUES ('m7', 'biz', 'u7', 'employee', 1, 1, 1)"));
  test::FakeBackendClient backend;
  QList<Payload> calls;
  backend.setFunction(QStringLiteral("employee-auth"), [&calls](const Payload& body) {
    calls << body;
    Payload p;
    // An answer with "error" counts as a failure although the call itself got through. Just the
    // undo gets it: "deactivate" is answered empty and succeeds, which brings the test to the
    // point where the login is off and the rows are unchanged.
    if (body.str("action") == "reactivate") p.set("error", "forbidden");
    return p;
  });
  setBackendClient(&backend);
  // Clears the program's backend even when an ASSERT leaves the test early. It is declared after
  // the backend and before the page, so on the way out the page goes first, then the pointer is
  // cleared, then the backend is destroyed.
  struct Unset {
    ~Unset() { setBackendClient(nullptr); }
  } unset;
  db->connection().run(QStringLiteral("CREATE TRIGGER refuse_leave BEFORE UPDATE ON employees BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  auto page = open("e1");
  spawn(EmployeeDetailScreen::leftJob(page.get()), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  ASSERT_TRUE(answer(true));
  const auto shown = [&] {
    SnackBar* bar = SnackBarHost::of(page->window())->current();
    return bar ? bar->message() : QString();
  };
  ASSERT_TRUE(test::waitFor([&] { return !shown().isEmpty(); }));
  EXPECT_EQ(shown(), "His login could not be switched on again: he cannot sign in. Turn it on with Reactivate.");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[1].str("action"), "reactivate");
  // His row still says active while his login is off. Nothing in the row shows that, which is why
  // the message has to name it.
  EXPECT_EQ(text("SELECT status FROM employees WHERE id = 'e1'"), "active");
}

TEST_F(EmployeeDetailTest, MenuByRightsAndDeleteClosesWithHisRecords) {
  hire("e1", "Bilal");
  add("e1", EmployeeTxnKind::advance, 500);
  auto page = open("e1");
  page->openMenu();
  settle();
  // No slip door is bound here, so no slip row.
  EXPECT_EQ(menuKeys(), (QStringList{"empMenuCorrect", "empMenuEdit", "empMenuLeft", "empMenuDelete"}));
  // Leaving is marked as dangerous, as it can end a login.
  for (ActionSheetRow* r : visibleRows())
    if (r->action().key == "empMenuLeft") {
      EXPECT_TRUE(r->action().danger);
    }
  ASSERT_TRUE(choose("empMenuDelete"));
  ASSERT_TRUE(test::waitFor([] { return dialogText("confirmTitle") == "Delete this employee?"; }));
  ASSERT_TRUE(answer(true));
  // Deleting marks the row and does not remove it, so it is counted by its deletion time. His
  // records must be marked along with him, or they would go on counting without an owner.
  ASSERT_TRUE(test::waitFor([&] { return count("SELECT COUNT(*) FROM employees WHERE deleted_at IS NOT NULL") == 1; }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE deleted_at IS NULL"), 0);
  // With these four rights gone no menu row is left, and opening the menu shows none. This comes
  // after the deletion, which needed the rights.
  deny({"view_employee_money", "pay_employee", "manage_employees", "employee_papers"});
  hire("e2", "Sana");
  auto other = open("e2");
  other->openMenu();
  settle();
  EXPECT_TRUE(menuKeys().isEmpty());
}

// The slip asks which days first: this month to start with; an open end takes his
// joining day and today; a closed sheet makes no slip.
TEST_F(EmployeeDetailTest, TheSlipAsksWhichDays) {
  // Built by hand because hire() sets no joining date, and the open start of "all" has to fall on
  // a known day.
  NewEmployee e;
  e.name = QStringLiteral("Bilal");
  e.id = QStringLiteral("e1");
  e.salaryPaisa = 2'500'000;
  e.joiningDate = QDateTime(QDate(2023, 4, 3), QTime(0, 0));
  e.queueApproval = false;
  container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  struct Slip {
    QDate from, to;
    bool picture;
  };
  auto made = std::make_shared<QList<Slip>>();
  // The door is put into the object the page reads its doors from, and before the menu is opened:
  // without a slip door the menu has no slip row to choose. It writes down the days it was given
  // and makes no document.
  container->read(employeeDoorsProvider).slip = [made](QPointer<QWidget>, Employee, QDate from, QDate to, QList<EmployeeTxn>,
                                                       bool picture) -> QCoro::Task<> {
    made->append({from, to, picture});
    co_return;
  };
  struct Case {
    QDate today;
    const char* how;  // "close", "apply" (as it opens), "all"
    // Empty means that no slip may be made at all.
    std::optional<Slip> slip;
  };
  // This month runs to its own last day: the 31st of March, the 29th of a leap February.
  const QDate leapDay(2028, 2, 29);
  // On 18 March "this month" runs on to the 31st, past today, while "all" stops at today. On 29
  // February 2028 today is also the last day of the month, so both end on the same day and differ
  // by their start alone.
  const QList<Case> cases{
      {kToday, "close", std::nullopt},
      {kToday, "apply", Slip{QDate(2026, 3, 1), QDate(2026, 3, 31), false}},
      {kToday, "all", Slip{QDate(2023, 4, 3), kToday, false}},
      {leapDay, "apply", Slip{QDate(2028, 2, 1), leapDay, false}},
      {leapDay, "all", Slip{QDate(2023, 4, 3), leapDay, false}},
  };
  // One page serves all the cases while the clock moves under it. Today therefore has to be read
  // when the slip is asked for; a date kept from the opening would fail the February cases.
  auto page = open("e1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + c.how);
    clock.set(QDateTime(c.today, QTime(12, 0)));
    made->clear();
    page->openMenu();
    settle();
    ASSERT_TRUE(choose("empMenuSlip"));
    // Emptied for each case, so the sheet of the case before cannot be taken for the new one.
    FilterDateSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<FilterDateSheet*>(w); f && f->isVisible()) sheet = f;
      return sheet != nullptr;
    }));
    const QString how = QString::fromLatin1(c.how);
    if (how == u"close") {
      sheet->findChild<QPushButton*>(QStringLiteral("dateSheetClose"))->click();
    } else {
      if (how == u"all") sheet->pickPreset(QStringLiteral("all"));
      sheet->findChild<QPushButton*>(QStringLiteral("applyDates"))->click();
    }
    settle();
    settle();
    // The count is asserted first, since the lines below read the first entry. It also catches a
    // slip made twice from one choice.
    ASSERT_EQ(made->size(), c.slip ? 1 : 0);
    if (c.slip) {
      EXPECT_EQ(made->first().from, c.slip->from);
      EXPECT_EQ(made->first().to, c.slip->to);
      EXPECT_EQ(made->first().picture, c.slip->picture);
    }
  }
  // The row's trailing buttons: the picture only where pictures of documents can be made.
  page->openMenu();
  settle();
  QStringList trailing;
  for (ActionSheetRow* r : visibleRows())
    if (r->action().key == u"empMenuSlip")
      for (const SheetTrailing& t : r->action().trailing) trailing << t.tooltip;
  QStringList want{QStringLiteral("Customize"), QStringLiteral("Send as PDF")};
  // Follows the same question the menu depends on, so the test holds on builds with and without
  // pictures of documents.
  if (pdf::docPngSupported()) want << QStringLiteral("Send as image");
  EXPECT_EQ(trailing, want);
}

TEST_F(EmployeeDetailTest, Looks) {
  hire("e1", "Bilal Ahmed", QString("u7"));
  // Fills what hire() leaves empty, so that the details picture has a row of most kinds, including
  // an extra photo field with no photo yet.
  db->connection().run(QStringLiteral("UPDATE employees SET auto_add = 1, pay_day = 5, attendance_based = 1, absent_deduct = 1, free_leaves = 2, "
                                      "cnic = '35202-1234567-1', address = 'Shop 4, Anarkali Bazaar, Lahore', note = 'Opens the shop', "
                                      "extra_json = '[{\"label\":\"Shirt size\",\"type\":\"text\",\"value\":\"L\"},{\"label\":\"CNIC photo\",\"type\":\"photo\",\"value\":\"\"}]' WHERE id = 'e1'"));
  // Earned is 2,500,000 - 50,000 = 2,450,000, got is 2,000,000 and the old balance is -5,000. That
  // leaves +445,000 paisa, so the sheet at the end has to say that we pay him.
  add("e1", EmployeeTxnKind::opening, -5000, 40);
  add("e1", EmployeeTxnKind::salaryDue, 2500000, 3);
  add("e1", EmployeeTxnKind::salaryPaid, 2000000, 2);
  add("e1", EmployeeTxnKind::fine, 50000, 1);
  eachLook([&](const QString& suffix, QSize size) {
    // A new page is opened for each look, so none carries over the tab or the layout of the one
    // before.
    auto page = open("e1", std::nullopt, size);
    ASSERT_TRUE(test::waitFor([&] { return page->shownRecords().size() == 4; }));
    page->renderNow();
    test::savePng(page.get(), QStringLiteral("employee_detail") + suffix);
    page->selectTab(2);
    page->renderNow();
    settle();
    test::savePng(page.get(), QStringLiteral("employee_detail_details") + suffix);
  });
  // The answer below is compared in English, so the language is fixed here for the rest of the
  // test.
  Language english(*container, AppLanguage::en);
  auto page = open("e1");
  page->openBalanceHelp();
  QWidget* sheet = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // The sheet is known by its object name, as it is opened in a window of its own and not handed
    // back by the page.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "empMathSheet" && w->isVisible()) sheet = w;
    return sheet != nullptr;
  }));
  EXPECT_EQ(sheet->findChild<QLabel*>("empMathAnswerWord")->text(), "We have to pay him");
  test::savePng(sheet->window(), QStringLiteral("employee_detail_math"));
}

}  // namespace
}  // namespace qirvane
