// The customer portal, end to end: the owner (device A) gives one of two customers an
// app login when adding them, sells to them on credit, adds the shop's payment method and
// records a complaint of the other customer. The customer signs in on device C and lands
// on the page that sends customers to the phone app, and is killed with SIGKILL there.
// Started again, the device opens on the same page without a new sign-in; with the route
// guard's verdict allowing customer mode (as the desktop build would, once it serves
// customers) the customer's pages show their own khata with its entries only, and the
// backend gives them neither the other customer's rows nor a write to them. The customer
// reports a payment with a note against the shop's method and opens a complaint; the
// owner confirms the payment (the khata's balance moves on both devices) and answers the
// complaint; the customer sees both. Both databases then hold the same rows of the
// customer.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <string_view>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/repos/social_repos.h"
#include "core/util/payload.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/comms/complaint_list_screen.h"
#include "features/payments/confirmations_screen.h"
#include "features/portal/customer_complaint_detail.h"
#include "features/portal/customer_complaint_screens.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_ledger_screen.h"
#include "features/portal/customer_shell.h"
#include "features/portal/pay_form_screen.h"
#include "features/portal/payments_screen.h"
#include "road_support.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace portal_road {

const QString kShop = QStringLiteral("Madina Cloth House");
const QString kCustomer = QStringLiteral("Imran Qureshi");
const QString kOther = QStringLiteral("Zeeshan Ali");
const QString kMethod = QStringLiteral("JazzCash");
const QString kPayNote = QStringLiteral("Sent from my JazzCash on Friday");
const QString kComplaint = QStringLiteral("The lawn suit came one size small");
const QString kOtherComplaint = QStringLiteral("The delivery came two days late");
const QString kAnswer = QStringLiteral("Sorry! Bring it back and we will change it");
const QString kBroadcast = QStringLiteral("Eid sale: all lawn 20% off");
constexpr qint64 kSale = 250000;
constexpr qint64 kPaid = 100000;

// Files the devices leave each other beside their homes: the customer's login, the
// other customer's party id.
QString besideHomes(const char* name) { return qEnvironmentVariable(kHomeVar) + QStringLiteral("/../") + QLatin1String(name); }
QString loginFile() { return besideHomes("customer-login.txt"); }
QString otherPartyFile() { return besideHomes("other-party.txt"); }
QString otherComplaintFile() { return besideHomes("other-complaint.txt"); }

