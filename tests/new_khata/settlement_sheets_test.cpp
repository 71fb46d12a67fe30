// The discount and close sheets through their controls, over the shop's database.
#include <gtest/gtest.h>
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_field.h"
#include <QFrame>
#include <QAction>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

#include "controls/controls_test_util.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/common/khata/settlement_sheets.h"
#include "features/common/kit/snack_bar.h"
#include "core/repos/installment_repo.h"
#include "new_khata/khata_fixture.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

// Drives the discount and close sheets, and the schedule view, through their widgets and then
// checks the database rows and messages that result. A test adds entries to khata k1, opens a
// sheet on the balance it expects, and often changes the database behind the open sheet to see
// whether saving notices. The sheets live on one page and share one provider container laid over
// the fixture's database. They must go in the order page, container, database, since each refers
// to the next.
class Sheets : public KhataFixture {
 protected:
  void SetUp() override {
    KhataFixture::SetUp();
    // The fixture goes on owning the database, so the shared pointer gets a deleter that does
    // nothing; an ordinary one would delete it a second time.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    // The page is shown before a sheet is added, so that sizes, visibility and key presses work as
    // on a real screen.
    page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    new QVBoxLayout(page.get());
    page->resize(460, 520);
    page->show();
  }
  void TearDown() override {
    // Deleting the page deletes the sheets on it, which were built with a reference to the
    // container and so must go before it.
    page.reset();
    container.reset();
    KhataFixture::TearDown();
  }
  // Builds a sheet of type S with the test's own arguments between the container and the page,
  // then lets pending work finish so the caller reads a settled widget. The page owns the result,
  // so callers delete it only to clear the page early.
  template <typename S, typename... A>
  S* sheet(A&&... args) {
    auto* s = new S(*container, std::forward<A>(args)..., page.get(), page.get());
    page->layout()->addWidget(s);
    settle();
    return s;
  }
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> page;
};

// A discount must be above zero and no more than is owed: with 50000 paisa owed, 500.01 is one
// paisa too much. Both refusals name the limit.
TEST_F(Sheets, DiscountRangeChangedBalanceAndWrite) {
  add(entry("gave", 50000));
  auto* s = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(50000), QStringLiteral("PKR"));
  auto* amount = s->findChild<QLineEdit*>("discAmount");
  for (const char* bad : {"500.01", "0"}) {
    amount->setText(QString::fromLatin1(bad));
    s->save();
    EXPECT_TRUE(s->findChild<QLabel*>("discError")->text().contains("Rs 500")) << bad;
  }
  received("k1", 10000, QDate(2024, 3, 5));  // another device, meanwhile
  amount->setText("50");
  s->save();
  // The first save finds 40000 owed where the sheet was opened on 50000. It takes over the new
  // figure and writes nothing, so the user can look at it again.
  EXPECT_EQ(s->owed(), 40000);
  EXPECT_FALSE(s->saved());
  EXPECT_EQ(live("settlement = 'discount'", "k1"), 0);
  // The second save agrees with the balance and writes: 40000 - 5000 leaves 35000.
  s->save();
  EXPECT_TRUE(s->saved());
  EXPECT_EQ(khataBalance(), 35000);
}

