// Reminder buckets, texts and candidates; a customer who owes nothing overall is
// never asked for money, and a refused one-khata reminder says why.
#include <gtest/gtest.h>

#include <QDate>
#include <QList>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "board_fixture.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "features/common/people/customer_login.h"
#include "core/util/errors.h"
#include "core/db/query.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/util/async.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// Reads the khata afresh from the database on each call, so a later change to the row shows only
// in a newly read item. The result is dereferenced without a check: the id must name a khata of
// the business "biz".
KhataBoardItem itemOf(BoardFixture& f, const char* id) {
  return *RedesignHomeQueries(*f.db).khataBoardItemById(QString::fromUtf8(id), std::nullopt, QStringLiteral("biz"));
}

// Stores the day as the Unix seconds of its local midnight. An item read before this call keeps
// its old due date, so call it before itemOf.
void setDue(BoardFixture& f, const char* id, QDate day) {
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = ?"), toUnixSeconds(localMidnight(day)),
                         QString::fromUtf8(id));
}

TEST(KhataReminders, BucketsAndTexts) {
  BoardFixture f(1);
  // The hour matters: at 11:00 the midnight stored for 14 May has already passed, yet a khata due
  // that day must count as "today" and not as "late".
  const QDateTime now(QDate(2025, 5, 14), QTime(11, 0));
  struct Case {
    QDate due;
    const char* bucket;
  };
  // Both edges of each step: one day back is late, the same day is today, seven days ahead (21
  // May) is the last "soon", and eight days ahead (22 May) is plain "due".
  const Case cases[] = {{QDate(2025, 5, 13), "late"}, {QDate(2025, 5, 14), "today"}, {QDate(2025, 5, 21), "soon"},
                        {QDate(2025, 5, 22), "due"}};
  for (const Case& c : cases) {
    setDue(f, "k0001", c.due);
    EXPECT_EQ(khataDueBucket(itemOf(f, "k0001"), now), QString::fromUtf8(c.bucket)) << c.due.toString().toStdString();
  }
  const Strings& en = stringsFor(AppLanguage::en);
  // A bucket that is none of the four above falls back to the general balance text. The amount
  // goes in as paisa, so 50000 reads as Rs 500.
  EXPECT_EQ(khataReminderMsg(en, QStringLiteral("odd"), 50000, QStringLiteral("PKR")).body,
            QStringLiteral("You have a pending balance of Rs 500. Please clear it at your convenience."));
  EXPECT_EQ(khataReminderMsg(en, QStringLiteral("today"), 50000, QStringLiteral("PKR")).title, QStringLiteral("Reminders"));
}

TEST(KhataReminders, OneCandidatePerCustomerWithTheMostUrgentBucket) {
  BoardFixture f(4);
  // Customer 1 also owns k0002's khata: one due today, one three days late.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET party_id = 'p0001' WHERE id = 'k0002'"));
  setDue(f, "k0001", QDate(2025, 5, 14));
  setDue(f, "k0002", QDate(2025, 5, 11));
  const QDateTime now(QDate(2025, 5, 14), QTime(11, 0));
  // The khata due today comes before the late one of the same customer, so a result that merely
  // kept the first item of each customer would give "today" and fail below.
  const auto c = remindCandidates({itemOf(f, "k0001"), itemOf(f, "k0002"), itemOf(f, "k0003"), itemOf(f, "k0004")}, now);
  // Four items give two candidates: k0001 and k0002 merge into p0001, k0004 stays. The size is
  // asserted because c[0] and c[1] are read next.
  ASSERT_EQ(c.size(), 2);  // k0003 is settled
  EXPECT_EQ(c[0].party.id(), QStringLiteral("p0001"));
  EXPECT_EQ(c[0].bucket, QStringLiteral("late"));
  EXPECT_EQ(c[1].party.id(), QStringLiteral("p0004"));
}

TEST(KhataReminders, NoReminderAsksForMoneyTheCustomerDoesNotOwe) {
  // One summary is changed step by step, each step clearing the figure that won before: overdue
  // money first (5000 of 20000), then the next due amount (7000), then the whole balance.
  CustomerHomeSummary s;
  s.balancePaisa = 20000;
  s.overduePaisa = 5000;
  EXPECT_EQ(reminderAmount(s), 5000);
  s.overduePaisa = 0;
  s.nextDuePaisa = 7000;
  EXPECT_EQ(reminderAmount(s), 7000);
  s.nextDuePaisa = 0;
  EXPECT_EQ(reminderAmount(s), 20000);
  s.balancePaisa = -50000;  // one khata owes, the customer is in credit overall
  // Nothing to ask for is an empty optional, not zero or a negative amount, so a caller can't put
  // such a figure into a reminder text.
  EXPECT_EQ(reminderAmount(s), std::nullopt);
  s.balancePaisa = 0;
  EXPECT_EQ(reminderAmount(s), std::nullopt);
}