void keepLine(const QString& file, const QString& line) {
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(line.toUtf8());
}
QString keptLine(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// Typing into a text box of several lines, as a person does.
void typeInto(RoadDevice& d, const QString& name, const QString& text) {
  QTextEdit* e = nullptr;
  ASSERT_TRUE(until([&] { return (e = d.find<QTextEdit>(name)) != nullptr; }, 10000)) << name.toStdString();
  QTest::mouseClick(e->viewport(), Qt::LeftButton);
  QTest::keyClicks(e, text);
  RoadDevice::settle();
  EXPECT_EQ(e->toPlainText(), text) << name.toStdString();
}

// A button clicked once it shows (a page just opened may still be reading).
void press(RoadDevice& d, const QString& name) {
  ASSERT_TRUE(until([&] { return d.find<QAbstractButton>(name) != nullptr; }, 10000)) << name.toStdString();
  d.click(name);
}

// A shown button among several of one name, by its text.
void clickText(RoadDevice& d, const QString& name, const QString& text) {
  QPushButton* hit = nullptr;
  ASSERT_TRUE(until([&] {
    hit = nullptr;
    for (QPushButton* b : d.window().findChildren<QPushButton*>(name))
      if (b->isVisibleTo(&d.window()) && b->text() == text) hit = b;
    return hit != nullptr;
  })) << text.toStdString();
  QTest::mouseClick(hit, Qt::LeftButton);
  RoadDevice::settle();
}

// A row of a list view by the text it shows, clicked.
void clickRow(RoadDevice& d, const QString& list, const QString& text) {
  QListView* view = nullptr;
  int row = -1;
  ASSERT_TRUE(until([&] {
    view = d.find<QListView>(list);
    if (!view || !view->model()) return false;
    for (int i = 0; i < view->model()->rowCount(); ++i)
      if (view->model()->index(i, 0).data().toString() == text) row = i;
    return row >= 0;
  })) << text.toStdString();
  const QModelIndex at = view->model()->index(row, 0);
  view->scrollTo(at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
  RoadDevice::settle();
}

// The first row of a painted list, clicked once it shows.
void clickFirstRow(QListView* view) {
  ASSERT_NE(view, nullptr);
  const QModelIndex at = view->model()->index(0, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
  RoadDevice::settle();
}

qint64 balance(RoadDevice& d) { return d.count(QStringLiteral("SELECT balance_paisa FROM khatas")); }

// Back from the pages over a shell until `shown` shows.
void backTo(RoadDevice& d, const QString& shown) {
  for (int i = 0; i < 4 && !d.find(shown); ++i)
    for (const QString& back : {QStringLiteral("walletBack"), QStringLiteral("ledgerBack")})
      if (d.find(back)) {
        d.click(back);
        break;
      }
  ASSERT_TRUE(until([&] { return d.find(shown) != nullptr; })) << shown.toStdString();
}

// The owner's More tab, and one of its rows.
void ownerMore(RoadDevice& d, const QString& row) {
  backTo(d, QStringLiteral("navMore"));
  d.click(QStringLiteral("navMore"));
  d.tap(row);
}

// The customer shell's last tab (More), and one of its rows by its text.
void customerMore(RoadDevice& d, const QString& row) {
  backTo(d, QStringLiteral("customerNav0"));
  QString last;
  for (int i = 0; i < 8; ++i)
    if (d.find(QStringLiteral("customerNav%1").arg(i))) last = QStringLiteral("customerNav%1").arg(i);
  ASSERT_FALSE(last.isEmpty());
  d.tap(last);
  clickText(d, QStringLiteral("custMoreRow"), row);
}

// Customer mode through the route guard's verdict, on the customer's own shell.
void enterCustomerMode(RoadDevice& d) {
  setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
  AppRouter::instance().go(QStringLiteral("/customer"));
  ASSERT_TRUE(until([&] { return d.findOf<CustomerShell>() != nullptr; }));
}

void ownerSetUp(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  // The customer, with an app login from the offer after saving.
  addCustomer(d, kCustomer, QStringLiteral("03125556677"), true);
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("10_customer_login"));
  keepShownLogin(d, loginFile());
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("credentialDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("partyFormSave")) == nullptr; }));
  addCreditKhata(d, kCustomer, QStringLiteral("Lawn suit"), QStringLiteral("1"), QStringLiteral("2500"));
  if (::testing::Test::HasFatalFailure()) return;
  if (d.find(QStringLiteral("ledgerBack"))) d.click(QStringLiteral("ledgerBack"));
  // Another customer, without a login.
  addCustomer(d, kOther, QStringLiteral("03137778899"));
  if (::testing::Test::HasFatalFailure()) return;
  keepLine(otherPartyFile(), d.text(QStringLiteral("SELECT id FROM parties WHERE name = '%1'").arg(kOther)));
  ASSERT_TRUE(until([&] { return balance(d) == kSale; }));

  // The shop has no payment method yet: More, Payment methods, Add.
  ownerMore(d, QStringLiteral("morePaymentMethods"));
  press(d, QStringLiteral("methodsAdd"));
  d.type(QStringLiteral("methodLabel"), kMethod);
  d.type(QStringLiteral("methodAccountTitle"), kShop);
  d.type(QStringLiteral("methodAccountNumber"), QStringLiteral("0300 1234567"));
  d.shot(QStringLiteral("11_payment_method"));
  press(d, QStringLiteral("methodSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM payment_methods WHERE deleted_at IS NULL")) == 1; }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("methodSave")) == nullptr; }));

  // The other customer's complaint, taken down by the shop: More, Complaints, New.
  ownerMore(d, QStringLiteral("moreComplaints"));
  press(d, QStringLiteral("complaintsNew"));
  press(d, QStringLiteral("complaintCustomer"));
  clickRow(d, QStringLiteral("partyPickerList"), kOther);
  if (::testing::Test::HasFatalFailure()) return;
  d.type(QStringLiteral("complaintTitle"), QStringLiteral("Late delivery"));
  typeInto(d, QStringLiteral("complaintBodyField"), kOtherComplaint);
  d.shot(QStringLiteral("12_other_complaint"));
  press(d, QStringLiteral("complaintSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM complaints")) == 1; }));
  keepLine(otherComplaintFile(), d.text(QStringLiteral("SELECT id FROM complaints")));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

