// The customer's pay form and payments screen: the amount rule, the method list with
// its copy rows, the khata choice and the closed checks, the one pending submission a
// report writes, the screenshot staging, the payments screen's figures and list, the
// pay-now request, and how both look.
#include "portal/payform_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/db/queries/customer_home_queries.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/snack_bar.h"
#include "features/portal/chat_tab.h"
#include "features/portal/pay_form_logic.h"
#include "features/portal/pay_form_screen.h"
#include "features/portal/pay_register.h"
#include "features/portal/payments_screen.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// The amount rule judges text while it is being typed, so unfinished input such as an empty field,
// "12." or ".5" has to pass. The limits are ten digits before the point and two after it:
// 1234567890.99 passes, while eleven digits or 1.234 do not. Signs, letters and thousands
// separators are refused.
TEST(PayFormRules, AmountTextRupeeTextAndMethodFields) {
  struct AmountCase {
    const char* text;
    bool ok;
  };
  for (const AmountCase& c : {AmountCase{"", true}, {"12", true}, {"12.", true}, {".5", true}, {"12.50", true},
                              {"1234567890.99", true}, {"12345678901", false}, {"1.234", false}, {"1.2.3", false},
                              {"12a", false}, {"-5", false}, {"1,000", false}})
    EXPECT_EQ(payAmountTextAllowed(QString::fromLatin1(c.text)), c.ok) << c.text;

  struct RupeeCase {
    qint64 paisa;
    const char* text;
  };
  // Paisa are hundredths of a rupee, and the fraction is written with two digits or left out when
  // it is zero: 1250 gives 12.50, 1200 gives 12 and 5 gives 0.05.
  for (const RupeeCase& c : {RupeeCase{1250, "12.50"}, {1200, "12"}, {5, "0.05"}, {100000, "1000"}, {1999, "19.99"}})
    EXPECT_EQ(payRupeeText(c.paisa), QString::fromLatin1(c.text)) << c.paisa;

  // The object's own order, not sorted; instructions are never a field; other values as their text.
  const QString json = uR"({"Title": "Noor", "__instructions": "  Send then upload  ", "Account": "0301 555",
                           "Branch code": 42, "IBAN": "PK36 X"})"_s;
  // The object has five keys, but four fields come back because the instructions are read by their
  // own function, which also trims them. The number 42 arrives as the text "42".
  const QList<PayMethodField> fields = payMethodFields(json);
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[0], (PayMethodField{u"Title"_s, u"Noor"_s}));
  EXPECT_EQ(fields[1], (PayMethodField{u"Account"_s, u"0301 555"_s}));
  EXPECT_EQ(fields[2], (PayMethodField{u"Branch code"_s, u"42"_s}));
  EXPECT_EQ(fields[3].key, u"IBAN"_s);
  EXPECT_EQ(payMethodInstructions(json), u"Send then upload"_s);
  EXPECT_TRUE(payMethodFields(u"not json"_s).isEmpty());
  EXPECT_TRUE(payMethodInstructions(u"[1]"_s).isEmpty());
  // An escaped quote inside a key has to be unescaped and must not end the key early. Using
  // value(0) keeps a failed parse from indexing into an empty list.
  EXPECT_EQ(payMethodFields(uR"({"a\"b": "x"})"_s).value(0).key, u"a\"b"_s);
}

// Opens the form on the fixture's shop and reads the khata cards afresh at each call, so a status
// changed by SQL shows in the next call to cards.
class PayFormTest : public test::PayformFixture {
 protected:
  // Without args the form has to find the shop and the party by itself, so this waits until args
  // has a value, then settles and renders before a test looks for widgets. The wait uses EXPECT
  // because the fatal ASSERT macros cannot be used in a function that returns a value.
  std::unique_ptr<CustomerPayFormScreen> openForm(std::optional<CustomerPayFormArgs> args = std::nullopt,
                                                  QSize size = {390, 844}) {
    auto s = std::make_unique<CustomerPayFormScreen>(*container, std::move(args));
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->args().has_value(); }));
    settle();
    s->renderNow();
    return s;
  }
  // Builds the args by hand for tests that need a prefill or a label. The party is dereferenced
  // unchecked, which relies on the p1 row written in SetUp.
  CustomerPayFormArgs argsFor(std::optional<QString> khataId = std::nullopt) {
    CustomerPayFormArgs a;
    a.business = Phase1Queries(*db).getBusiness(u"biz"_s);
    a.party = *query::queryOne<db::PartiesTable>(db->connection(), u"SELECT * FROM parties WHERE id = 'p1'"_s);
    a.currency = u"PKR"_s;
    a.khataId = khataId;
    return a;
  }
  QList<CustomerKhataCard> cards() { return CustomerHomeQueries(*db).customerKhataCards(u"p1"_s, clock_.now()); }
};

