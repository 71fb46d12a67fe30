// An employee's own khata: closed without a profile or with the khata hidden, the
// balance over every record whatever the period, and the period narrowing the lines.
#include "wallets/wallet_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/format/money_format.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/my_khata_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class MyKhataTest : public test::WalletFixture {
 protected:
  void hire(bool showKhata) {
    NewEmployee e;
    e.name = QStringLiteral("Sana");
    e.id = QStringLiteral("e1");
    e.userId = QStringLiteral("u1");
    e.salaryPaisa = 2'000'000;
    e.showKhata = showKhata;
    e.queueApproval = false;
    container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  }
  void add(EmployeeTxnKind kind, qint64 paisa, QDate day) {
    AddTxnArgs a;
    a.queueApproval = false;
    a.id = QStringLiteral("t%1").arg(++n_);
    container->read(employeeRepoProvider).addTxn("u1", paisa, "biz", *container->read(employeeRepoProvider).getEmployee("e1"), kind,
                                                 QDateTime(day, QTime(0, 0)), a);
  }
  std::unique_ptr<MyKhataScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<MyKhataScreen>(*container);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  int n_ = 0;
};

TEST_F(MyKhataTest, ClosedWithoutAnOpenKhata) {
  auto none = open();
  EXPECT_EQ(none->message()->text(), "Your khata is not open for you. Ask the shopkeeper.");
  hire(false);
  auto hidden = open();
  ASSERT_TRUE(test::waitFor([&] { hidden->renderNow(); return hidden->message()->isVisibleTo(hidden.get()); }));
  EXPECT_TRUE(hidden->shownRecords().isEmpty());
}

// The month grid appears on the open page as soon as the shop marks his first day.
TEST_F(MyKhataTest, TheMonthGridComesWithTheFirstMarkedDay) {
  container->read(employeeDoorsProvider).monthGrid = [](ProviderContainer&, db::Employee, QWidget* parent) -> QWidget* {
    auto* grid = new QLabel(QStringLiteral("grid"), parent);
    grid->setObjectName(QStringLiteral("testMonthGrid"));
    return grid;
  };
  hire(true);
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->emptyText()->isVisibleTo(page.get()); }));
  EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("testMonthGrid")));
  db->connection().run("INSERT INTO employee_attendance (id, business_id, employee_id, day, status, created_at, updated_at) "
                       "VALUES ('at1', 'biz', 'e1', ?, 'present', 0, 0)",
                       QDateTime(QDate(2025, 3, 3), QTime(0, 0)).toMSecsSinceEpoch());
  db->announce({QStringLiteral("employee_attendance")});
  // No render of the test's own: the page follows the marks by itself.
  ASSERT_TRUE(test::waitFor([&] {
    auto* grid = page->findChild<QLabel*>(QStringLiteral("testMonthGrid"));
    return grid && grid->isVisibleTo(page.get());
  }));
}

// A currency changed while the screen is open shows on its amounts at once.
TEST_F(MyKhataTest, TheCurrencyIsFollowedWhileOpen) {
  hire(true);
  auto page = open();
  auto salaryText = [&] {
    auto* l = page->findChild<AutoText*>(QStringLiteral("myKhataSalary"));
    return l ? l->text() : QString();
  };
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return salaryText().contains(formatPaisa(2'000'000, u"PKR")); }));
  db->connection().run(QStringLiteral("INSERT OR REPLACE INTO businesses (id, name, owner_id, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'Shop', 'u1', 'INR', 0, 0)"));
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return salaryText().contains(formatPaisa(2'000'000, u"INR")); })) << salaryText().toStdString();
}