TEST(KhataReminders, OneKhataReminderSaysWhyItWasNotSent) {
  BoardFixture f(2);
  const QDateTime now(QDate(2025, 5, 14), QTime(11, 0));
  // The calls for k0001 build on each other: without a linked user the answer is NoLogin, with one
  // it is Sent, and the same call at the same time again is Cooldown because of the reminder just
  // stored.
  EXPECT_EQ(remindOneNow(*f.container, itemOf(f, "k0001"), QStringLiteral("PKR"), now), RemindOneResult::NoLogin);
  f.db->connection().run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-1' WHERE id = 'p0001'"));
  EXPECT_EQ(remindOneNow(*f.container, itemOf(f, "k0001"), QStringLiteral("PKR"), now), RemindOneResult::Sent);
  EXPECT_EQ(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'reminder'")), 1);
  EXPECT_EQ(remindOneNow(*f.container, itemOf(f, "k0001"), QStringLiteral("PKR"), now), RemindOneResult::Cooldown);
  // A customer whose other khata holds his advance owes nothing overall.
  f.db->connection().run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-2' WHERE id = 'p0002'"));
  // A negative balance is credit: -90000 paisa is an advance of Rs 900. It outweighs what k0002
  // owes, so the customer's total decides even though the reminded khata itself has a balance. He
  // was linked to a user just before, so a missing login can't be the reason.
  f.db->connection().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, "
                                        "entries_local_complete, opened_at, created_at, updated_at) "
                                        "VALUES ('k9002', 'biz', 'p0002', '', 92, -90000, 1, 1690000000, 1690000000, 1690000000)"));
  EXPECT_EQ(remindOneNow(*f.container, itemOf(f, "k0002"), QStringLiteral("PKR"), now), RemindOneResult::NothingOwed);
}

// A one-khata reminder the store refuses says so with the error snack; nothing is sent.
TEST(KhataReminders, AOneKhataReminderTheStoreRefusesShowsTheError) {
  BoardFixture f(1);
  auto& c = f.db->connection();
  // The customer needs a login, or the reminder would stop at the missing login and never reach
  // the insert that the trigger refuses.
  c.run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-1' WHERE id = 'p0001'"));
  // The trigger fails each insert but leaves the table readable, so the count at the end can still
  // show that no row was stored.
  c.run(QStringLiteral("CREATE TRIGGER refuse_notifications BEFORE INSERT ON notifications BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  QWidget window;
  window.resize(420, 800);
  new QVBoxLayout(&window);
  window.show();
  BoardFixture::settle();
  // The reminder runs as a coroutine on the event loop; the settle after it lets the work finish
  // and the snack appear before the host is looked up.
  spawn(remindOne(&window, *f.container, itemOf(f, "k0001")), &window, QStringLiteral("test"));
  BoardFixture::settle();
  auto* host = SnackBarHost::of(&window);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("Something went wrong"));
  EXPECT_TRUE(host->current()->isError());
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM notifications")), 0);
}

// A one-khata reminder for a customer without a login offers "Create app login", which
// opens the customer's page, where logins are made; nothing is made from the snack itself.
TEST(KhataReminders, NoLoginOffersTheCustomersPage) {
  BoardFixture f(1);
  int made = 0;
  // Stands in for the real login call and only counts. The count staying at zero shows that the
  // snack's button goes to the customer's page without making a login on the way.
  f.container->read(customerLoginSeamProvider).create = [&](QString, QString, QString, QString) -> QCoro::Task<CustomerLogin> {
    ++made;
    co_return CustomerLogin{};
  };
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, f.container.get());
  stack->replaceAll(new QLabel(QStringLiteral("home")), QStringLiteral("home"));
  window.show();
  // The router is a single shared instance, so it must be given this test's stack before the
  // snack's button can navigate, and must let go of it at the end, before the stack is destroyed
  // with the window.
  AppRouter::instance().setView(stack);
  BoardFixture::settle();
  spawn(remindOne(stack->top(), *f.container, itemOf(f, "k0001")), &window, QStringLiteral("test"));
  BoardFixture::settle();
  // Looked up while the home page is still on top; after the click the top of the stack is another
  // page.
  auto* host = SnackBarHost::of(stack->top());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QStringLiteral("This customer has no app login yet"));
  ASSERT_TRUE(host->current()->actionButton());
  EXPECT_EQ(host->current()->actionButton()->text(), QStringLiteral("Create app login"));
  host->current()->actionButton()->click();
  BoardFixture::settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/customer/p0001"));
  EXPECT_EQ(made, 0);
  AppRouter::instance().setView(nullptr);
}