TEST_F(PayFormTest, KhataChoiceLabelsAndClosedRules) {
  EXPECT_TRUE(payAnyKhataOpen(cards()));  // no khatas at all: a payment may still be reported
  khata(u"k1"_s, 7, u"Khata"_s);
  EXPECT_TRUE(payKhataChoices(cards(), false).isEmpty());  // one open khata: no choice
  khata(u"k2"_s, 9, u"Fridge"_s);
  khata(u"k3"_s, 3, u"Old"_s, u"closed"_s);
  khata(u"k4"_s, 5, u"Theirs"_s, u"active"_s, u"p2"_s);
  QStringList labels;
  for (const PayKhataChoice& c : payKhataChoices(cards(), false)) labels << c.label;
  // Sorting makes the comparison independent of the order of the cards. Of the four khatas, k3 is
  // closed and k4 belongs to p2, so two labels remain: a khata with the plain name shows as "Khata
  // #7", one with its own name as number and name.
  labels.sort();
  EXPECT_EQ(labels, (QStringList{u"#9 · Fridge"_s, u"Khata #7"_s}));
  labels.clear();
  // With the second argument true the item's name must not leak: Fridge is shown as "Khata #9" and
  // the item note is empty.
  for (const PayKhataChoice& c : payKhataChoices(cards(), true)) {
    labels << c.label;
    EXPECT_TRUE(c.itemNote.isEmpty());
  }
  labels.sort();
  EXPECT_EQ(labels, (QStringList{u"Khata #7"_s, u"Khata #9"_s}));
  EXPECT_FALSE(payAllKhatasClosed(cards()));
  run(u"UPDATE khatas SET status = 'closed' WHERE party_id = 'p1'"_s);
  // With khatas present and none of them open, both answers turn round. That differs from a
  // customer with no khatas, for whom payAnyKhataOpen is true.
  EXPECT_TRUE(payAllKhatasClosed(cards()));
  EXPECT_FALSE(payAnyKhataOpen(cards()));
}