// The discount sheet: what is owed sits in a framed line with the amount at its right in
// red; the amount and the note carry their icons; the note grows from one line to three
// and keeps every typed line for the entry.
TEST_F(Sheets, DiscountSheetShowsOwedAndANoteOfUpToThreeLines) {
  add(entry("gave", 50000));
  auto* s = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(50000), QStringLiteral("PKR"));
  auto* owed = s->findChild<QFrame*>("discOwed");
  auto* label = s->findChild<QLabel*>("discOwedLabel");
  auto* value = s->findChild<QLabel*>("discOwedAmount");
  ASSERT_TRUE(owed && label && value);
  EXPECT_NE(owed->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(label->text(), "Owed now");
  EXPECT_EQ(value->text(), "Rs 500");
  EXPECT_GT(value->x(), label->x());
  // Compared with the theme's own colour for negative money, so a change of theme colours does not
  // break the test.
  EXPECT_EQ(value->palette().color(QPalette::WindowText), money().negative);
  EXPECT_TRUE(s->findChild<QAction*>("discAmountIcon"));
  EXPECT_TRUE(s->findChild<QLabel*>("discNoteIcon"));
  // The fields' labels stand above them, so they still read once something is typed.
  for (auto [name, text] : {std::pair{"discAmountLabel", "Discount amount"}, std::pair{"discNoteLabel", "Add note"}}) {
    auto* caption = s->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_TRUE(caption) << name;
    EXPECT_EQ(caption->text(), QString::fromLatin1(text));
  }
  EXPECT_LT(s->findChild<QLabel*>("discAmountLabel")->y(), s->findChild<QLineEdit*>("discAmount")->y());
  auto* note = s->findChild<AutoDirectionField*>("discNote");
  ASSERT_TRUE(note);
  // An empty note and one line must be equally high, or the sheet would jump at the first letter
  // typed.
  std::vector<int> heights;
  for (const char* text : {"", "one", "one\ntwo", "one\ntwo\nthree", "one\ntwo\nthree\nfour"}) {
    note->setPlainText(QString::fromLatin1(text));
    settle();
    heights.push_back(note->height());
  }
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_LT(heights[2], heights[3]);
  EXPECT_EQ(heights[3], heights[4]);  // three lines at most; the rest scrolls
  note->setPlainText(QStringLiteral("paid early\nregular customer"));
  s->findChild<QLineEdit*>("discAmount")->setText("50");
  s->save();
  ASSERT_TRUE(s->saved());
  // The line break in the condition is a real one, so this matches only if the note was stored
  // with both lines intact.
  EXPECT_EQ(live("settlement = 'discount' AND note = 'paid early\nregular customer'", "k1"), 1);
}

// The discount's refusals read as errors: nothing owed when it opens, and a balance that
// changed under the sheet.
TEST_F(Sheets, DiscountRefusalsAreErrorSnacks) {
  // Looks the message up afresh on every call, because a later message takes the place of an
  // earlier one. There may be no host at all before the first message.
  const auto snack = [this]() -> SnackBar* {
    auto* host = SnackBarHost::of(page.get());
    return host ? host->current() : nullptr;
  };
  // Starts as true, so that false below proves the call ran to its end and reported that no sheet
  // was opened.
  bool opened = true;
  // The pointers are passed as parameters and not captured: the lambda itself is gone after this
  // statement, while a coroutine keeps copies of its parameters until it finishes.
  auto opening = [](QWidget* w, ProviderContainer* c, bool* out) -> QCoro::Task<> {
    auto showing = showKhataDiscountSheet(w, *c, QStringLiteral("k1"));
    *out = co_await showing;
  }(page.get(), container.get(), &opened);
  settle();
  // The khata has no entries yet, so there is nothing to give a discount on.
  EXPECT_FALSE(opened);
  ASSERT_TRUE(snack());
  EXPECT_EQ(snack()->message(), QStringLiteral("Nothing is owed on this khata"));
  EXPECT_TRUE(snack()->isError());

  add(entry("gave", 50000));
  auto* s = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(50000), QStringLiteral("PKR"));
  received("k1", 10000, QDate(2024, 3, 5));  // another device, meanwhile
  s->findChild<QLineEdit*>("discAmount")->setText("50");
  s->save();
  settle();
  ASSERT_TRUE(snack());
  EXPECT_EQ(snack()->message(), QStringLiteral("Balance changed \u2014 check the new amount"));
  EXPECT_TRUE(snack()->isError());

  // The close sheet's refusals read as errors as well: a balance that moved, and one that
  // turned into the customer's money.
  auto* close = sheet<CloseKhataSheet>(QStringLiteral("k1"), QStringLiteral("Ali"), qint64(50000), QStringLiteral("PKR"));
  received("k1", 10000, QDate(2024, 3, 6));
  // The sheet was opened on 50000, but two payments of 10000 leave 30000. Writing off the old
  // figure would record a loss of the wrong size.
  close->findChild<QPushButton*>("closeDead")->click();
  close->findChild<QPushButton*>("closeDo")->click();
  settle();
  ASSERT_TRUE(snack());
  EXPECT_EQ(snack()->message(), QStringLiteral("Balance changed \u2014 check the new amount"));
  EXPECT_TRUE(snack()->isError());
  // 30000 - 40000 makes the balance -10000, which is the customer's money, so the message asks for
  // its return instead of a fresh look at the amount.
  received("k1", 40000, QDate(2024, 3, 6));
  close->findChild<QPushButton*>("closeDo")->click();
  settle();
  ASSERT_TRUE(snack());
  EXPECT_EQ(snack()->message(), QStringLiteral("Customer money is with you \u2014 return it before closing"));
  EXPECT_TRUE(snack()->isError());
}

