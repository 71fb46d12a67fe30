// The quick view's due pill, the installment a new due date moves, and the due-date
// write that keeps what was edited after the view opened.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include "board_fixture.h"
#include "controls/controls_test_util.h"
#include "core/account/resume_session.h"
#include "core/auth/permission_providers.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/repo_base.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "features/common/khata/khata_quick_view.h"
#include "core/text/auto_text.h"
#include "features/common/kit/form_aids.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// Builds an installment from positional constructor arguments, with the due date stored as local
// midnight. The last argument is 'due' even for the part the next test pays in full, so a paid
// part can be told from an open one only by comparing its paid amount with its amount.
db::Installment part(const char* id, qint64 seq, QDate due, qint64 amount, qint64 paid) {
  return db::Installment(QString::fromUtf8(id), {}, {}, {}, {}, {}, {}, QStringLiteral("biz"), QStringLiteral("plan"), seq,
                         localMidnight(due), amount, paid, QStringLiteral("due"));
}

// Feeds installmentToMove a list that is out of sequence order on purpose: b (3) comes before a
// (2), and b and c share 1 March. The fully paid part has the earliest date of the four, so a
// choice that ignored the paid amounts would land on it. Part a has 40 of 100 paid and still
// counts as open.
TEST(KhataQuickView, WhichInstallmentANewDueDateMoves) {
  const QList<db::Installment> parts{part("paid", 1, QDate(2025, 1, 1), 100, 100), part("b", 3, QDate(2025, 3, 1), 100, 0),
                                     part("a", 2, QDate(2025, 2, 1), 100, 40), part("c", 4, QDate(2025, 3, 1), 100, 0)};
  EXPECT_EQ(installmentToMove(parts, localMidnight(QDate(2025, 3, 1))), QStringLiteral("b"));  // same day: first in sequence
  EXPECT_EQ(installmentToMove(parts, localMidnight(QDate(2025, 2, 20))), QStringLiteral("a"));  // no match: earliest
  // With no date to match, the choice falls to the earliest part that still owes something: a on 1
  // February, not the paid one on 1 January.
  EXPECT_EQ(installmentToMove(parts, std::nullopt), QStringLiteral("a"));
  // A plan whose parts are all paid has nothing to move, and the answer is nullopt rather than the
  // id of a paid part.
  EXPECT_EQ(installmentToMove({parts[0]}, std::nullopt), std::nullopt);
}

// Keeps the due date at 11 May and moves the clock around it, which works because quickViewDue
// takes the current time as an argument.
TEST(KhataQuickView, DuePill) {
  BoardFixture f(1);
  RedesignHomeQueries q(*f.db);
  // The column holds unix seconds of local midnight. The update has to come before the item is
  // read, because the item keeps the values it was read with.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"),
                         toUnixSeconds(localMidnight(QDate(2025, 5, 11))));
  const auto item = q.khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  struct Case {
    QDate today;
    const char* text;
    bool late;
  };
  // Calendar days are counted, not elapsed hours. At 18:00 on 11 May the khata is still "Due
  // today" although its midnight is 18 hours past, and from 18:00 on 6 May the pill says 5d
  // although just 4 days and 6 hours remain.
  const Case cases[] = {{QDate(2025, 5, 14), "3d late", true}, {QDate(2025, 5, 11), "Due today", false},
                        {QDate(2025, 5, 6), "Due in 5d", false}};
  for (const Case& c : cases) {
    const auto due = quickViewDue(*item, QDateTime(c.today, QTime(18, 0)));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->text, QString::fromUtf8(c.text));
    EXPECT_EQ(due->late, c.late);
  }
  // The item is read again to pick up the zero balance. Nothing is owed now, so there is no pill
  // at all, even with the due date three days past.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = 0 WHERE id = 'k0001'"));
  EXPECT_FALSE(quickViewDue(*q.khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz")),
                            QDateTime(QDate(2025, 5, 14), QTime(9, 0))));
}