// Follows one report from refused submits to the stored row. Each refusal returns no id and writes
// nothing, so the single submission and the single outbox row at the end come from the one submit
// that passed.
TEST_F(PayFormTest, ChecksThenWritesOnePendingSubmission) {
  khata(u"k1"_s, 7);
  const QString easy = method(u"EasyPaisa"_s, {{u"Number"_s, u"0301 5550000"_s}}, u"easypaisa"_s);
  method(u"Hidden"_s, {}, std::nullopt, false, 1);
  auto form = openForm();
  EXPECT_EQ(form->titleText(), u"Make a payment"_s);
  EXPECT_TRUE(form->methodCard(easy));
  EXPECT_FALSE(form->findChild<QWidget*>(u"payNoMethods"_s));
  EXPECT_EQ(form->findChildren<QWidget*>(QRegularExpression(u"^payMethod_"_s)).size(), 1);  // the hidden one is not offered
  // One open khata leaves nothing to choose between, so the chooser stays hidden and the report is
  // stored without a khata id.
  EXPECT_FALSE(form->khataChoice()->isVisibleTo(form.get()));

  // Both errors at once; each clears by its own fix.
  EXPECT_FALSE(form->submit());
  EXPECT_TRUE(form->amountError());
  EXPECT_TRUE(form->methodError());
  form->amountField()->setText(u"250"_s);
  EXPECT_FALSE(form->amountError());
  form->chooseMethod(easy);
  form->chooseMethod(easy);  // the chosen card again clears the choice
  EXPECT_FALSE(form->chosenMethod());
  // The amount is valid by now and the method was cleared again, so this submit may flag the
  // method alone.
  EXPECT_FALSE(form->submit());
  EXPECT_TRUE(form->methodError());
  EXPECT_FALSE(form->amountError());
  form->chooseMethod(easy);
  EXPECT_FALSE(form->methodError());
  EXPECT_EQ(submissions(), 0);

  // Copy rows of the chosen card put the value alone on the clipboard.
  settle();
  auto* copy = form->methodCard(easy)->findChild<QToolButton*>(u"payCopy"_s);
  ASSERT_TRUE(copy);
  copy->click();
  EXPECT_EQ(QApplication::clipboard()->text(), u"0301 5550000"_s);

  // The reference is stored trimmed, and a note of blanks is stored as NULL, not as an empty text.
  form->referenceField()->setText(u"  TX-91  "_s);
  form->noteField()->setText(u"   "_s);
  const std::optional<QString> id = form->submit();
  ASSERT_TRUE(id);
  EXPECT_EQ(submissions(), 1);
  // In SQLite joining with NULL gives NULL, so the two columns that may be NULL here, khata_id and
  // note, are wrapped in COALESCE. The 250 rupees typed are stored as 25000 paisa.
  EXPECT_EQ(text(u"SELECT status || '|' || amount_paisa || '|' || reference_number || '|' || created_by || '|' || "
                 "COALESCE(khata_id, '-') || '|' || COALESCE(note, '-') || '|' || payment_method_id FROM payment_submissions"_s),
            u"pending|25000|TX-91|cu|-|-|"_s + easy);
  EXPECT_EQ(outboxOf(u"payment_submissions"_s), 1);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM notifications"_s), 0);
}

// A report that cannot be written shows the error snack and leaves the form open with its input.
TEST_F(PayFormTest, AReportThatCannotBeWrittenSaysSoAndKeepsTheForm) {
  khata(u"k1"_s, 7);
  const QString easy = method(u"EasyPaisa"_s, {{u"Number"_s, u"0301 5550000"_s}}, u"easypaisa"_s);
  auto form = openForm();
  form->amountField()->setText(u"250"_s);
  form->chooseMethod(easy);
  // The trigger makes SQLite itself refuse the insert. A temp trigger belongs to the connection
  // that created it, so the test relies on the form writing through the same connection as run.
  run(u"CREATE TEMP TRIGGER refuse_report BEFORE INSERT ON payment_submissions BEGIN SELECT RAISE(ABORT, 'disk is full'); "
      "END"_s);
  EXPECT_FALSE(form->submit());
  EXPECT_EQ(submissions(), 0);
  // A failed write must also end the busy state, or the customer could not send the kept input
  // again.
  EXPECT_FALSE(form->busy());
  EXPECT_EQ(form->amountField()->text(), u"250"_s);
  EXPECT_EQ(form->chosenMethod(), easy);
  SnackBarHost* host = SnackBarHost::of(form.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), u"Something went wrong"_s);
}

// Opens the form with ready-made args and checks that they reach the title, the fields, the chip
// and the late banner. The field then has to refuse bad keystrokes one by one instead of judging
// the finished text.
TEST_F(PayFormTest, AmountFieldRefusesBadEditsAndPrefillFillsIt) {
  CustomerPayFormArgs a = argsFor();
  a.prefillPaisa = 1250;
  a.khataLabel = u"#7"_s;
  a.notePrefill = u"June"_s;
  a.overduePaisa = 500;
  auto form = openForm(a);
  EXPECT_EQ(form->titleText(), u"Pay · #7"_s);
  EXPECT_EQ(form->amountField()->text(), u"12.50"_s);
  EXPECT_EQ(form->noteField()->text(), u"June"_s);
  auto* chip = form->findChild<QPushButton*>(u"payPrefillChip"_s);
  EXPECT_EQ(chip->text(), u"Full: Rs 12.50"_s);
  EXPECT_TRUE(form->findChild<QWidget*>(u"payLateBanner"_s)->isVisibleTo(form.get()));
  form->amountField()->clear();
  // The letter, the second point and the digits after the second decimal are dropped as they are
  // typed: 1, 2, the point, 5 and 6 remain, which reads 12.56.
  QTest::keyClicks(form->amountField(), u"1a2.5.678"_s);
  EXPECT_EQ(form->amountField()->text(), u"12.56"_s);
  form->amountField()->clear();
  // Twelve digits are typed and the last two are refused, since ten is the limit before the point.
  QTest::keyClicks(form->amountField(), u"123456789012"_s);
  EXPECT_EQ(form->amountField()->text(), u"1234567890"_s);
  // The chip puts the prefilled 1250 paisa back over whatever was typed.
  chip->click();
  EXPECT_EQ(form->amountField()->text(), u"12.50"_s);
}