// Closing the khata leaves its balance at 50000, so comparing balances cannot catch this. The save
// has to notice the closed status, and must not report success when nothing was written.
TEST_F(Sheets, DiscountOnAKhataClosedMeanwhileIsNotReportedAsGiven) {
  add(entry("gave", 50000));
  auto* s = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(50000), QStringLiteral("PKR"));
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  s->findChild<QLineEdit*>("discAmount")->setText("50");
  s->save();
  settle();
  EXPECT_FALSE(s->saved());
  EXPECT_EQ(live("settlement IS NOT NULL", "k1"), 0);
  // The user is told that nothing was given, as an error.
  auto* host = SnackBarHost::of(page.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("No discount given \u2014 this khata was closed or deleted meanwhile"));
  EXPECT_TRUE(host->current()->isError());
}

// Takes the three ways of closing in turn, on a khata of its own each time, and checks the reason
// stored on it.
TEST_F(Sheets, CloseWithDiscountLossAndPaid) {
  add(entry("gave", 150000));
  auto* s = sheet<CloseKhataSheet>(QStringLiteral("k1"), QStringLiteral("Ali"), qint64(150000), QStringLiteral("PKR"));
  // Nothing is chosen yet, so there is no way of closing to carry out.
  EXPECT_FALSE(s->findChild<QPushButton*>("closeDo")->isEnabled());
  click(s->findChild<QPushButton*>("closeEarly"));
  auto* got = s->findChild<QLineEdit*>("closeReceived");
  // 2000 received is more than the 1500 owed; the refusal names what is owed and the khata stays
  // open.
  got->setText("2000");
  s->run();
  EXPECT_TRUE(s->findChild<QLabel*>("closeMessage")->text().contains("Rs 1,500"));
  got->setText("1000");
  QTest::keyClick(got, Qt::Key_End);
  s->run();
  EXPECT_TRUE(s->closed());
  // Of 150000 owed 100000 came in, so the remaining 50000 is written as a discount beside the
  // payment, and the two together bring the khata to zero.
  EXPECT_EQ(live("settlement = 'discount' AND amount_paisa = 50000", "k1"), 1);
  EXPECT_EQ(live("settlement IS NULL AND type = 'received' AND amount_paisa = 100000", "k1"), 1);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT close_reason FROM khatas WHERE id = 'k1'"), "discount");

  khata("k2", "p1", 8);
  AddEntryArgs a = entry("gave", 700);
  // entry() is made out for k1, so the khata has to be changed before the entry is added.
  a.khataId = "k2";
  add(a);
  auto* loss = sheet<CloseKhataSheet>(QStringLiteral("k2"), QStringLiteral("Ali"), qint64(700), QStringLiteral("PKR"));
  click(loss->findChild<QPushButton*>("closeDead"));
  click(loss->findChild<QPushButton*>("closeDo"));
  EXPECT_TRUE(loss->closed());
  // A debt given up as lost is also booked as an expense of the same 700 paisa.
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 700 AND deleted_at IS NULL"), 1);

  khata("k3", "p1", 9);
  auto* paid = sheet<CloseKhataSheet>(QStringLiteral("k3"), QStringLiteral("Ali"), qint64(0), QStringLiteral("PKR"));
  // With no entries k3 owes nothing, so the sheet offers to close it as paid.
  EXPECT_TRUE(paid->findChild<QPushButton*>("closePaid")->isVisibleTo(paid));
  click(paid->findChild<QPushButton*>("closePaid"));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT close_reason FROM khatas WHERE id = 'k3'"), "paid");
}