TEST(KhataQuickView, NewDueDateKeepsDetailsEditedAfterTheViewOpened) {
  BoardFixture f(1);
  // This item is read before the rename below and passed to the write afterwards, so it still
  // carries the old name and description. Writing its fields back whole would undo the other
  // device's edit, which is what the checks on the row guard against.
  const auto item = RedesignHomeQueries(*f.db).khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  // Another device renames the khata and changes its description meanwhile.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET name = 'Fridge', description = 'blue one', khata_no = 44 "
                                        "WHERE id = 'k0001'"));
  OwnerPermissions owner;
  KhataRepo khatas(*f.db);
  InstallmentRepo plans(*f.db);
  const QDateTime day = localMidnight(QDate(2025, 6, 1));
  ASSERT_TRUE(writeNewDueDate(*f.db, khatas, plans, owner, *item, day, QStringLiteral("owner-1")));
  const auto row = query::queryOne<db::KhatasTable>(f.db->connection(), QStringLiteral("SELECT * FROM khatas WHERE id = 'k0001'"));
  ASSERT_TRUE(row);
  // The checks go against the stored row, not the item: the date is the new one, while the name,
  // description and number are those set after the item was read.
  EXPECT_EQ(row->dueDate(), day);
  EXPECT_EQ(row->name(), QStringLiteral("Fridge"));
  EXPECT_EQ(row->description(), QStringLiteral("blue one"));
  EXPECT_EQ(row->khataNo(), 44);
  // The local write must also leave a row in the outbox. The check asks for at least one and does
  // not fix how many rows a single change makes.
  EXPECT_GE(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'khatas'")), 1);
  // A khata trashed, or removed for good, while the picker was open is left alone, and
  // the write says so in the words for a row gone rather than ending without a word.
  const qint64 queued = query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
  // First the row is merely marked as deleted and still exists, then it is removed below. Both
  // states must end in RowGone. The date passed is one day past the stored one, so there is a real
  // change to refuse.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET deleted_at = 1 WHERE id = 'k0001'"));
  EXPECT_THROW(writeNewDueDate(*f.db, khatas, plans, owner, *item, day.addDays(1), QStringLiteral("owner-1")), RowGone);
  f.db->connection().run(QStringLiteral("DELETE FROM khatas WHERE id = 'k0001'"));
  EXPECT_THROW(writeNewDueDate(*f.db, khatas, plans, owner, *item, day.addDays(1), QStringLiteral("owner-1")), RowGone);
  // Neither refused write may leave anything in the outbox. The plain SQL statements above add
  // nothing there either, so the count must match exactly.
  EXPECT_EQ(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), queued);
}

// Checks the round trip: on() adds the section to a location and of() reads it back. The parameter
// is joined with '?' when the location has no query yet and with '&' when it has one, so tab=2
// survives.
TEST(KhataQuickView, OpenSectionOfALocation) {
  struct Case {
    const char* location;
    const char* section;
    const char* joined;
  };
  const Case cases[] = {{"/ledger/k1", "schedule", "/ledger/k1?open=schedule"},
                        {"/customer/p1?tab=2", "guarantees", "/customer/p1?tab=2&open=guarantees"}};
  for (const Case& c : cases) {
    const QString joined = OpenSection::on(QString::fromUtf8(c.location), QString::fromUtf8(c.section));
    EXPECT_EQ(joined, QString::fromUtf8(c.joined));
    EXPECT_EQ(OpenSection::of(joined), QString::fromUtf8(c.section));
  }
  EXPECT_EQ(OpenSection::of(QStringLiteral("/ledger/k1")), std::nullopt);
  // An open parameter with no value reads the same as a missing one.
  EXPECT_EQ(OpenSection::of(QStringLiteral("/ledger/k1?open=")), std::nullopt);
}

// A customer with three khatas who stands guarantor for three khatas of three owners,
// with one call on record.
struct QuickViewShop : BoardFixture {
  // Adds to the four khatas of the base fixture. Customer p0001 ends up with k0001, k0101 and
  // k0102, and guarantees k0002 to k0004, which belong to others. The totals and counts expected
  // in the tests below depend on these rows and balances.
  QuickViewShop() : BoardFixture(4) {
    auto& c = db->connection();
    for (const auto& [id, no, balance] : {std::tuple{"k0101", 101, 2000}, std::tuple{"k0102", 102, 3000}})
      c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, entries_local_complete, "
                           "opened_at, created_at, updated_at) VALUES (?, 'biz', 'p0001', '', ?, ?, 1, 0, 0, 0)"),
            QString::fromUtf8(id), qint64(no), qint64(balance));
    for (const char* k : {"k0002", "k0003", "k0004"})
      c.run(QStringLiteral("INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) "
                           "VALUES (?, 'biz', ?, 'p0001', 0, 0)"),
            QStringLiteral("g-") + QString::fromUtf8(k), QString::fromUtf8(k));
    // The note is padded with spaces so that the expected line shows it gets trimmed. The call is
    // placed at 01:00 local time on 9 May.
    c.run(QStringLiteral("INSERT INTO call_logs (id, business_id, party_id, outcome, note, called_at, created_at, updated_at) "
                         "VALUES ('c1', 'biz', 'p0001', 'promised', '  will pay friday ', ?, 0, 0)"),
          toUnixSeconds(localMidnight(QDate(2025, 5, 9)).addSecs(3600)));
  }
  // Reads the item afresh on every call, so SQL run beforehand is reflected in it. The result is
  // dereferenced unchecked: the id must be one the board query finds.
  KhataBoardItem item(const QString& id) {
    return *RedesignHomeQueries(*db).khataBoardItemById(id, std::nullopt, QStringLiteral("biz"));
  }
  // Relies on a naming rule: a row called X holds an AutoText called XText. An empty result means
  // the row is missing or hidden, without telling which. isHidden() looks at the row's own flag,
  // so it works although the outer widget is not shown.
  QString line(QWidget* view, const char* name) {
    auto* w = view->findChild<QWidget*>(QString::fromUtf8(name));
    if (!w || w->isHidden()) return {};
    return view->findChild<AutoText*>(QString::fromUtf8(name) + QStringLiteral("Text"))->text();
  }
};