TEST_F(PayFormTest, ClosedKhatasStopTheReport) {
  const QString m = method(u"Cash"_s, {}, u"cash"_s);
  // All of the customer's khatas closed: the notice at once, the red line on submit, nothing written.
  khata(u"k1"_s, 1, u"Khata"_s, u"closed"_s);
  {
    // This form lives in its own block, so it is gone before the open khatas are added for the
    // second half.
    auto form = openForm();
    EXPECT_TRUE(form->showsClosedNotice());
    form->amountField()->setText(u"10"_s);
    form->chooseMethod(m);
    EXPECT_FALSE(form->submit());
    EXPECT_TRUE(form->closedError());
    EXPECT_FALSE(form->busy());
    form->renderNow();
    EXPECT_TRUE(form->findChild<QWidget*>(u"paySheetClosedError"_s)->isVisibleTo(form.get()));
  }
  // A target khata closed after the form opened: refused; choosing another clears the error.
  khata(u"k2"_s, 2, u"Fridge"_s);
  khata(u"k3"_s, 3, u"TV"_s);
  auto form = openForm();
  EXPECT_FALSE(form->showsClosedNotice());
  // Two open khatas and the entry for no particular one make three; the closed k1 adds none. The
  // list may arrive after the form opens, hence the wait.
  ASSERT_TRUE(test::waitFor([&] { return form->khataChoice()->count() == 3; }));
  EXPECT_EQ(form->khataChoice()->itemText(0), u"Any account"_s);
  form->chooseKhata(u"k2"_s);
  // The khata is closed after it was chosen, so the refusal has to go by its state at submit time
  // and not by what the chooser offered.
  run(u"UPDATE khatas SET status = 'closed' WHERE id = 'k2'"_s);
  form->amountField()->setText(u"10"_s);
  form->chooseMethod(m);
  EXPECT_FALSE(form->submit());
  EXPECT_TRUE(form->closedError());
  form->chooseKhata(u"k3"_s);
  EXPECT_FALSE(form->closedError());
  ASSERT_TRUE(form->submit());
  EXPECT_EQ(text(u"SELECT khata_id FROM payment_submissions"_s), u"k3"_s);
}

// Walks a picture from the file chooser through staging to the stored row. The chooser and the
// staging are both replaced by fakes, so no dialog opens and the key is known beforehand.
TEST_F(PayFormTest, ScreenshotIsPickedStagedAndSent) {
  const QString m = method(u"Bank"_s, {}, u"bank"_s);
  const QString picture = test::testDir() + u"/transfer.png"_s;
  QImage image(60, 90, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture));
  PluginRegistry registry;
  registry.registrarFor("test")->channel(channels::fileSelector()).onSync("openFiles", [picture](const QVariantMap&) -> QVariant {
    return QStringList{picture};
  });
  // The registry is a local object, so the global pointer to it must be cleared before the test
  // ends. That happens after the wait below, because the pick has to be answered first.
  PluginRegistry::setInstance(&registry);
  QStringList staged;
  // Records what it was asked to stage and builds the key from shop and kind, so "biz" and
  // "payment_screenshot" give biz/biz/payment_screenshot/shot.jpg, which the stored row is
  // compared with.
  container->read(mediaStageSeamProvider).stage = [&staged](const QString& biz, const QByteArray&, const QString& kind) {
    staged << biz + u"/"_s + kind;
    return u"biz/%1/%2/shot.jpg"_s.arg(biz, kind);
  };
  auto form = openForm();
  auto* upload = form->findChild<QPushButton*>(u"payUploadScreenshot"_s);
  ASSERT_TRUE(upload);
  upload->click();
  EXPECT_TRUE(test::waitFor([&] { return form->screenshotKey().has_value(); }));
  PluginRegistry::setInstance(nullptr);
  EXPECT_EQ(staged, (QStringList{u"biz/payment_screenshot"_s}));
  settle();
  EXPECT_TRUE(form->findChild<QPushButton*>(u"payRemoveScreenshot"_s));
  form->amountField()->setText(u"99"_s);
  form->chooseMethod(m);
  ASSERT_TRUE(form->submit());
  EXPECT_EQ(text(u"SELECT screenshot_url FROM payment_submissions"_s), u"biz/biz/payment_screenshot/shot.jpg"_s);
  // Unbound staging keeps nothing.
  container->read(mediaStageSeamProvider).stage = nullptr;
  form->removeScreenshot();
  EXPECT_FALSE(form->screenshotKey());
}