// On a narrow page the salary line stops at two lines and ends in an ellipsis
// instead of being cut at the row's height.
TEST_F(MyKhataTest, TheSalaryLineStopsAtTwoLinesWithAnEllipsis) {
  hire(true);
  auto page = open({150, 844});
  AutoText* salary = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    page->renderNow();
    salary = page->findChild<AutoText*>(QStringLiteral("myKhataSalary"));
    return salary && salary->isVisibleTo(page.get()) && !salary->text().isEmpty();
  }));
  EXPECT_EQ(salary->content().maxLines, 2);
  EXPECT_EQ(salary->content().overflow, TextOverflow::ellipsis);
  // The row's own words laid out in a width too small for them.
  AutoTextItem laid(salary->content());
  laid.layout(40);
  EXPECT_EQ(laid.lineCount(), 2);
  EXPECT_TRUE(laid.isElided());
}

// A period with an open end reads up to today, and moves on with the day while open.
TEST_F(MyKhataTest, AnOpenEndOfThePeriodMovesOnWithTheDay) {
  ScopedVirtualTime time(QDateTime(QDate(2026, 3, 10), QTime(23, 50)).toMSecsSinceEpoch());
  hire(true);
  auto page = open();
  auto* chip = page->findChild<QPushButton*>(QStringLiteral("myKhataPeriod"));
  ASSERT_TRUE(chip);
  page->setPeriod(QDate(2026, 3, 1), std::nullopt);
  ASSERT_TRUE(test::waitFor([&] { return chip->text() == "01/03/2026 - 10/03/2026"; })) << chip->text().toStdString();
  time.advance(20 * 60 * 1000);
  EXPECT_TRUE(test::waitFor([&] { return chip->text() == "01/03/2026 - 11/03/2026"; })) << chip->text().toStdString();
}

TEST_F(MyKhataTest, PeriodNarrowsTheLinesNotTheBalance) {
  hire(true);
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { page->renderNow(); return page->emptyText()->isVisibleTo(page.get()); }));
  EXPECT_EQ(page->card()->heading(), "Settled");
  EXPECT_EQ(page->emptyText()->text(), "Nothing here yet.");
  // The salary row: the caption at the start, his salary line at the end of the row.
  auto* salary = page->findChild<AutoText*>(QStringLiteral("myKhataSalary"));
  ASSERT_TRUE(salary);
  EXPECT_FALSE(salary->text().contains(u"Salary")) << salary->text().toStdString();
  EXPECT_TRUE(salary->content().align.value_or(Qt::AlignLeft) & Qt::AlignRight);
  QStringList captions;
  for (auto* l : salary->parentWidget()->findChildren<QLabel*>()) captions << l->text();
  EXPECT_TRUE(captions.contains(u"Salary"));
  add(EmployeeTxnKind::salaryDue, 500000, QDate(2025, 3, 1));
  add(EmployeeTxnKind::advance, 700000, QDate(2025, 3, 31));
  add(EmployeeTxnKind::salaryPaid, 100000, QDate(2025, 4, 1));
  ASSERT_TRUE(test::waitFor([&] { return page->shownRecords().size() == 3; }));
  EXPECT_EQ(page->periodText(), "All time");
  page->setPeriod(QDate(2025, 3, 1), QDate(2025, 3, 31));  // both ends included
  EXPECT_EQ(page->shownRecords().size(), 2);
  page->renderNow();
  EXPECT_EQ(page->card()->heading(), "You have to give back");  // all records, whatever the period
  EXPECT_EQ(page->periodText(), "01/03/2025 - 31/03/2025");
  // Only an end: the start falls back to the earliest record.
  page->setPeriod(std::nullopt, QDate(2025, 3, 15));
  EXPECT_EQ(page->shownRecords().size(), 1);
  EXPECT_EQ(page->periodText(), "01/03/2025 - 15/03/2025");
  EXPECT_FALSE(page->slipButton()->isVisibleTo(page.get()));  // no slip door bound here
  eachLook([&](const QString& suffix, QSize size) {
    auto shot = open(size);
    ASSERT_TRUE(test::waitFor([&] { return shot->shownRecords().size() == 3; }));
    shot->renderNow();
    test::savePng(shot.get(), QStringLiteral("my_khata") + suffix);
  });
}

}  // namespace
}  // namespace qirvane