// Both sheets show a currency changed on the shop's row while they are open on their
// amounts; what was typed stays.
TEST_F(Sheets, TheSheetsFollowTheShopsCurrency) {
  add(entry("gave", 150000));
  // Names the active shop, whose row holds the currency the sheets are to follow.
  container->read(activeBusinessIdProvider).set(QStringLiteral("biz"));
  auto* close = sheet<CloseKhataSheet>(QStringLiteral("k1"), QStringLiteral("Ali"), qint64(150000), QStringLiteral("PKR"));
  close->choose(CloseKhataSheet::Choice::discount);
  // Receiving 1000 of 1500 leaves a discount of 500, so the discount line has an amount to show.
  QTest::keyClicks(close->findChild<QLineEdit*>("closeReceived"), "1000");
  auto* disc = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(150000), QStringLiteral("PKR"));
  disc->findChild<QLineEdit*>("discAmount")->setText("2000");
  const std::pair<QWidget*, std::vector<const char*>> amounts[] = {
      {close, {"closeLine", "closeDiscountLine", "closeDeadSub"}},
      {disc, {"discOwedAmount"}},
  };
  // The amounts carry the currency's sign; the received field's prefix is its code.
  const auto shows = [&](const QString& sign, const QString& code) {
    // The sign and the code differ for rupees, "Rs" and "PKR", but are both "USD" after the
    // change.
    if (close->findChild<QLabel*>("closeReceivedPrefix")->text() != code) return false;
    for (const auto& [owner, names] : amounts)
      for (const char* name : names) {
        auto* l = owner->findChild<QLabel*>(QString::fromLatin1(name));
        // A label that is not there counts as not showing yet, so the wait goes on instead of
        // reading through a null pointer.
        if (!l || !l->text().contains(sign)) return false;
      }
    return true;
  };
  // The old currency has to be on screen first; otherwise the second wait would not prove that
  // anything changed.
  ASSERT_TRUE(test::waitFor([&] { return shows("Rs", "PKR"); }));
  run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  // The row was changed with plain SQL, so the table is announced by name for the open sheets to
  // read it again.
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return shows("USD", "USD"); }));
  // Showing a new currency must not rebuild the fields and lose typed text.
  EXPECT_EQ(close->findChild<QLineEdit*>("closeReceived")->text(), "1000");
  EXPECT_EQ(disc->findChild<QLineEdit*>("discAmount")->text(), "2000");
}