TEST_F(PayFormTest, WithoutAShopOrPartyTheFormWaits) {
  container->read(activeCustomerBusinessIdProvider).clear();
  // Built directly and not with openForm, which would wait for args that never come here.
  CustomerPayFormScreen form(*container, std::nullopt);
  form.show();
  settle();
  form.renderNow();
  EXPECT_FALSE(form.args());
  EXPECT_EQ(form.findChild<QLabel*>(u"payFormMessage"_s)->text(), u"No entries yet. Tap a button below to start."_s);
  EXPECT_FALSE(form.submit());
}

TEST(PayScreenRules, SuggestionAndSubtitle) {
  struct Case {
    qint64 late, due, balance;
    std::optional<qint64> paisa;
    const char* label;
  };
  // The order is late, then due, then the whole balance: 300 late wins over 200 due and 900 owed.
  // A balance of zero or below suggests nothing, and then there is no label either. The words for
  // due and full are passed in by the caller.
  for (const Case& c : {Case{300, 200, 900, 300, "Late"}, {0, 200, 900, 200, "Due"}, {0, 0, 900, 900, "Full"},
                        {0, 0, 0, std::nullopt, nullptr}, {0, 0, -500, std::nullopt, nullptr}}) {
    CustomerHomeSummary s;
    s.overduePaisa = c.late;
    s.nextDuePaisa = c.due;
    s.balancePaisa = c.balance;
    const PaySuggestion got = paySuggestion(s, u"Due"_s, u"Full"_s);
    EXPECT_EQ(got.paisa, c.paisa);
    EXPECT_EQ(got.label, c.label ? std::optional<QString>(QString::fromLatin1(c.label)) : std::nullopt);
  }
}

// Adds rows for the payments screen and opens it. The row helper takes the day of the month so
// that a test decides the order of the list.
class PayScreenTest : public test::PayformFixture {
 protected:
  void submission(const QString& id, qint64 paisa, const QString& status, std::optional<QString> reason = std::nullopt,
                  int day = 5) {
    // The reason brings its own quotes, because NULL has to stand in the statement without them.
    run(u"INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, status, rejection_reason, created_at, "
        "updated_at) VALUES ('%1', 'biz', 'p1', %2, '%3', %4, %5, 0)"_s.arg(id)
            .arg(paisa)
            .arg(status, reason ? u"'%1'"_s.arg(*reason) : u"NULL"_s)
            .arg(at(day, 10).toSecsSinceEpoch()));
    db->announce({u"payment_submissions"_s});
  }
  std::unique_ptr<PayScreen> openPay(QSize size = {390, 844}) {
    auto s = std::make_unique<PayScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->summaryArrived(); }));
    settle();
    s->renderNow();
    return s;
  }
};