// The co_return is never reached, but it makes this a coroutine: the error is then held in the
// task and comes out where the task is awaited, as with a failed network call, instead of being
// thrown at the call itself. The code is taken by value so that the coroutine has its own copy.
QCoro::Task<CustomerLogin> remindLoginRefused(QString code) {
  throw AppError::withCode(code);
  co_return CustomerLogin{};
}

// The review of many reminders names the customers without an app login, says why
// they get none, and makes a login from there (the customer's first phone) instead of
// sending; a failed send says so instead of counting none sent.
TEST(KhataReminders, TheReviewMakesALoginForACustomerWithoutOne) {
  BoardFixture f(4);
  auto& c = f.db->connection();
  c.run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-1' WHERE id = 'p0001'"));
  // Ids and positions run in opposite order: ph1 is at position 0 and ph0 at position 1. Picking
  // the first phone by id would therefore give the wrong number, and the asked list below would
  // show it.
  c.run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) VALUES "
                       "('ph1', 'biz', 'p0002', '03001234567', 0, 0, 0), ('ph0', 'biz', 'p0002', '03009999999', 1, 0, 0)"));
  QStringList asked;
  // Notes the customer and phone of each login call, then fails it with "network", so the test
  // sees both what was asked for and how a refusal is reported.
  f.container->read(customerLoginSeamProvider).create = [&](QString, QString, QString party, QString phone) {
    asked << party + u':' + phone;
    return remindLoginRefused(QStringLiteral("network"));
  };
  QWidget window;
  window.resize(420, 800);
  new QVBoxLayout(&window);
  window.show();
  BoardFixture::settle();
  // Opens the review and returns its sheet, or null if none is showing. A closed sheet may still
  // be a child of the window under the same name, so only a visible one counts.
  const auto review = [&]() -> QWidget* {
    const QList<KhataBoardItem> items{itemOf(f, "k0001"), itemOf(f, "k0002"), itemOf(f, "k0004")};
    spawn(remindKhataOwners(&window, *f.container, QStringLiteral("biz"), QStringLiteral("PKR"), items, false), &window,
          QStringLiteral("test"));
    BoardFixture::settle();
    for (auto* w : window.findChildren<QWidget*>(QStringLiteral("remindReview")))
      if (w->isVisible()) return w;
    return nullptr;
  };
  const auto snack = [&window] {
    auto* host = SnackBarHost::of(&window);
    return host && host->current() ? host->current()->message() : QString();
  };

  QWidget* sheet = review();
  ASSERT_TRUE(sheet);
  auto* info = sheet->findChild<QWidget*>(QStringLiteral("noLoginInfo"));
  ASSERT_TRUE(info);
  QStringList infoTexts;
  for (auto* l : info->findChildren<QLabel*>()) infoTexts << l->text();
  EXPECT_TRUE(infoTexts.contains(
      QStringLiteral("These customers have no app login, so they won't get a reminder. Create a login so they can.")));
  // Two marks for p0002 and p0004, who have no login, and one check for p0001, who was linked
  // above.
  EXPECT_EQ(sheet->findChildren<QLabel*>(QStringLiteral("icon:outlined/person_off")).size(), 2);
  EXPECT_EQ(sheet->findChildren<QLabel*>(QStringLiteral("icon:round/check")).size(), 1);

  struct Case {
    const char* party;
    // The list grows over the whole test and is not cleared between cases, so the second case
    // expects the first one's entry and no more: p0004 has no phone, and the login call is never
    // made for it.
    QStringList asked;  // the login calls made so far
    const char* snack;
  };
  const Case cases[] = {
      {"p0002", {QStringLiteral("p0002:03001234567")}, "No internet. Try again."},
      {"p0004", {QStringLiteral("p0002:03001234567")}, "Add a phone number to this customer first"},  // no phone
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.party);
    // The first case uses the sheet opened above. Pressing the button closes the sheet, so the
    // pointer is dropped after the click and the next case opens a new one.
    if (!sheet) sheet = review();
    ASSERT_TRUE(sheet);
    auto* create = sheet->findChild<QPushButton*>(QStringLiteral("createLogin:") + QLatin1String(k.party));
    ASSERT_TRUE(create);
    create->click();
    BoardFixture::settle();
    sheet = nullptr;
    EXPECT_EQ(asked, k.asked);
    EXPECT_EQ(snack(), QString::fromUtf8(k.snack));
    EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM notifications")), 0) << "nothing is sent";
    for (auto* w : window.findChildren<QWidget*>(QStringLiteral("remindReview"))) EXPECT_FALSE(w->isVisible());
  }

  // A send the store refuses.
  c.run(QStringLiteral("DROP TABLE notifications"));
  // The table is dropped only now because the counts in the loop read it. The review still opens
  // without it; the failure comes when the send tries to write.
  sheet = review();
  ASSERT_TRUE(sheet);
  auto* send = sheet->findChild<QPushButton*>(QStringLiteral("remindSend"));
  ASSERT_TRUE(send && send->isEnabled());
  send->click();
  BoardFixture::settle();
  EXPECT_EQ(snack(), QStringLiteral("Something went wrong"));
  ASSERT_TRUE(SnackBarHost::of(&window)->current());
  EXPECT_TRUE(SnackBarHost::of(&window)->current()->isError());
}