// The customer signs in: the desktop sends customers to the phone app.
void customerSignsIn(RoadDevice& d) {
  const QStringList login = keptLogin(loginFile());
  ASSERT_EQ(login.size(), 2);
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn(login[0], login[1]);
  const QString at = d.landing({QStringLiteral("/login")});
  d.shot(QStringLiteral("02_customer_signed_in"));
  ASSERT_EQ(at, QStringLiteral("/access-blocked"));
  waitToBeKilled();
}

// What the backend keeps from a customer: the other customer's rows are not read (each
// table answers the customer's own rows alone, as many as the customer wrote), and
// writes of another party's rows or of answers that are the shop's are refused.
void backendKeepsOthersRows(RoadDevice& d, const QString& business, const QString& ownParty) {
  const QString other = keptLine(otherPartyFile());
  ASSERT_FALSE(other.isEmpty());
  ASSERT_FALSE(keptLine(otherComplaintFile()).isEmpty());
  struct Read {
    const char* table;
    int own;  // -1: any number
  };
  for (const Read& r : {Read{"parties", 1}, Read{"payment_submissions", 1}, Read{"complaints", 1}, Read{"complaint_updates", -1}}) {
    TableQuery q;
    q.table = QString::fromLatin1(r.table);
    const QList<Payload> rows = await(d.client()->select(q));
    if (r.own >= 0) {
      EXPECT_EQ(rows.size(), r.own) << r.table;
    }
    for (const Payload& p : rows)
      EXPECT_EQ((r.table == std::string_view("parties") ? p.str(QStringLiteral("id")) : p.str(QStringLiteral("party_id"))).toStdString(),
                ownParty.toStdString())
          << r.table;
  }
  struct Write {
    const char* table;
    Payload row;
  };
  auto row = [&](const QString& id, const QString& party) {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), business).set(QStringLiteral("party_id"), party);
    return p;
  };
  const QList<Write> writes = {
      {"parties", Payload()
                      .set(QStringLiteral("id"), QStringLiteral("not-mine"))
                      .set(QStringLiteral("business_id"), business)
                      .set(QStringLiteral("name"), kOther)},
      // A payment reported as the other customer.
      {"payment_submissions", Payload(row(QStringLiteral("sub-other"), other))
                                  .set(QStringLiteral("amount_paisa"), 500)
                                  .set(QStringLiteral("status"), QStringLiteral("pending"))},
      // Its own report, confirmed by itself.
      {"payment_submissions", Payload(row(QStringLiteral("sub-self"), ownParty))
                                  .set(QStringLiteral("amount_paisa"), 500)
                                  .set(QStringLiteral("status"), QStringLiteral("confirmed"))},
      // A complaint in the other customer's name.
      {"complaints", Payload(row(QStringLiteral("cmp-other"), other))
                         .set(QStringLiteral("body"), QStringLiteral("Not mine"))
                         .set(QStringLiteral("status"), QStringLiteral("pending"))},
      // A message on the other customer's complaint.
      {"complaint_updates", Payload(row(QStringLiteral("upd-other"), ownParty))
                                .set(QStringLiteral("complaint_id"), keptLine(otherComplaintFile()))
                                .set(QStringLiteral("kind"), QStringLiteral("message"))
                                .set(QStringLiteral("body"), QStringLiteral("Hello"))},
  };
  for (const Write& w : writes) {
    QString code;
    try {
      await(d.client()->upsert(QString::fromLatin1(w.table), {w.row}));
    } catch (const AppError& e) {
      code = e.code();
    }
    EXPECT_EQ(code.toStdString(), "42501") << w.table << " " << w.row.str(QStringLiteral("id")).toStdString();
  }
}