// Saves both sheets in three languages, two themes and two widths, which makes 24 pictures.
// Nothing is written to the khata on the way, so each round starts from the same 150000.
TEST_F(Sheets, Pictures) {
  add(entry("gave", 150000));
  const std::pair<AppLanguage, const char*> languages[] = {
      {AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}};
  for (const auto& [lang, code] : languages) {
    MemoryLanguage language(lang);
    for (bool dark : {false, true}) {
      ThemeScope theme(dark);
      for (int width : {460, 340}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(QLatin1String(code), dark ? "dark" : "light").arg(width);
        // A new page for each round, so its widgets are built under the language and theme now in
        // force. The assignment deletes the page before it together with its sheet.
        page = std::make_unique<QWidget>();
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, sky().card);
        page->setPalette(pal);
        new QVBoxLayout(page.get());
        page->resize(width, 560);
        page->show();
        auto* close = sheet<CloseKhataSheet>(QStringLiteral("k1"), QStringLiteral("Ali"), qint64(150000), QStringLiteral("PKR"));
        close->choose(CloseKhataSheet::Choice::discount);
        QTest::keyClicks(close->findChild<QLineEdit*>("closeReceived"), "1000");
        settle();
        // The size of a missing file reads as 0, so this also fails when no picture was saved.
        EXPECT_GT(QFileInfo(savePng(page.get(), "close_khata" + suffix)).size(), 0);
        // Taken off the page so that the next picture holds the discount sheet alone.
        delete close;
        auto* disc = sheet<KhataDiscountSheet>(QStringLiteral("k1"), qint64(150000), QStringLiteral("PKR"));
        disc->findChild<QLineEdit*>("discAmount")->setText("2000");
        // 2000 is more than the 1500 owed, so the save is refused and the picture shows the sheet
        // with its error.
        disc->save();
        settle();
        EXPECT_GT(QFileInfo(savePng(page.get(), "khata_discount" + suffix)).size(), 0);
      }
    }
  }
}

// The view is built before there is a plan, so it stays hidden and has to appear by itself once
// the plan is written. The three rows of 5000 fall due on the first of February, March and April
// 2024.
TEST_F(Sheets, ScheduleViewFollowsThePlan) {
  add(entry("gave", 15000));
  InstallmentRepo repo(*db, ports);
  PlanArgs p;
  p.actorUserId = "owner";
  p.businessId = "biz";
  p.khataId = "k1";
  p.totalPaisa = 15000;
  for (int m = 0; m < 3; ++m)
    p.rows << qirvane::ScheduleRow{m + 1, QDateTime(QDate(2024, 2 + m, 1), QTime(0, 0)), 5000, 0};
  QList<khata::ScheduleInstallment> paid;
  InstallmentScheduleView::Options o;
  o.khataId = "k1";
  o.onPay = [&](const khata::ScheduleInstallment& i) { paid << i; };
  auto* view = new InstallmentScheduleView(*container, o, page.get());
  page->layout()->addWidget(view);
  settle();
  // Asked relative to the page, so the answer is about the view's own state and not about the
  // window.
  EXPECT_FALSE(view->isVisibleTo(page.get()));  // no plan yet
  ASSERT_EQ(repo.createPlan(owner, p).result, LedgerResult::Written);
  settle();
  ASSERT_TRUE(view->isVisibleTo(page.get()));
  ASSERT_EQ(view->view().lines.size(), 3);
  // Today is 5 March 2024: February rolled onto March.
  EXPECT_TRUE(view->view().lines[0].rolled);
  // February's unpaid 5000 and March's own 5000 are asked for together.
  EXPECT_EQ(view->view().next->amountPaisa, 10000);
  {
    // The compact form is a card with a border in the line colour.
    const QImage shot = view->grab().toImage();
    // Sampled in the middle of the left and top edges, clear of the corners, where a rounded
    // border would show another colour.
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).name(), sky().line.name());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).name(), sky().line.name());
  }
  // The button's name counts from 0 while seq counts from 1, so "schedulePay1" belongs to the
  // second installment.
  click(view->findChild<QToolButton*>("schedulePay1"));
  ASSERT_EQ(paid.size(), 1);
  EXPECT_EQ(paid[0].seq, 2);
  for (bool dark : {false, true}) {
    ThemeScope theme(dark);
    // The view was built under another theme, so it is refreshed before its picture is taken.
    view->refresh();
    settle();
    EXPECT_GT(QFileInfo(savePng(page.get(), dark ? "schedule_view_dark" : "schedule_view_light")).size(), 0);
  }
}

}  // namespace
}  // namespace qirvane::test