TEST_F(PayScreenTest, FiguresAndTheReportsList) {
  {
    auto screen = openPay();
    EXPECT_EQ(screen->captionText(), u"Settled"_s);
    EXPECT_FALSE(screen->showsPills());
    EXPECT_EQ(screen->findChild<QLabel*>(u"payNoSubmissions"_s)->text(), u"No payments yet"_s);
  }
  // A negative balance means the shop owes the customer, so -75000 paisa shows as 750 rupees in
  // the customer's favour, without a minus sign.
  khata(u"k1"_s, 1, u"Khata"_s, u"active"_s, u"p1"_s, -75000);
  submission(u"s1"_s, 5000, u"confirmed"_s, std::nullopt, 3);
  submission(u"s2"_s, 7000, u"rejected"_s, u"  wrong number  "_s, 4);
  submission(u"s3"_s, 8000, u"rejected"_s, u"   "_s, 5);
  submission(u"s4"_s, 9000, u"odd"_s, std::nullopt, 6);
  auto screen = openPay();
  EXPECT_EQ(screen->captionText(), u"In your favour"_s);
  EXPECT_EQ(screen->amountText(), u"Rs 750"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->submissionCount() == 4; }));
  QStringList subtitles;
  // Rows come newest first, from day 6 back to day 3. An unknown status reads as waiting, a reason
  // of blanks is left out, and a real reason is trimmed and added after the dash.
  for (int i = 0; i < 4; ++i) subtitles << screen->list()->model()->index(i, 0).data(Qt::UserRole + 1).toString();
  EXPECT_EQ(subtitles, (QStringList{u"Waiting for confirmation"_s, u"Not confirmed"_s, u"Not confirmed — wrong number"_s,
                                    u"Confirmed"_s}));
}

// Puts a real navigation stack in a window and hands it to the router, so that pushing a location
// creates the screens as the app does.
class PayRouteTest : public test::PayformFixture {
 protected:
  void SetUp() override {
    PayformFixture::SetUp();
    window.resize(420, 860);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, container.get());
    // The screens must be registered before a test pushes their location, and the home page below
    // them gives the stack a page to return to.
    registerPayformScreens(*container);
    AppRouter::instance().setView(stack);
    stack->replaceAll(new QLabel(u"home"_s), u"home"_s);
    window.show();
    settle();
  }
  void TearDown() override {
    // The router is a singleton and would keep pointing at this fixture's stack, so it lets go of
    // it first.
    AppRouter::instance().setView(nullptr);
    PayformFixture::TearDown();
  }
  template <typename T>
  T* top() {
    // The page on top may be the wanted screen itself or a widget that holds it, so both are
    // tried; null means neither.
    return qobject_cast<T*>(stack->top()) ? qobject_cast<T*>(stack->top()) : stack->top()->findChild<T*>();
  }
  QWidget window;
  NavStack* stack = nullptr;
};

TEST_F(PayRouteTest, PayNowOpensTheFormOnceAndAReportClosesIt) {
  khata(u"k1"_s, 1, u"Khata"_s, u"active"_s, u"p1"_s, 90000);
  const QString m = method(u"JazzCash"_s);
  // The request is set before the payments screen opens, which consumes it. Were it still set on
  // return, the form would open again after the report.
  container->read(pendingPayNowProvider).set(true);
  AppRouter::instance().pushLocation(u"/customer-pay"_s);
  ASSERT_TRUE(test::waitFor([&] { return top<CustomerPayFormScreen>() != nullptr; }));
  EXPECT_FALSE(container->read(pendingPayNowProvider).value());
  CustomerPayFormScreen* form = top<CustomerPayFormScreen>();
  ASSERT_TRUE(form->args());
  // Nothing is late or due, so the suggestion falls to the whole balance: 90000 paisa, labelled as
  // full and shown in the field as 900.
  EXPECT_EQ(form->args()->prefillPaisa, 90000);
  EXPECT_EQ(form->args()->prefillLabel, u"Full"_s);
  EXPECT_FALSE(form->args()->khataId);
  EXPECT_EQ(form->amountField()->text(), u"900"_s);
  form->chooseMethod(m);
  form->submitButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return top<PayScreen>() != nullptr; }));
  settle();
  EXPECT_EQ(submissions(), 1);
  EXPECT_FALSE(top<CustomerPayFormScreen>());  // back on the payments screen, not reopened
  ASSERT_TRUE(test::waitFor([&] { return top<PayScreen>()->submissionCount() == 1; }));
}