void customerAgain(RoadDevice& d) {
  d.start();
  // The session survived the kill: the same page, no sign-in.
  ASSERT_EQ(d.landing(), QStringLiteral("/access-blocked"));
  d.shot(QStringLiteral("03_blocked_after_kill"));
  enterCustomerMode(d);
  if (::testing::Test::HasFatalFailure()) return;
  // Their own khata with its sale, and nothing of the other customer.
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == 1; }, 60000));
  EXPECT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM entries")) == 1 && balance(d) == kSale; }, 60000))
      << "entries " << d.count(QStringLiteral("SELECT COUNT(*) FROM entries")) << ", balance " << balance(d);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = 'Zeeshan Ali'")), 0);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM parties")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM complaints")), 0);
  d.idle();
  d.shot(QStringLiteral("04_customer_home"));

  const QString business = d.text(QStringLiteral("SELECT business_id FROM parties"));
  const QString party = d.text(QStringLiteral("SELECT id FROM parties"));

  // "Pay now", "Make a payment": the amount, the shop's method, a note.
  press(d, QStringLiteral("custHomePay"));
  ASSERT_TRUE(until([&] { return d.findOf<PayScreen>() != nullptr; }));
  press(d, QStringLiteral("payMakePayment"));
  const QString method = d.text(QStringLiteral("SELECT id FROM payment_methods"));
  ASSERT_FALSE(method.isEmpty());
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("payMethod_") + method) != nullptr; }));
  d.type(QStringLiteral("payAmount"), QStringLiteral("1000"));
  d.tap(QStringLiteral("payMethod_") + method);
  d.type(QStringLiteral("payNote"), kPayNote);
  d.shot(QStringLiteral("05_pay_form"));
  press(d, QStringLiteral("paySubmit"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM payment_submissions")) == 1; }));
  EXPECT_EQ(d.text(QStringLiteral("SELECT status || '|' || amount_paisa || '|' || note || '|' || payment_method_id FROM payment_submissions")),
            QStringLiteral("pending|%1|%2|%3").arg(kPaid).arg(kPayNote, method));
  PayScreen* pay = nullptr;
  ASSERT_TRUE(until([&] { return (pay = d.findOf<PayScreen>()) && pay->submissionCount() == 1; }));
  d.shot(QStringLiteral("06_payment_waiting"));

  // More, "Complaints": the first one, written as the customer.
  customerMore(d, QStringLiteral("Complaints"));
  if (::testing::Test::HasFatalFailure()) return;
  press(d, QStringLiteral("ccEmptyNew"));
  d.type(QStringLiteral("ccTitle"), QStringLiteral("Wrong size"));
  typeInto(d, QStringLiteral("ccBody"), kComplaint);
  d.shot(QStringLiteral("07_complaint"));
  press(d, QStringLiteral("ccSend"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM complaints")) == 1; }));
  ASSERT_TRUE(until([&] { return d.findOf<CustomerComplaintDetailScreen>() != nullptr; }));
  ASSERT_TRUE(d.synced()) << d.waitingRows();

  backendKeepsOthersRows(d, business, party);
  setDesktopVerdictSource({});
}

// The owner confirms the payment onto the khata and answers the complaint.
void ownerAnswers(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM payment_submissions WHERE status = 'pending'")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM complaints")) == 2; }, 60000));

  // More, "Payment confirmations", the report's "Confirm": the entry form filled from it.
  ownerMore(d, QStringLiteral("moreConfirmations"));
  ConfirmationsScreen* screen = nullptr;
  ASSERT_TRUE(until([&] { return (screen = d.findOf<ConfirmationsScreen>()) && screen->rows().size() == 1 && screen->rows()[0].party; }));
  EXPECT_TRUE(screen->detailLines(0).contains(kPayNote)) << screen->detailLines(0).join(QLatin1Char('|')).toStdString();
  d.idle();
  d.shot(QStringLiteral("20_confirmations"));
  QListView* list = screen->list();
  const QRect card = list->visualRect(list->model()->index(0, 0));
  auto* cards = qobject_cast<SubmissionCardDelegate*>(list->itemDelegate());
  ASSERT_NE(cards, nullptr);
  QPointF confirm;
  for (const auto& [answer, rect] : cards->buttons(card))
    if (answer == SubmissionAnswer::confirm) confirm = rect.center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, confirm.toPoint());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entrySave")) != nullptr; }));
  d.shot(QStringLiteral("21_confirm_entry"));
  d.click(QStringLiteral("entrySave"));
  ASSERT_TRUE(until([&] { return balance(d) == kSale - kPaid; })) << balance(d);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM payment_submissions WHERE status = 'confirmed' AND confirmed_entry_id IS NOT NULL")), 1);

  // More, "Complaints", the customer's one: the answer.
  ownerMore(d, QStringLiteral("moreComplaints"));
  ComplaintsScreen* complaints = nullptr;
  int row = -1;
  ASSERT_TRUE(until([&] {
    if (!(complaints = d.findOf<ComplaintsScreen>()) || !complaints->loaded()) return false;
    const QList<db::Complaint> shown = complaints->shown();
    for (int i = 0; i < shown.size(); ++i)
      if (shown[i].body() == kComplaint) row = i;
    return row >= 0;
  }));
  QListView* rows = complaints->list();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
  RoadDevice::settle();
  d.type(QStringLiteral("complaintReply"), kAnswer);
  press(d, QStringLiteral("complaintSend"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM complaint_updates WHERE body = '%1'").arg(kAnswer)) == 1; }));
  d.idle();
  d.shot(QStringLiteral("22_complaint_answered"));

  // A broadcast to the customers with a login, once as an alert and once as a message.
  const QString shop = d.text(QStringLiteral("SELECT id FROM businesses"));
  const QString me = d.text(QStringLiteral("SELECT owner_id FROM businesses"));
  BroadcastRepo broadcasts(d.db());
  ChatRepo chat(d.db());
  for (const char* channel : {"alert", "message"})
    EXPECT_EQ(broadcasts.send(me, std::nullopt, Payload().set(QStringLiteral("type"), "all"), kBroadcast, shop, QString::fromLatin1(channel),
                              &chat, std::nullopt, std::nullopt, kShop),
              1);
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

// The customer sees the confirmed payment, the khata's new balance and the answer.
void customerSees(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/access-blocked"));
  enterCustomerMode(d);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM payment_submissions WHERE status = 'confirmed'")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM entries")) == 2 && balance(d) == kSale - kPaid; }, 60000))
      << "entries " << d.count(QStringLiteral("SELECT COUNT(*) FROM entries")) << ", balance " << balance(d);
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'payment_confirmed'")) == 1; }, 60000));
  // The shop's broadcast reached it as a notice and as a chat message; the shop's log did not.
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE kind = 'broadcast'")) == 1; }, 60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM messages WHERE body LIKE '%%1%'").arg(kBroadcast)) == 1; }, 60000));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM shop_broadcasts")), 0);
  d.idle();
  d.shot(QStringLiteral("08_home_after_payment"));

  // The khata's page: the sale and the confirmed payment.
  d.tap(QStringLiteral("custKhataCard"));
  CustomerLedgerScreen* ledger = nullptr;
  ASSERT_TRUE(until([&] {
    return (ledger = d.findOf<CustomerLedgerScreen>()) && !ledger->showsPlaceholder() && ledger->paymentsList() &&
           ledger->paymentsList()->entries().size() == 1 && ledger->paymentsList()->entries()[0].amountPaisa() == kPaid;
  }));
  d.idle();
  d.shot(QStringLiteral("08b_khata_after_payment"));
  backTo(d, QStringLiteral("custHomePay"));

  // "Pay now": what is still owed, and the report confirmed.
  press(d, QStringLiteral("custHomePay"));
  PayScreen* pay = nullptr;
  ASSERT_TRUE(until([&] { return (pay = d.findOf<PayScreen>()) && pay->submissionCount() == 1; }));
  EXPECT_TRUE(until([&] { return pay->amountText() == formatPaisa(kSale - kPaid); })) << pay->amountText().toStdString();
  d.shot(QStringLiteral("09_payment_confirmed"));

  // More, "Complaints", the complaint: the shop's answer in the thread.
  customerMore(d, QStringLiteral("Complaints"));
  if (::testing::Test::HasFatalFailure()) return;
  CustomerComplaintsScreen* list = nullptr;
  ASSERT_TRUE(until([&] { return (list = d.findOf<CustomerComplaintsScreen>()) && list->complaintCount() == 1; }));
  clickFirstRow(list->list());
  CustomerComplaintDetailScreen* thread = nullptr;
  ASSERT_TRUE(until([&] {
    if (!(thread = d.findOf<CustomerComplaintDetailScreen>()) || !thread->showsThread()) return false;
    for (const ComplaintThreadItem& item : thread->thread())
      // The shop's bubble: here the tinted end side is the customer's own.
      if (item.kind == ComplaintThreadItem::Kind::bubble && !item.shop && item.update.body() == kAnswer) return true;
    return false;
  })) << d.text(QStringLiteral("SELECT group_concat(kind || ' ' || ifnull(body, '-') || ' ' || created_by, '; ') FROM complaint_updates")).toStdString()
      << " | shown " << (thread && thread->showsThread()) << " items " << (thread ? thread->thread().size() : -1)
      << " | at " << AppRouter::instance().currentLocation().toStdString();
  d.idle();
  d.shot(QStringLiteral("10_complaint_answer"));
  // Only their own complaint is here; the other customer's, opened by its address, shows nothing.
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM complaints")), 1);
  AppRouter::instance().pushLocation(QStringLiteral("/customer-complaint/") + keptLine(otherComplaintFile()));
  ASSERT_TRUE(until([&] {
    auto* other = d.findOf<CustomerComplaintDetailScreen>();
    return other && other != thread && other->loaded() && !other->showsThread();
  }));
  setDesktopVerdictSource({});
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