// The review's send tells the customer's phone only once its write has committed, and a
// send that reached nobody (he was reminded from his khata while the review stood) says so
// instead of counting none as sent.
TEST(KhataReminders, TheReviewPushesOnlyWhatCommittedAndNeverCountsNoneAsSent) {
  struct Case {
    const char* name;
    // Runs after the review has opened and before its send is pressed, so it changes the data
    // behind a sheet that already offers the customer.
    std::function<void(BoardFixture&)> meanwhile;
    QString said;
    qsizetype pushed;
    // Rows in the store at the end, whoever wrote them. In the last case the one row comes from
    // the earlier reminder and not from the review's send.
    qint64 notices;
  };
  const Case cases[] = {
      {"sent", [](BoardFixture&) {}, QStringLiteral("Reminders sent: 1"), 1, 1},
      {"the write does not commit",
       [](BoardFixture& f) {
         // A deferred key the notice breaks: the statements pass and the commit fails.
         f.db->connection().exec(QStringLiteral(
             "PRAGMA foreign_keys = ON; CREATE TABLE held_parent (id TEXT PRIMARY KEY); "
             "CREATE TABLE held_child (parent TEXT REFERENCES held_parent(id) DEFERRABLE INITIALLY DEFERRED); "
             "CREATE TRIGGER notice_breaks_key AFTER INSERT ON notifications BEGIN INSERT INTO held_child VALUES ('none'); END"));
       },
       QStringLiteral("Something went wrong"), 0, 0},
      {"reminded from his khata meanwhile",
       [](BoardFixture& f) {
         // Stores a reminder for the same customer through the same repo the review uses, so the
         // review's own send finds him reminded a moment ago and has nobody left.
         f.container->read(reminderRepoProvider)
             .blast(QStringLiteral("Please pay"), QStringLiteral("biz"), {itemOf(f, "k0001").party}, QStringLiteral("Reminder"));
       },
       QStringLiteral("No reminder was sent: these customers were reminded lately, turned reminders off, have no app login now, "
                      "or owe nothing."),
       0, 1},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BoardFixture f(1, QStringLiteral("review_push_%1").arg(++n));
    QList<QString> pushed;
    // Replaces the fixture's container so that the repo reports pushes to the list above. The
    // fixture still owns the database: the shared pointer has a deleter that does nothing, as a
    // normal one would free it twice.
    f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(f.db.get(), [](AppDb*) {})),
        reminderRepoProvider.overrideWithValue(std::make_shared<ReminderRepo>(
            *f.db, nullptr, [&pushed](const QString&, const QString&, const QString&, const QString& user) { pushed << user; }))});
    // The new container starts without the mode and business chosen in the old one, so both are
    // set again before the review is opened.
    f.container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
    f.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    f.db->connection().run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-1' WHERE id = 'p0001'"));
    QWidget window;
    window.resize(420, 800);
    new QVBoxLayout(&window);
    window.show();
    BoardFixture::settle();
    spawn(remindKhataOwners(&window, *f.container, QStringLiteral("biz"), QStringLiteral("PKR"), {itemOf(f, "k0001")}, false),
          &window, QStringLiteral("test"));
    BoardFixture::settle();
    QPushButton* send = nullptr;
    for (auto* b : window.findChildren<QPushButton*>(QStringLiteral("remindSend")))
      if (b->isVisible()) send = b;
    // Checked before the data changes: the button was enabled for a customer who could be reminded
    // when the review opened, so what follows tests the send itself.
    ASSERT_TRUE(send && send->isEnabled());
    k.meanwhile(f);
    // Forgets pushes made by the step above, so that the count covers the review's own send alone.
    pushed.clear();
    send->click();
    BoardFixture::settle();
    auto* host = SnackBarHost::of(&window);
    ASSERT_TRUE(host && host->current());
    EXPECT_EQ(host->current()->message(), k.said);
    EXPECT_EQ(pushed.size(), k.pushed) << "a push leaves only for a reminder that committed";
    EXPECT_EQ(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM notifications")), k.notices);
  }
}

}  // namespace
}  // namespace qirvane