TEST_F(PayRouteTest, Looks) {
  // A fixed clock on the 11th at noon keeps dates in the pictures the same from run to run.
  clock_.setNow(at(11, 12).toMSecsSinceEpoch());
  khata(u"k1"_s, 7, u"Khata"_s, u"active"_s, u"p1"_s, 1250000);
  khata(u"k2"_s, 9, u"Samsung fridge double door"_s, u"active"_s, u"p1"_s, 400000);
  const QString bank = method(u"Meezan Bank"_s,
                              {{u"Account title"_s, u"Noor Traders"_s}, {u"Account number"_s, u"0101 2345 6789"_s},
                               {u"__instructions"_s, u"Send the exact amount and upload the receipt"_s}},
                              u"bank"_s);
  method(u"EasyPaisa"_s, {{u"Number"_s, u"0301 5550000"_s}}, u"easypaisa"_s, true, 1);
  method(u"Cash at counter"_s, {}, u"cash"_s, true, 2);
  run(u"INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, status, rejection_reason, created_at, "
      "updated_at) VALUES ('s1', 'biz', 'p1', 500000, 'confirmed', NULL, %1, 0), ('s2', 'biz', 'p1', 250000, 'rejected', "
      "'Not received in account', %2, 0), ('s3', 'biz', 'p1', 100000, 'pending', NULL, %3, 0)"_s.arg(at(2, 10).toSecsSinceEpoch())
          .arg(at(6, 10).toSecsSinceEpoch())
          .arg(at(10, 10).toSecsSinceEpoch()));
  db->announce({u"payment_submissions"_s});
  // A failing ASSERT leaves the lambda for that round alone, so the remaining looks are still
  // drawn. Screen and form are built anew in each round, after language and theme were set.
  eachPayLook([&](const QString& suffix, QSize size) {
    PayScreen pay(*container);
    pay.resize(size);
    pay.show();
    ASSERT_TRUE(test::waitFor([&] { return pay.summaryArrived() && pay.submissionCount() == 3; }));
    settle();
    pay.renderNow();
    test::savePng(&pay, u"payform_payments"_s + suffix);
    CustomerPayFormArgs a;
    a.business = Phase1Queries(*db).getBusiness(u"biz"_s);
    a.party = *query::queryOne<db::PartiesTable>(db->connection(), u"SELECT * FROM parties WHERE id = 'p1'"_s);
    a.currency = u"PKR"_s;
    a.prefillPaisa = 250000;
    a.prefillLabel = u"Late"_s;
    a.overduePaisa = 250000;
    CustomerPayFormScreen form(*container, a);
    form.resize(size);
    form.show();
    ASSERT_TRUE(test::waitFor([&] { return form.methodCard(bank) != nullptr; }));
    form.chooseMethod(bank);
    settle();
    form.renderNow();
    test::savePng(&form, u"payform_form"_s + suffix);
  });
}

TEST_F(PayScreenTest, ChatTabHostsTheChatWhileActive) {
  // The fake chat screen prints the route arguments it received, which lets the test check shop
  // and party without a real chat.
  registerScreen(*container, u"ChatScreen"_s, [](const RouteMatch& match, ProviderContainer&, QWidget* parent) -> QWidget* {
    auto* l = new QLabel(match.args.str(u"biz"_s) + u"|"_s + match.args.str(u"party"_s), parent);
    l->setObjectName(u"fakeChat"_s);
    return l;
  });
  CustomerChatTab tab(*container, false);
  tab.show();
  settle();
  EXPECT_FALSE(tab.chat());  // nothing is loaded before the tab is selected
  tab.setActive(true);
  ASSERT_TRUE(test::waitFor([&] { return tab.chat() != nullptr; }));
  EXPECT_EQ(qobject_cast<QLabel*>(tab.chat())->text(), u"biz|p1"_s);
  tab.setActive(false);
  EXPECT_FALSE(tab.chat());
  // A party not synced yet: the message and Refresh.
  run(u"UPDATE parties SET linked_user_id = NULL"_s);
  tab.setActive(true);
  settle();
  tab.renderNow();
  EXPECT_FALSE(tab.chat());
  EXPECT_EQ(tab.messageText(), u"No messages yet"_s);
  EXPECT_TRUE(tab.refreshButton()->isVisibleTo(&tab));
  test::savePng(&tab, u"payform_chat_tab_en_light_390"_s);
}

}  // namespace
}  // namespace qirvane