TEST(KhataQuickView, InfoLinesFollowTheCustomer) {
  QuickViewShop f;
  QWidget outer;
  // The view is declared after the fixture and the outer widget, so it is destroyed first, while
  // the container and database it was given still exist.
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0001")), false));
  view->resize(390, 900);
  view->show();
  BoardFixture::settle();
  const QString total = formatPaisa(5000 + 2000 + 3000, u"PKR");
  EXPECT_EQ(f.line(view.get(), "qvOtherKhatas"), QStringLiteral("3 khatas · ") + total);
  // Owners counted newest khata first: Customer 4, then two others.
  EXPECT_EQ(f.line(view.get(), "qvGuarantees"), QStringLiteral("Guarantees 3 khatas of Customer 4 +2"));
  EXPECT_EQ(f.line(view.get(), "qvLastCall"), QStringLiteral("Last call ") +
                                                 formatDateShort(localMidnight(QDate(2025, 5, 9)).addSecs(3600)) +
                                                 QStringLiteral(" \u2014 \"will pay friday\""));
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvFigures")));
  // The last argument of makeKhataQuickView decides this button: with false it is not created,
  // with true, as for the second view below, it is there.
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvHideFromHome")));
  // The lines follow their reads while the sheet is open; the money card does not.
  f.db->transaction([&] { f.db->connection().run(QStringLiteral("UPDATE khatas SET deleted_at = 1 WHERE id = 'k0102'")); });
  BoardFixture::settle();
  // The khata marked as deleted leaves both the count and the sum: 5000 + 2000 = 7000 paisa over
  // two khatas.
  EXPECT_EQ(f.line(view.get(), "qvOtherKhatas"), QStringLiteral("2 khatas · ") + formatPaisa(7000, u"PKR"));
  f.db->transaction([&] { f.db->connection().run(QStringLiteral("DELETE FROM call_logs")); });
  BoardFixture::settle();
  // Without calls the row stays and changes its wording, unlike the khata and guarantee lines,
  // which go away when they have nothing to say.
  EXPECT_EQ(f.line(view.get(), "qvLastCall"), QStringLiteral("No calls yet"));
  test::savePng(view.get(), QStringLiteral("khatas_quick_view_lines_390"));

  // A single khata, a customer who guarantees nothing: neither line.
  std::unique_ptr<QWidget> other(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0002")), true));
  other->show();
  BoardFixture::settle();
  EXPECT_TRUE(f.line(other.get(), "qvOtherKhatas").isEmpty());
  EXPECT_TRUE(f.line(other.get(), "qvGuarantees").isEmpty());
  EXPECT_TRUE(other->findChild<QWidget*>(QStringLiteral("qvHideFromHome")));
}

TEST(KhataQuickView, InstallmentStripLateAndNextParts) {
  QuickViewShop f;
  auto& c = f.db->connection();
  c.run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
                       "VALUES ('plan', 'biz', 'k0001', 'active', 0, 0)"));
  // Dates are set relative to the real current day, since the view is not handed a clock as
  // quickViewDue is.
  const QDate today = QDate::currentDate();
  struct Part {
    int seq, days;
    qint64 amount, paid;
  };
  // Part 1 is paid. Part 2 is three days late and owes 1000 - 400 = 600. Part 3, due in five days,
  // is the next one, and part 4 lies beyond it. The part payment on 2 does not make it a paid
  // qist, hence "1 of 4" further down.
  for (const Part& p : {Part{1, -40, 1000, 1000}, Part{2, -3, 1000, 400}, Part{3, 5, 1000, 0}, Part{4, 35, 1000, 0}})
    c.run(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, "
                         "updated_at) VALUES (?, 'biz', 'plan', ?, ?, ?, ?, 0, 0)"),
          QStringLiteral("i%1").arg(p.seq), qint64(p.seq), toUnixSeconds(localMidnight(today.addDays(p.days))), p.amount, p.paid);
  QWidget outer;
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0001")), false));
  view->resize(390, 900);
  view->show();
  BoardFixture::settle();
  // isVisibleTo() asks whether the strip would show if the view did. Plain isVisible() would also
  // depend on the outer widget, which is not shown here.
  ASSERT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvQistStrip"))->isVisibleTo(view.get()));
  const QString late = view->findChild<QLabel*>(QStringLiteral("qvQistLate"))->text();
  EXPECT_TRUE(late.contains(QStringLiteral("1 qist late"))) << late.toStdString();
  EXPECT_TRUE(late.contains(formatPaisa(600, u"PKR"))) << late.toStdString();
  EXPECT_TRUE(late.contains(QStringLiteral("oldest 3d"))) << late.toStdString();
  const QString next = view->findChild<QLabel*>(QStringLiteral("qvQistNext"))->text();
  EXPECT_TRUE(next.contains(QStringLiteral("Next qist ") + formatPaisa(1000, u"PKR"))) << next.toStdString();
  EXPECT_TRUE(next.contains(QStringLiteral("Due in 5d"))) << next.toStdString();
  EXPECT_EQ(f.line(view.get(), "qvQistProgress"), QStringLiteral("Qist 1 of 4 paid  \u00B7  See schedule"));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    // Built inside the theme scope and destroyed before that scope ends. The first view stays
    // alive alongside, as it is needed again for the last check.
    std::unique_ptr<QWidget> shown(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0001")), true));
    shown->resize(390, 900);
    shown->show();
    BoardFixture::settle();
    test::savePng(shown.get(), QStringLiteral("khatas_quick_view_installments_390_%1").arg(dark ? u"dark" : u"light"));
  }
  // Everything paid: the strip goes.
  f.db->transaction([&] { c.run(QStringLiteral("UPDATE installments SET paid_paisa = amount_paisa")); });
  BoardFixture::settle();
  // The strip is hidden, not deleted: the lookup must still find it, or this line would
  // dereference null.
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvQistStrip"))->isVisibleTo(view.get()));
}