TEST(PortalRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("road_portal"), {
      {"owner", ownerSetUp},
      {"customer", customerSignsIn},
      {"customer-again", customerAgain},
      {"answer", ownerAnswers},
      {"customer-sees", customerSees},
  });
}

class PortalRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("PortalRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
  // A table's rows of the customer: those of the customer's party where the row names one.
  static QStringList customerRows(AppDb& db, const QString& table, const QString& party) {
    QStringList out;
    for (const QString& row : rowsOf(db, table)) {
      const QJsonObject o = QJsonDocument::fromJson(row.toUtf8()).object();
      const QString owner = table == u"parties" ? o.value(QStringLiteral("id")).toString() : o.value(QStringLiteral("party_id")).toString();
      if (!o.contains(QStringLiteral("party_id")) && table != u"parties") out << row;
      else if (owner == party) out << row;
    }
    return out;
  }
};

TEST_F(PortalRoad, ACustomerPaysAndComplainsAndSeesTheShopsAnswers) {
  const Run owner = device(QStringLiteral("a"), QStringLiteral("owner"));
  ASSERT_TRUE(owner.done()) << owner.output.toStdString();
  const Run customer = device(QStringLiteral("c"), QStringLiteral("customer"), QStringLiteral("shown"));
  ASSERT_TRUE(customer.output.contains(QStringLiteral("ROAD:shown"))) << customer.output.toStdString();
  EXPECT_EQ(customer.status, QProcess::CrashExit) << customer.output.toStdString();
  const Run again = device(QStringLiteral("c"), QStringLiteral("customer-again"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  const Run answer = device(QStringLiteral("a"), QStringLiteral("answer"));
  ASSERT_TRUE(answer.done()) << answer.output.toStdString();
  const Run sees = device(QStringLiteral("c"), QStringLiteral("customer-sees"));
  ASSERT_TRUE(sees.done()) << sees.output.toStdString();

  // The customer's rows and the shop's face alike on both devices.
  auto a = databaseOf(QStringLiteral("a"));
  auto c = databaseOf(QStringLiteral("c"));
  ASSERT_TRUE(a && c);
  const QString party = query::scalarOpt<QString>(c->connection(), QStringLiteral("SELECT id FROM parties")).value_or(QString());
  ASSERT_FALSE(party.isEmpty());
  for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("parties"), QStringLiteral("khatas"), QStringLiteral("entries"),
                               QStringLiteral("payment_methods"), QStringLiteral("payment_submissions"), QStringLiteral("complaints"),
                               QStringLiteral("complaint_updates")}) {
    QStringList ra = customerRows(*a, table, party), rc = customerRows(*c, table, party);
    EXPECT_FALSE(rc.isEmpty()) << table.toStdString();
    // Of the shop's own row a customer gets the columns the portal shows.
    if (table == u"businesses")
      for (QStringList* rows : {&ra, &rc})
        for (QString& row : *rows) {
          const QJsonObject o = QJsonDocument::fromJson(row.toUtf8()).object();
          QJsonObject shown;
          for (const char* k : {"id", "owner_id", "name", "currency", "logo_url", "phones"}) shown.insert(QLatin1String(k), o.value(QLatin1String(k)));
          row = QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
        }
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rc.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace portal_road
}  // namespace qirvane::test