TEST(KhataQuickView, PermissionsGateMoneyContactAndCalls) {
  QuickViewShop f;
  QSet<QString> denied{QStringLiteral("view_balances"), QStringLiteral("view_calls"), QStringLiteral("chat_customers"),
                       QStringLiteral("edit_khata")};
  // A separate container with its own permission answers: every key is granted except the denied
  // ones. The shared_ptr has an empty deleter because the fixture keeps ownership of the database,
  // so the fixture must outlive this container.
  ProviderContainer member(std::vector<Override>{
      dbProvider.overrideWithValue(std::shared_ptr<AppDb>(f.db.get(), [](AppDb*) {})),
      hasPermProvider.overrideWith([denied](Ref&, const QString& key) { return std::make_shared<bool>(!denied.contains(key)); })});
  member.read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  QWidget outer;
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, member, f.item(QStringLiteral("k0001")), false));
  view->show();
  BoardFixture::settle();
  // Without the right to see balances the number of khatas still shows, and a dash takes the place
  // of the sum.
  EXPECT_EQ(f.line(view.get(), "qvOtherKhatas"), QStringLiteral("3 khatas · \u2014"));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvFigures")));
  // Two kinds of refusal are told apart here: the figures and the last call are not created at
  // all, while the message and new due buttons exist but are disabled. Remind stays enabled with
  // these four rights denied.
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvLastCall")));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvMessage"))->isEnabled());
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvNewDue"))->isEnabled());
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvRemind"))->isEnabled());

  // A settled khata: the second row is off whatever the rights.
  std::unique_ptr<QWidget> settled(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0003")), false));
  settled->show();
  BoardFixture::settle();
  for (const char* name : {"qvRemind", "qvNewDue", "qvNextCall"})
    EXPECT_FALSE(settled->findChild<QWidget*>(QString::fromUtf8(name))->isEnabled()) << name;
  // The fixture's own container shows the figures for k0001, so their absence here comes from the
  // khata being settled.
  EXPECT_FALSE(settled->findChild<QWidget*>(QStringLiteral("qvFigures")));
}

TEST(KhataQuickView, OpenSheetIsRecordedForTheNextStartUntilItCloses) {
  QuickViewShop f;
  // Switched on before the sheet opens, so that opening it leaves a record.
  f.container->read(resumeEnabledProvider).set(true);
  QWidget window;
  window.resize(1280, 800);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, f.container.get());
  stack->replaceAll(new QLabel(QStringLiteral("board")), QStringLiteral("board"));
  window.show();
  BoardFixture::settle();
  // The call runs until the sheet closes, so it is started without waiting, and run->done tells
  // later whether it has finished.
  auto run = test::startVoid(showKhataQuickView(stack->top(), *f.container, f.item(QStringLiteral("k0001")), true));
  BoardFixture::settle();
  EXPECT_EQ(f.db->getSetting(QStringLiteral("resume_quick_view")), QStringLiteral("owner-1|shopkeeper|k0001|1"));
  QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("khataQuickView"));
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(NavStack::of(sheet));
  // The sheet is closed through the stack that holds it. The pointer must not be used after this,
  // as the pop may destroy the sheet.
  NavStack::of(sheet)->pop();
  test::settle(10);
  EXPECT_TRUE(run->done);
  EXPECT_FALSE(f.db->getSetting(QStringLiteral("resume_quick_view")));
}

// A long name and a long line stop at two lines and end in an ellipsis, neither
// wrapping on nor cut off mid-line.
TEST(KhataQuickView, LongTextsStopAtTwoLinesWithAnEllipsis) {
  QuickViewShop f;
  const QString longName = QStringLiteral("Muhammad Abdul Rehman Qureshi and Sons General Store Wholesale Traders");
  // Both texts are changed before the item is read and the view built, so the first layout already
  // has the long versions.
  f.db->connection().run(QStringLiteral("UPDATE parties SET name = ? WHERE id = 'p0001'"), longName);
  f.db->connection().run(QStringLiteral("UPDATE call_logs SET note = ?"),
                         QStringLiteral("will pay on friday after the market closes, said to call his brother first and "
                                        "then come to the shop with the remaining amount in cash"));
  QWidget outer;
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, *f.container, f.item(QStringLiteral("k0001")), false));
  view->resize(390, 900);
  view->show();
  BoardFixture::settle();
  for (const char* name : {"qvName", "qvLastCallText"}) {
    SCOPED_TRACE(name);
    auto* text = view->findChild<AutoText*>(QString::fromUtf8(name));
    ASSERT_TRUE(text);
    // content() gives the limits that were asked for and item() the laid-out result. Both are
    // checked, since a limit of two lines alone does not show that the text reached it and was
    // shortened. The width of 390 set above is what makes these texts wrap.
    EXPECT_EQ(text->content().maxLines, 2);
    EXPECT_EQ(text->content().overflow, TextOverflow::ellipsis);
    const AutoTextItem& laid = text->item();
    EXPECT_EQ(laid.lineCount(), 2);
    EXPECT_TRUE(laid.isElided());
  }
  test::savePng(view.get(), QStringLiteral("khatas_quick_view_long_390"));
}

TEST(KhataQuickView, Pictures) {
  BoardFixture f(2);
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"),
                         toUnixSeconds(localMidnight(QDate::currentDate().addDays(-3))));
  // Gives the customer a WhatsApp number but no phone number, so the two buttons must differ:
  // WhatsApp enabled, call disabled.
  f.db->connection().run(QStringLiteral("UPDATE parties SET whatsapp = '03001234567' WHERE id = 'p0001'"));
  const auto item = RedesignHomeQueries(*f.db).khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  QWidget outer;
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, *f.container, *item, true));
  view->resize(390, 560);
  view->show();
  BoardFixture::settle();
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvHideFromHome")));
  auto* whatsapp = view->findChild<QPushButton*>(QStringLiteral("qvWhatsApp"));
  ASSERT_TRUE(whatsapp);
  EXPECT_TRUE(whatsapp->isEnabled());
  // The WhatsApp button wears the green WhatsApp mark.
  const QImage mark = whatsapp->icon().pixmap(whatsapp->iconSize()).toImage();
  bool green = false;
  // Both loops also test the flag, so the scan stops at the first matching pixel instead of
  // overwriting the result with a later one.
  for (int y = 0; y < mark.height() && !green; ++y)
    for (int x = 0; x < mark.width() && !green; ++x) {
      const QColor c = mark.pixelColor(x, y);
      // rgb() leaves the alpha out of the comparison, so it is tested separately: a faint, nearly
      // transparent pixel of the right colour does not count as the mark.
      green = c.alpha() > 200 && c.rgb() == QColor::fromRgba(WhatsAppIcon::kGreen).rgb();
    }
  EXPECT_TRUE(green);
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvCall"))->isEnabled());  // no phone number
  test::savePng(view.get(), QStringLiteral("khatas_quick_view_390"));
}

}  // namespace
}  // namespace qirvane
