// The new-khata screen and the planner page driven through their routes and controls:
// a khata of each kind is created and what was written is checked; pictures in both
// themes, two widths and three languages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "controls/controls_test_util.h"
#include "core/db/queries/phase1_queries.h"
#include "core/khata/khata_draft.h"
#include "core/khata/khata_opening.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "db/tables/products.h"
#include "db/tables/wallets.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/account/control_seams.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/kit/form_aids.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "core/util/async.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/kit/control_support.h"
#include <QVariantAnimation>
#include "features/common/stock/variant_picker.h"
#include "features/new_khata/planner_form.h"
#include "new_khata/khata_fixture.h"
#include "support/await.h"
#include "support/background_reads.h"
#include "support/dialogs.h"
#include "support/memory_language.h"
#include "core/account/resume_session.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

class NewKhataScreenTest : public KhataFixture {
 protected:
  void SetUp() override {
    KhataFixture::SetUp();
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
        "VALUES ('g1', 'biz', 'guarantor', 'Bilal', 0, 0)");
    // This device has pulled its wallets, so the cash choice can become the cash wallet.
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(activeBusinessIdProvider).set(QStringLiteral("biz"));
    root = std::make_unique<QWidget>();
    setProviderContainer(root.get(), container.get());
    auto* l = new QVBoxLayout(root.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(root.get());
    l->addWidget(stack);
    registerNewKhataScreens(*container);
    AppRouter::instance().setView(stack);
    root->resize(1000, 900);
    root->show();
  }
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    root.reset();
    container.reset();
    KhataFixture::TearDown();
  }
  NewKhataScreen* open(const QString& location) {
    AppRouter::instance().go(location);
    settle();
    return root->findChild<NewKhataScreen*>();
  }
  db::Party party(const QString& id) { return *Phase1Queries(*db).getParty(id); }
  QString snackText() {
    auto* host = SnackBarHost::of(root.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  // The edit form of a khata, opened from its ledger as the user does.
  NewKhataScreen* openEdit(const QString& id) {
    AppRouter::instance().go("/ledger/" + id);
    settle();
    AppRouter::instance().push("/khata/" + id + "/edit");
    settle();
    return root->findChild<NewKhataScreen*>();
  }
  // A khata of one line, "Fan" 2 × 50, saved through the form; its id.
  QString savedFanKhata(bool credit) {
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (credit) click(s->findChild<QPushButton*>("khTypeCredit"));
    s->addManualLine();
    s->setLine(0, "Fan", "2", "50");
    return await(s->save()) ? newestKhata() : QString();
  }
  // A Credit form of one line, "Fan" 1 × 100, with 50 paid in advance, not saved yet.
  NewKhataScreen* creditFanWithAdvance() {
    NewKhataScreen* s = open("/new-khata?party=p1");
    click(s->findChild<QPushButton*>("khTypeCredit"));
    s->addManualLine();
    s->setLine(0, "Fan", "1", "100");
    s->findChild<QLineEdit*>("khAdvance")->setText("50");
    settle();
    return s;
  }
  // A new Installments form of one line, "Fridge" 1 × 1000, with its planner opened.
  InstallmentPlannerScreen* fridgePlanner(NewKhataScreen** form = nullptr) {
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (form) *form = s;
    click(s->findChild<QPushButton*>("khTypeInstallments"));
    s->addManualLine();
    s->setLine(0, "Fridge", "1", "1000");
    settle();
    click(s->findChild<QPushButton*>("khPlan"));
    settle();
    return root->findChild<InstallmentPlannerScreen*>();
  }
  QString newestKhata() {
    return query::scalar<QString>(db->connection(),
                                  "SELECT id FROM khatas WHERE id != 'k1' ORDER BY created_at DESC, rowid DESC LIMIT 1");
  }

  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> root;
  NavStack* stack = nullptr;
};

TEST_F(NewKhataScreenTest, ATypedItemIsOfferedAsAProductAfterTheSave) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  s->addManualLine();
  s->setLine(0, "Sugar", "2", "15");
  settle();
  ASSERT_TRUE(await(s->save()));
  settle();
  EXPECT_EQ(snackText(), QString::fromUtf8("Sugar \u2014 Save to products?"));
}

TEST_F(NewKhataScreenTest, CreatesEachKindThroughTheForm) {
  // Full payment with two typed lines.
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->findChild<QPushButton*>("khCustomer")->isEnabled());  // fixed by the route
  click(s->findChild<QPushButton*>("khAddLine"));
  click(s->findChild<QPushButton*>("khAddLine"));
  s->setLine(0, "Sugar", "2", "15");
  s->setLine(1, "Tea", "1", "20");
  settle();
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "50");
  ASSERT_TRUE(await(s->save()));
  settle();
  const QString full = newestKhata();
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 5000", full), 1);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 5000", full), 1);
  // The money received reached the cash wallet.
  const QString paid =
      query::scalar<QString>(db->connection(), "SELECT id FROM entries WHERE khata_id = ? AND type = 'received'", full);
  EXPECT_EQ(liveLegs(paid), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND payment_type = 'cash'", paid), 1);
  EXPECT_EQ(khataBalance(full), 0);
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/ledger/" + full);

  // Credit with an advance, a due date and a guarantor.
  s = open("/new-khata");
  s->setParty(party("p1"));
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  s->findChild<QLineEdit*>("khAdvance")->setText("30");
  s->findChild<QCheckBox*>("khDueOn")->setChecked(true);
  s->addGuarantor(party("g1"));
  s->addGuarantor(party("p1"));
  s->renderNow();
  click(s->findChild<QToolButton*>("khGuarantorRemove1"));  // the second one goes again
  settle();
  ASSERT_TRUE(await(s->save()));
  const QString credit = newestKhata();
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_guarantors WHERE khata_id = ?", credit), 1);
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000 AND note = 'Fan'", credit), 1);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 3000", credit), 1);
  EXPECT_EQ(liveLegs(query::scalar<QString>(db->connection(),
                                            "SELECT id FROM entries WHERE khata_id = ? AND type = 'received'", credit)),
            1);
  EXPECT_EQ(khataBalance(credit), 7000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_guarantors WHERE khata_id = ? AND guarantor_party_id = 'g1'", credit), 1);
  EXPECT_EQ(count("SELECT due_date IS NOT NULL FROM khatas WHERE id = ?", credit), 1);

  // Installments: the planner page hands its plan back; with item lines the profit is
  // spread into their prices.
  auto* planner = fridgePlanner(&s);
  ASSERT_TRUE(planner && planner->form());
  QTest::keyClicks(planner->form()->findChild<QLineEdit*>("plannerProfit"), "10");
  click(planner->form()->findChild<QPushButton*>("plannerSubmit"));
  settle();
  ASSERT_TRUE(s->plan());
  EXPECT_EQ(s->plan()->totalPaisa, 110000);
  EXPECT_EQ(s->lines()[0].rate, "1100");
  ASSERT_TRUE(await(s->save()));
  const QString inst = newestKhata();
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 110000", inst), 1);
  EXPECT_EQ(count("SELECT total_paisa FROM installment_plans WHERE khata_id = ?", inst), 110000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id "
                  "WHERE p.khata_id = ? AND i.deleted_at IS NULL",
                  inst),
            3);
}

// Lines changed after the plan was set: the plan goes, and the total follows the lines
// again instead of keeping the plan's.
TEST_F(NewKhataScreenTest, ChangedItemsDropThePlanAndTheTotalFollowsThem) {
  NewKhataScreen* s = nullptr;
  auto* planner = fridgePlanner(&s);
  ASSERT_TRUE(planner && planner->form());
  QTest::keyClicks(planner->form()->findChild<QLineEdit*>("plannerProfit"), "10");
  click(planner->form()->findChild<QPushButton*>("plannerSubmit"));
  settle();
  ASSERT_TRUE(s->plan());
  auto* total = s->findChild<QLineEdit*>("khTotal");
  EXPECT_EQ(total->text(), "1100");
  s->setLine(0, "Fridge", "2", "900");
  settle();
  EXPECT_FALSE(s->plan());
  EXPECT_EQ(snackText(), "Items changed — set up the installments again.");
  EXPECT_EQ(total->text(), "1800");
  EXPECT_FALSE(s->amountsLocked());
}

// Leaving the planner by its back arrow: untouched it closes at once; with a typed
// change it asks "Discard?" first, and only "Discard" drops the change.
TEST_F(NewKhataScreenTest, PlannerAsksBeforeLosingTypedChanges) {
  const auto confirm = [] () -> QDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) return d;
    return nullptr;
  };
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeInstallments"));
  s->addManualLine();
  s->setLine(0, "Fridge", "1", "1000");
  settle();
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed);
    const int pages = stack->count();
    click(s->findChild<QPushButton*>("khPlan"));
    settle();
    QPointer<InstallmentPlannerScreen> planner = root->findChild<InstallmentPlannerScreen*>();
    ASSERT_TRUE(planner && planner->form());
    if (typed) QTest::keyClicks(planner->form()->findChild<QLineEdit*>("plannerProfit"), "10");
    click(planner->findChild<QToolButton*>("plannerBack"));
    settle();
    if (typed) {
      QDialog* question = confirm();
      ASSERT_TRUE(question);
      EXPECT_EQ(question->findChild<AutoText*>("confirmTitle")->text(), currentStrings()[Txt::discardQ]);
      question->findChild<QPushButton*>("confirmNo")->click();
      settle();
      ASSERT_TRUE(planner && planner->isVisible());  // kept, with what was typed
      click(planner->findChild<QToolButton*>("plannerBack"));
      settle();
      question = confirm();
      ASSERT_TRUE(question);
      question->findChild<QPushButton*>("confirmYes")->click();
      settle();
    } else {
      EXPECT_FALSE(confirm());
    }
    EXPECT_TRUE(!planner || !planner->isVisible());
    EXPECT_EQ(stack->count(), pages);
    EXPECT_FALSE(s->plan());
  }
}

// The saved khata's ledger takes the form's place: what lay beneath the form stays, so
// back from the ledger returns there. A form that was the whole stack leaves the ledger alone.
TEST_F(NewKhataScreenTest, SavedKhataLedgerReplacesTheFormOnly) {
  struct Case {
    const char* name;
    QStringList beneath;
  };
  for (const Case& c : {Case{"over two pages", {"/customer/p1", "/tags"}}, Case{"alone", {}}}) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = nullptr;
    if (c.beneath.isEmpty()) {
      s = open("/new-khata?party=p1");
    } else {
      AppRouter::instance().go(c.beneath.first());
      for (const QString& more : c.beneath.mid(1)) AppRouter::instance().pushLocation(more);
      AppRouter::instance().pushLocation("/new-khata?party=p1");
      settle();
      s = qobject_cast<NewKhataScreen*>(stack->top());
      if (!s) s = stack->top()->findChild<NewKhataScreen*>();
    }
    ASSERT_TRUE(s);
    s->addManualLine();
    s->setLine(0, "Sugar", "1", "15");
    settle();
    ASSERT_TRUE(await(s->save()));
    settle();
    EXPECT_EQ(AppRouter::instance().locations().join(' ').toStdString(),
              (QStringList(c.beneath) << "/ledger/" + newestKhata()).join(' ').toStdString());
    if (c.beneath.isEmpty()) continue;
    ASSERT_TRUE(AppRouter::instance().back());
    settle();
    EXPECT_EQ(AppRouter::instance().locations().join(' ').toStdString(), c.beneath.join(' ').toStdString());
  }
}

TEST_F(NewKhataScreenTest, AdvanceSplitOverTwoAccounts) {
  NewKhataScreen* s = creditFanWithAdvance();
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  // Parts that do not add up keep the form open with the card's error.
  s->setAdvanceSplit(PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 1000}}});
  ASSERT_FALSE(await(s->save()));
  s->setAdvanceSplit(PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 2000}}});
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  const QString adv = query::scalar<QString>(db->connection(),
                                             "SELECT id FROM entries WHERE khata_id = ? AND type = 'received'", id);
  EXPECT_EQ(liveLegs(adv), 2);
  EXPECT_EQ(walletBalance("bank"), 2000);
}

// The planner of a saved khata starts with the accounts its advance was paid into: the
// cash choice, the one account that took it all, or each part of a split.
TEST_F(NewKhataScreenTest, ThePlannerOfAKhataStartsWithHowItsAdvanceWasPaid) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  struct Case {
    const char* name;
    PaymentSplit paid;
    QList<DraftLeg> start;
  };
  const Case cases[] = {
      {"cash", PaymentSplit{{PaymentLeg{std::nullopt, 0}}}, {DraftLeg{std::nullopt, 0}}},
      {"one bank account", PaymentSplit{{PaymentLeg{*bank, 0}}}, {DraftLeg{QStringLiteral("bank"), 0}}},
      {"two accounts", PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 2000}}},
       {DraftLeg{QStringLiteral("mobile"), 3000}, DraftLeg{QStringLiteral("bank"), 2000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = creditFanWithAdvance();
    s->setAdvanceSplit(c.paid);
    ASSERT_TRUE(await(s->save()));
    AppRouter::instance().go("/installment-builder/" + newestKhata());
    settle();
    // The route's page is the planner inside its "Discard?" guard.
    auto* planner = stack->top() ? stack->top()->findChild<InstallmentPlannerScreen*>() : nullptr;
    ASSERT_TRUE(planner && planner->form());
    EXPECT_EQ(planner->form()->model().split, c.start);
    EXPECT_EQ(planner->form()->model().advancePaisa(), 5000);
  }
}

// The planner of a saved khata offers the advance's accounts: parts that do not add up
// keep the planner open with the card's error; a split that does moves the advance.
TEST_F(NewKhataScreenTest, ThePlannerMovesTheAdvanceToTheAccountsChosenThere) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  NewKhataScreen* s = creditFanWithAdvance();
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  AppRouter::instance().go("/installment-builder/" + id);
  settle();
  auto* planner = stack->top() ? stack->top()->findChild<InstallmentPlannerScreen*>() : nullptr;
  ASSERT_TRUE(planner && planner->form());
  PlannerForm* form = planner->form();
  ASSERT_TRUE(form->splitCard()->isVisibleTo(form));
  bool titled = false;
  for (auto* l : form->splitCard()->findChildren<QLabel*>()) titled = titled || l->text() == currentStrings()[Txt::advanceReceivedIn];
  EXPECT_TRUE(titled);

  form->setAdvanceSplit(PaymentSplit{{PaymentLeg{*bank, 3000}, PaymentLeg{*mobile, 1000}}});
  form->submit();
  settle();
  ASSERT_TRUE(form->splitError());
  EXPECT_TRUE(form->splitError()->contains("Rs 50")) << form->splitError()->toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM installment_plans WHERE khata_id = ? AND deleted_at IS NULL", id), 0);

  form->setAdvanceSplit(PaymentSplit{{PaymentLeg{*bank, 3000}, PaymentLeg{*mobile, 2000}}});
  EXPECT_FALSE(form->splitError());
  // A write the database refuses keeps the planner open as chosen, moves no money, and says so.
  run("CREATE TRIGGER refuse_plan BEFORE INSERT ON installment_plans BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  form->submit();
  settle();
  EXPECT_EQ(snackText(), "Something went wrong");
  EXPECT_EQ(stack->top() ? stack->top()->findChild<InstallmentPlannerScreen*>() : nullptr, planner);
  EXPECT_EQ(walletBalance("bank"), 0);
  run("DROP TRIGGER refuse_plan");
  form->submit();
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM installment_plans WHERE khata_id = ? AND deleted_at IS NULL", id), 1);
  EXPECT_EQ(walletBalance("bank"), 3000);
  EXPECT_EQ(walletBalance("mobile"), 2000);
}

// A new form's planner starts from the form's own split and hands the chosen one back;
// the form's account chip opens the account picker.
TEST_F(NewKhataScreenTest, TheNewFormsAdvanceAccountsGoThroughThePlannerAndThePicker) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  NewKhataScreen* credit = creditFanWithAdvance();
  auto* card = credit->findChild<PaymentSplitCard*>("khSplitCard");
  ASSERT_TRUE(card && card->isVisibleTo(credit));
  auto* chips = card->findChild<PaymentAccountChips*>();
  ASSERT_TRUE(chips && chips->accountChip());
  QTest::mouseClick(chips->accountChip(), Qt::LeftButton);
  settle();
  auto* picker = root->window()->findChild<AccountPickerSheet*>();
  if (!picker)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<AccountPickerSheet*>(w)) picker = p;
  ASSERT_TRUE(picker) << "the account chip opens no picker";
  picker->choose(*bank);
  settle();
  ASSERT_EQ(credit->advanceSplit().legs.size(), 1);
  ASSERT_TRUE(credit->advanceSplit().legs[0].account);
  EXPECT_EQ(credit->advanceSplit().legs[0].account->id(), QString("bank"));
  AppRouter::instance().go("/");
  settle();

  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeInstallments"));
  s->addManualLine();
  s->setLine(0, "Fridge", "1", "1000");
  s->setAdvanceSplit(PaymentSplit{{PaymentLeg{*bank, 0}}});
  settle();
  click(s->findChild<QPushButton*>("khPlan"));
  settle();
  auto* planner = root->findChild<InstallmentPlannerScreen*>();
  ASSERT_TRUE(planner && planner->form());
  PlannerForm* form = planner->form();
  EXPECT_EQ(form->model().split, (QList<DraftLeg>{DraftLeg{QStringLiteral("bank"), 0}}));
  EXPECT_FALSE(form->splitCard()->isVisibleTo(form));  // no advance yet
  QTest::keyClicks(form->findChild<QLineEdit*>("plannerAdvance"), "200");
  settle();
  EXPECT_TRUE(form->splitCard()->isVisibleTo(form));
  form->setAdvanceSplit(PaymentSplit{{PaymentLeg{*bank, 15000}, PaymentLeg{*mobile, 5000}}});
  form->submit();
  settle();
  ASSERT_TRUE(s->plan());
  ASSERT_EQ(s->advanceSplit().legs.size(), 2);
  EXPECT_EQ(s->advanceSplit().legs[1].amountPaisa, 5000);
  ASSERT_TRUE(await(s->save()));
  const QString adv = query::scalar<QString>(db->connection(),
                                             "SELECT id FROM entries WHERE khata_id = ? AND type = 'received'", newestKhata());
  EXPECT_EQ(liveLegs(adv), 2);
  EXPECT_EQ(walletBalance("mobile"), 5000);
}

// A new form proposes the number that continues the series of the newest khata.
TEST_F(NewKhataScreenTest, ANewFormProposesTheNextNumberOfTheNewestSeries) {
  struct Case {
    const char* name;
    const char* prefix;
    qint64 number;
    const char* suffix;
    QString proposed;
  } cases[] = {
      {"plain numbers", nullptr, 7, nullptr, "8"},
      {"a prefixed series", "A-", 7, nullptr, "A-8"},
      {"a suffixed series", nullptr, 41, "/B", "42/B"},
  };
  int created = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = [](const char* t) { return t ? std::optional<QString>(QString::fromLatin1(t)) : std::nullopt; };
    ++created;
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, khata_no_prefix, khata_no_suffix, "
        "entries_local_complete, opened_at, created_at, updated_at) VALUES (?, 'biz', 'p1', ?, ?, ?, 1, 0, ?, 0)",
        QStringLiteral("series-%1").arg(created), c.number, text(c.prefix), text(c.suffix), qint64(created) * 1000);
    NewKhataScreen* s = open("/new-khata?party=p1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<QLineEdit*>("khNo")->text(), c.proposed);
  }
}

TEST_F(NewKhataScreenTest, CashChoiceWithoutAWalletRefusesTheKhata) {
  // This device has not synced its wallets: the cash choice cannot become a wallet.
  db->resetCursorFor(QStringLiteral("wallets"));
  for (KhataKind kind : {KhataKind::FullPayment, KhataKind::Credit}) {
    SCOPED_TRACE(int(kind));
    NewKhataScreen* s = open("/new-khata?party=p1");
    s->setKind(kind);
    s->addManualLine();
    s->setLine(0, "Fan", "1", "100");
    if (kind == KhataKind::Credit) s->findChild<QLineEdit*>("khAdvance")->setText("30");
    const qint64 queued = count("SELECT COUNT(*) FROM outbox");
    EXPECT_FALSE(await(s->save()));
    settle();
    EXPECT_TRUE(snackText().contains("cash account")) << snackText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), queued);
    auto* save = s->findChild<QPushButton*>("khSave");
    EXPECT_TRUE(save->isEnabled());
    // The failed save gives the button back with its check icon, the ring gone.
    EXPECT_EQ(save->text(), QStringLiteral("Save khata"));
    EXPECT_FALSE(save->icon().isNull());
    ASSERT_TRUE(save->findChild<QWidget*>("khSaveRing"));
    EXPECT_TRUE(save->findChild<QWidget*>("khSaveRing")->isHidden());
  }
}

// The add-field dialog answered as a user would.
void nkAddFieldThroughDialog(QWidget* root, NewKhataScreen* s, const QString& name, int typeChip, bool forAll) {
  auto run = startVoid(s->addExtraField());
  settle();
  auto* dlg = root->findChild<QDialog*>("khAddFieldDialog");
  ASSERT_TRUE(dlg);
  QTest::keyClicks(dlg->findChild<QLineEdit*>("khFieldName"), name);
  auto* types = dlg->findChild<FieldTypeRow*>("khFieldType");
  click(types, types->chipRect(typeChip).center().toPoint());
  dlg->findChild<QCheckBox*>("khFieldForAll")->setChecked(forAll);
  savePng(dlg, "new_khata_add_field");
  click(dlg->findChild<QPushButton*>("khFieldSave"));
  settle();
  EXPECT_TRUE(run->done);
}

// Answers the confirm dialog that is open, if any; whether one was.
bool nkAnswerConfirm(bool yes) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "confirmDialog" && w->isVisible()) {
      w->findChild<QPushButton*>(yes ? "confirmYes" : "confirmNo")->click();
      settle();
      return true;
    }
  return false;
}

TEST_F(NewKhataScreenTest, FieldSavedForAllKhatasIsOnTheNextForm) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  nkAddFieldThroughDialog(root.get(), s, "Chassis", 1, true);
  ASSERT_EQ(s->extras().size(), 1);
  EXPECT_EQ(s->extras()[0].data.type, "number");
  // Written at once, for every new khata.
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Chassis' AND scope = 'khata' AND auto_add = 1 "
                  "AND type = 'number'"),
            1);
  // A blank name adds nothing.
  nkAddFieldThroughDialog(root.get(), s, "   ", 0, false);
  EXPECT_EQ(s->extras().size(), 1);

  s = open("/new-khata?party=p1");
  ASSERT_EQ(s->extras().size(), 1);
  EXPECT_EQ(s->extras()[0].data.label, "Chassis");
  EXPECT_TRUE(s->extras()[0].data.text.isEmpty());
  EXPECT_TRUE(s->findChild<QLineEdit*>("khExtraEdit0"));
  // Removing it asks; "Cancel" keeps it and its definition.
  auto removing = startVoid(s->removeExtra(s->extraUid(0)));
  settle();
  ASSERT_TRUE(nkAnswerConfirm(false));
  EXPECT_EQ(s->extras().size(), 1);
  EXPECT_EQ(count("SELECT auto_add FROM custom_field_defs WHERE label = 'Chassis'"), 1);
  removing = startVoid(s->removeExtra(s->extraUid(0)));
  settle();
  ASSERT_TRUE(nkAnswerConfirm(true));
  EXPECT_TRUE(s->extras().isEmpty());
  EXPECT_EQ(count("SELECT auto_add FROM custom_field_defs WHERE label = 'Chassis'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 1);  // never deleted
  EXPECT_TRUE(open("/new-khata?party=p1")->extras().isEmpty());
}

TEST_F(NewKhataScreenTest, OneOffFieldIsWrittenWithTheKhataOnce) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  nkAddFieldThroughDialog(root.get(), s, "Colour", 0, false);
  nkAddFieldThroughDialog(root.get(), s, "Note", 0, false);
  ASSERT_EQ(s->extras().size(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 0);  // nothing until the save
  // Removing a field that is not saved for all khatas does not ask.
  auto removing = startVoid(s->removeExtra(s->extraUid(1)));
  settle();
  EXPECT_TRUE(removing->done);
  EXPECT_FALSE(nkAnswerConfirm(false));
  ASSERT_EQ(s->extras().size(), 1);
  auto* colour = qobject_cast<QPlainTextEdit*>(s->findChild<QWidget*>("khExtraEdit0"));
  ASSERT_TRUE(colour);
  colour->setPlainText("red");
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  // The first save is refused inside its action (no cash wallet yet): nothing stays.
  db->resetCursorFor(QStringLiteral("wallets"));
  EXPECT_FALSE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 0);
  db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Colour' AND auto_add = 0"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 1);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT value FROM custom_field_values WHERE khata_id = ?", id), "red");
}

TEST_F(NewKhataScreenTest, PhotoFieldTakesTheFirstDroppedImage) {
  QStringList staged;
  container->read(mediaStageSeamProvider).stage = [&](const QString& business, const QByteArray& bytes, const QString& kind) {
    staged << QString::fromLatin1(bytes);
    return QStringLiteral("biz/%1/%2/%3.jpg").arg(business, kind).arg(staged.size());
  };
  NewKhataScreen* s = open("/new-khata?party=p1");
  nkAddFieldThroughDialog(root.get(), s, "Bill", 2, false);
  ASSERT_EQ(s->extras().size(), 1);
  EXPECT_EQ(s->findChild<QLabel*>("khExtraPhotoState0")->text(), "Add photo");
  const int uid = s->extraUid(0);
  await(s->addFieldBytes(uid, {"one", "two", "three"}));
  settle();
  EXPECT_EQ(staged, QStringList{"one"});
  EXPECT_EQ(s->extras()[0].data.photoKey, "biz/biz/entry_photo/1.jpg");
  EXPECT_EQ(s->findChild<QLabel*>("khExtraPhotoState0")->text(), "Photo");
  // Deleted in the preview and not replaced: no value.
  s->clearExtraPhoto(uid);
  EXPECT_FALSE(s->extras()[0].hasPhoto());
  await(s->addFieldBytes(uid, {"four"}));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT value FROM custom_field_values WHERE khata_id = ?",
                                   newestKhata()),
            "biz/biz/entry_photo/2.jpg");
}

TEST_F(NewKhataScreenTest, EditShowsStoredFieldsAndDropsEmptiedOnes) {
  const QString colour = parties->createFieldDef("owner", "biz", "Colour", "text", true, 0, "khata");
  const QString chassis = parties->createFieldDef("owner", "biz", "Chassis", "number", false, 1, "khata");
  khatas->saveKhataFieldValues("owner", "biz", "k1", {{colour, "red"}, {chassis, "77"}});
  run("UPDATE khatas SET description = 'Blue fan' WHERE id = 'k1'");
  AppRouter::instance().go("/ledger/k1");
  settle();
  auto edit = AppRouter::instance().push("/khata/k1/edit");
  settle();
  NewKhataScreen* s = root->findChild<NewKhataScreen*>();
  ASSERT_TRUE(s && s->isEdit());
  ASSERT_EQ(s->extras().size(), 2);
  EXPECT_FALSE(s->dirty());
  auto* number = s->findChild<QLineEdit*>("khExtraEdit1");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->text(), "77");
  number->clear();
  QTest::keyClicks(number, " ");
  EXPECT_TRUE(s->dirty());
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE khata_id = 'k1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE def_id = ? AND deleted_at IS NOT NULL", chassis), 1);
}

TEST_F(NewKhataScreenTest, LineDiscountThroughItsControls) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  click(s->findChild<QToolButton*>("khDiscountOpen0"));
  settle();
  auto* box = s->findChild<QLineEdit*>("khDiscountBox0");
  ASSERT_TRUE(box);
  QTest::keyClicks(box, "15");
  EXPECT_EQ(s->lines()[0].netPaisa(), 8500);
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "85");
  click(s->findChild<QToolButton*>("khDiscountKind0-pct"));  // to percent: the typed text goes
  settle();
  EXPECT_EQ(s->lines()[0].discountKind, kDiscountPct);
  EXPECT_TRUE(s->lines()[0].discount.isEmpty());
  QTest::keyClicks(s->findChild<QLineEdit*>("khDiscountBox0"), "10");
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 9000", newestKhata()), 1);
}

// Both discount rows choose their kind on a pill of two halves, "%" and the currency; the
// chosen half is filled in the accent colour. A tap on the chosen half keeps what was
// typed; the other half switches the kind and empties it.
TEST_F(NewKhataScreenTest, TheDiscountKindIsAPillOfTwoHalves) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  settle();
  click(s->findChild<QToolButton*>("khDiscountOpen0"));
  click(s->findChild<QToolButton*>("khDiscountAllOpen"));
  settle();
  const struct {
    const char* pill;
    const char* box;
    bool startsPct;
  } rows[] = {{"khDiscountKind0", "khDiscountBox0", false}, {"khDiscountAllKind", "khDiscountAllText", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pill);
    const QString pill = QString::fromLatin1(r.pill);
    const auto half = [&](bool pct) { return s->findChild<QToolButton*>(pill + (pct ? "-pct" : "-amt")); };
    const auto check = [&](bool pct) {
      auto* frame = s->findChild<QWidget*>(pill);
      ASSERT_TRUE(frame && half(true) && half(false));
      EXPECT_EQ(frame->height(), 34);
      EXPECT_EQ(half(true)->text(), "%");
      EXPECT_EQ(half(false)->text(), "PKR");
      EXPECT_EQ(half(pct)->isChecked(), true);
      EXPECT_EQ(half(!pct)->isChecked(), false);
      EXPECT_TRUE(half(pct)->styleSheet().contains(sky().accent.name()));
      EXPECT_FALSE(half(!pct)->styleSheet().contains(sky().accent.name()));
      // The discount itself: a small centred field after a tag mark, as high as the pill.
      auto* box = s->findChild<QLineEdit*>(r.box);
      EXPECT_EQ(box->size(), QSize(82, 34));
      EXPECT_TRUE(box->alignment() & Qt::AlignHCenter);
      EXPECT_TRUE(s->findChild<QLabel*>(QString::fromLatin1(r.box) == "khDiscountBox0" ? "khDiscountTag0" : "khDiscountAllTag"));
    };
    check(r.startsPct);
    s->findChild<QLineEdit*>(r.box)->setText("5");
    if (QString::fromLatin1(r.box) == "khDiscountBox0") QTest::keyClicks(s->findChild<QLineEdit*>(r.box), "0");
    const QString typed = s->findChild<QLineEdit*>(r.box)->text();
    click(half(r.startsPct));
    settle();
    check(r.startsPct);
    EXPECT_EQ(s->findChild<QLineEdit*>(r.box)->text(), typed);
    click(half(!r.startsPct));
    settle();
    check(!r.startsPct);
    EXPECT_TRUE(s->findChild<QLineEdit*>(r.box)->text().isEmpty());
  }
  EXPECT_EQ(s->lines()[0].discountKind, kDiscountPct);
}

// The description and the private note are boxes of two to five lines; Enter starts a
// new line and the lines are saved as typed.
TEST_F(NewKhataScreenTest, TheDescriptionAndNoteTakeSeveralLines) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  const struct {
    const char* box;
    const char* sql;
  } boxes[] = {{"khDesc", "SELECT COUNT(*) FROM khatas WHERE id = ? AND description = ?"},
               {"khPrivateNote", "SELECT COUNT(*) FROM khata_private_notes WHERE khata_id = ? AND note = ?"}};
  for (const auto& b : boxes) {
    auto* box = s->findChild<ReplyBox*>(b.box);
    ASSERT_TRUE(box) << b.box;
    EXPECT_GE(box->shownLines(), 2) << b.box;
    box->setFocus();
    QTest::keyClicks(box, "Blue fan");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "with remote");
  }
  for (int i = 0; i < 4; ++i) QTest::keyClick(s->findChild<ReplyBox*>("khDesc"), Qt::Key_Return);
  QTest::keyClicks(s->findChild<ReplyBox*>("khDesc"), "x");
  EXPECT_LE(s->findChild<ReplyBox*>("khDesc")->shownLines(), 5);
  s->findChild<ReplyBox*>("khDesc")->setPlainText("Blue fan\nwith remote");
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  for (const auto& b : boxes) EXPECT_EQ(count(b.sql, id, QString("Blue fan\nwith remote")), 1) << b.box;
}

TEST_F(NewKhataScreenTest, LeavingAsksOnlyWithUnsavedInput) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  EXPECT_FALSE(s->dirty());  // the customer came with the route
  s->findChild<QPlainTextEdit*>("khDesc")->setPlainText("blue fan");
  EXPECT_TRUE(s->dirty());
  auto* guard = root->findChild<DiscardGuard*>();
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->canPop());
  settle();
  EXPECT_TRUE(guard->asking());
}

TEST_F(NewKhataScreenTest, ProductFromTheRouteIsTheFirstLine) {
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) "
      "VALUES ('pr1', 'biz', 'Rice', 25000, 0, 0)");
  run("INSERT INTO product_rates (id, business_id, product_id, min_price_paisa, created_at, updated_at) "
      "VALUES ('rt1', 'biz', 'pr1', 20000, 0, 0)");
  NewKhataScreen* s = open("/new-khata?party=p1&item=pr1");
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->lines()[0].name, "Rice");
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "250");
  // The product's lowest rate comes with it: a rate typed below it is warned about.
  EXPECT_EQ(s->lines()[0].minPricePaisa, std::optional<qint64>(20000));
  auto* warn = s->findChild<QLabel*>("khBelowMin0");
  ASSERT_TRUE(warn);
  EXPECT_FALSE(warn->isVisibleTo(s));
  auto* rate = s->findChild<QLineEdit*>("khLineRate0");
  ASSERT_TRUE(rate);
  rate->selectAll();
  QTest::keyClicks(rate, "150");
  settle();
  EXPECT_TRUE(warn->isVisibleTo(s));
  EXPECT_TRUE(warn->text().contains("200")) << warn->text().toStdString();
  rate->selectAll();
  QTest::keyClicks(rate, "200");
  EXPECT_FALSE(warn->isVisibleTo(s));
}

// The route's product joins the lines only after a saved draft was offered; a product of
// another business or in the trash is left out; one with variants asks which, at its price.
TEST_F(NewKhataScreenTest, TheRoutesProductComesAfterTheDraftOfferAndAsksForItsVariant) {
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) VALUES "
      "('rice', 'biz', 'Rice', 25000, 0, 0), ('far', 'other', 'Far rice', 25000, 0, 0), "
      "('shirt', 'biz', 'Shirt', 90000, 0, 0)");
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at, deleted_at) VALUES "
      "('gone', 'biz', 'Old rice', 25000, 0, 0, 5)");
  run("INSERT INTO product_variants (id, business_id, product_id, name, options_json, price_paisa, position, created_at, "
      "updated_at) VALUES ('red', 'biz', 'shirt', 'Red', '{\"Colour\":\"Red\"}', 120000, 0, 0, 0), "
      "('blue', 'biz', 'shirt', 'Blue', '{\"Colour\":\"Blue\"}', NULL, 1, 0, 0)");
  const struct {
    const char* item;
    QStringList names;
  } cases[] = {{"rice", {"Rice"}}, {"far", {}}, {"gone", {}}, {"missing", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    NewKhataScreen* s = open(QStringLiteral("/new-khata?party=p1&item=") + QLatin1String(c.item));
    QStringList names;
    for (const auto& l : s->lines()) names << l.name;
    EXPECT_EQ(names, c.names);
    AppRouter::instance().go("/ledger/k1");
    settle();
  }

  // A saved draft is offered first: its lines come back, then the product is added to them.
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  s->saveDraft();
  const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
  ASSERT_TRUE(kept);
  AppRouter::instance().go("/ledger/k1");
  settle();
  KhataDraftStore::write(*db, *kept);
  s = open("/new-khata?party=p1&item=shirt");
  QDialog* question = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
  EXPECT_FALSE(root->window()->findChild<VariantPicker*>()) << "the variants wait for the draft question";
  question->findChild<QPushButton*>("confirmYes")->click();
  VariantPicker* picker = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    picker = root->window()->findChild<VariantPicker*>();
    return picker && picker->rowIds().size() == 2;
  }, 3000));
  picker->tapRow("red");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->lines().size() == 2; }, 3000));
  EXPECT_EQ(s->lines()[0].name, "Fan");
  EXPECT_EQ(s->lines()[1].name, "Shirt · Red");
  EXPECT_EQ(s->lines()[1].variantId, std::optional<QString>("red"));
  EXPECT_EQ(s->lines()[1].rate, "1200");
}

// The all-items discount: its door at the total, a percent or an amount put on every
// line (an amount off each line, not shared out), and a blank one taking them off.
TEST_F(NewKhataScreenTest, TheAllItemsDiscountGoesOnEveryLine) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  auto* door = s->findChild<QToolButton*>("khDiscountAllOpen");
  ASSERT_TRUE(door);
  EXPECT_FALSE(door->isVisibleTo(s));  // nothing to discount yet
  s->addManualLine();
  s->setLine(0, "Fan", "2", "500");
  s->addManualLine();
  s->setLine(1, "Bulb", "1", "100");
  settle();
  ASSERT_TRUE(door->isVisibleTo(s));
  auto* box = s->findChild<QWidget*>("khDiscountAllBox");
  EXPECT_FALSE(box->isVisibleTo(s));
  click(door);
  settle();
  ASSERT_TRUE(box->isVisibleTo(s));
  auto* text = s->findChild<QLineEdit*>("khDiscountAllText");
  auto* apply = s->findChild<QPushButton*>("khDiscountApplyAll");
  EXPECT_EQ(apply->text(), "All items");
  const struct {
    bool switchKind;
    const char* typed;
    const char* total;
    const char* lineDiscount;
  } steps[] = {{false, "10", "990", "10"}, {true, "50", "1000", "50"}, {false, "", "1100", ""}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    if (step.switchKind) {
      text->setText("7");
      click(s->findChild<QToolButton*>("khDiscountAllKind-amt"));
      EXPECT_TRUE(text->text().isEmpty());  // another kind starts empty
    }
    text->setText(QString::fromLatin1(step.typed));
    click(apply);
    settle();
    EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), step.total);
    for (const auto& line : s->lines()) {
      EXPECT_EQ(line.discount, step.lineDiscount);
      EXPECT_EQ(line.discountOpen, *step.typed != 0);
    }
  }
}

TEST_F(NewKhataScreenTest, RefusalsKeepTheForm) {
  NewKhataScreen* s = open("/new-khata");
  ASSERT_FALSE(await(s->save()));  // no customer
  s->setParty(party("p1"));
  click(s->findChild<QPushButton*>("khTypeInstallments"));
  ASSERT_FALSE(await(s->save()));  // no plan
  click(s->findChild<QPushButton*>("khTypeFull"));
  s->addManualLine();
  s->setLine(0, "", "1", "5");
  ASSERT_FALSE(await(s->save()));
  EXPECT_TRUE(s->findChild<QLabel*>("khItemsError")->isVisibleTo(s));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), 1);
}

// A save the database refuses (a full disk) says so and keeps the form with what was
// typed, for a new khata and for an edit alike.
TEST_F(NewKhataScreenTest, ARefusedWriteKeepsTheFormAndSaysSo) {
  showSpawnFailuresAsSnacks();  // as the program does at start
  const QString edited = savedFanKhata(true);
  ASSERT_FALSE(edited.isEmpty());
  struct Case {
    const char* name;
    std::function<NewKhataScreen*()> form;
    const char* trigger;
  } cases[] = {
      {"new", [&] {
         NewKhataScreen* s = open("/new-khata?party=p1");
         s->addManualLine();
         s->setLine(0, "Fan", "2", "50");
         return s;
       },
       "BEFORE INSERT ON khatas"},
      {"edit", [&] {
         NewKhataScreen* s = openEdit(edited);
         s->findChild<QLineEdit*>("khNo")->setText("77");
         return s;
       },
       "BEFORE UPDATE ON khatas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = c.form();
    ASSERT_TRUE(s);
    const qint64 before = count("SELECT COUNT(*) FROM khatas");
    run(("CREATE TRIGGER refuse_khata " + std::string(c.trigger) + " BEGIN SELECT RAISE(ABORT, 'disk is full'); END").c_str());
    click(s->findChild<QPushButton*>("khSave"));
    settle();
    run("DROP TRIGGER refuse_khata");
    EXPECT_EQ(snackText(), "Something went wrong");
    EXPECT_EQ(root->findChild<NewKhataScreen*>(), s);
    ASSERT_FALSE(s->lines().isEmpty());
    EXPECT_EQ(s->lines().first().name, "Fan");
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), before);
    EXPECT_TRUE(s->findChild<QPushButton*>("khSave")->isEnabled());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE khata_no = 77"), 0);
  setSpawnFailureHandler({});
}

// An item refusal brings the items into view from wherever the form was scrolled to,
// with the section a tenth of the way down the visible height.
TEST_F(NewKhataScreenTest, AnItemRefusalBringsTheItemsIntoView) {
  const struct {
    const char* name;
    bool namelessLine;
    const char* error;
  } cases[] = {{"nameless line", true, "Give this item a name"}, {"no item", false, "Add at least one item"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root->resize(700, 520);
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (c.namelessLine) {
      s->addManualLine();
      s->setLine(0, "", "1", "5");
    } else {
      s->findChild<QLineEdit*>("khTotal")->setText("500");
    }
    for (const char* field : {"Colour", "Size", "Model", "Warranty"}) s->appendExtra(field, "text", false);
    s->renderNow();
    settle();
    auto* scroll = s->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    settle();
    ASSERT_FALSE(await(s->save()));
    settle();
    auto* error = s->findChild<QLabel*>("khItemsError");
    EXPECT_TRUE(error->text().endsWith(QString::fromUtf8(c.error))) << error->text().toStdString();
    QWidget* items = s->findChild<QWidget*>("khAddLine");
    const int labelTop = error->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    EXPECT_GE(labelTop, 0);
    EXPECT_LT(labelTop + error->height(), scroll->viewport()->height());
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_TRUE(items->isVisibleTo(s));
  }
}

// An advance over the total is said by the payment card, under its accounts; the form
// keeps what was typed.
TEST_F(NewKhataScreenTest, AnAdvanceOverTheTotalIsSaidOnThePaymentCard) {
  NewKhataScreen* s = creditFanWithAdvance();
  s->findChild<QLineEdit*>("khAdvance")->setText("130");
  settle();
  ASSERT_TRUE(s->findChild<PaymentSplitCard*>()->isVisibleTo(s));
  ASSERT_FALSE(await(s->save()));
  settle();
  auto* error = s->findChild<QLabel*>("paySplitError");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisibleTo(s));
  EXPECT_EQ(error->text(), "Received is more than the total — lower it, or add more items.");
  EXPECT_NE(snackText(), error->text());
  EXPECT_EQ(s->findChild<QLineEdit*>("khAdvance")->text(), "130");
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), 1);
}

// A khata dated after today asks first, with the date large and bold above the text:
// "Change date" keeps the form, "Keep it" saves.
TEST_F(NewKhataScreenTest, AFutureDateIsShownLargeBeforeTheSave) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  const QDate later = now().date().addDays(3);
  s->findChild<QDateEdit*>("khOpened")->setDate(later);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    auto saving = start(s->save());
    settle();
    QDialog* question = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) question = d;
    ASSERT_TRUE(question);
    EXPECT_EQ(question->findChild<AutoText*>("confirmTitle")->text(), "Check the khata date");
    auto* date = question->findChild<QLabel*>("khFutureDate");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text(), later.toString("dd/MM/yyyy"));
    EXPECT_TRUE(date->font().bold());
    auto* message = question->findChild<AutoText*>("confirmMessage");
    EXPECT_GT(date->font().pixelSize(), 18);
    EXPECT_FALSE(message->text().contains(date->text()));
    EXPECT_LT(date->y(), message->y());
    EXPECT_GE(question->height(), question->layout()->minimumSize().height());
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));  // the text is not cut
    if (!keep) EXPECT_GT(QFileInfo(savePng(question, "khata_future_date")).size(), 0);
    question->findChild<QPushButton*>(keep ? "confirmYes" : "confirmNo")->click();
    settle();
    ASSERT_TRUE(saving->done);
    EXPECT_EQ(saving->value, keep);
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), keep ? 2 : 1);
  }
}

// A Credit khata without an amount is allowed, after the form asks: "Add amount"
// keeps the form and writes nothing; "Save anyway" saves the khata with nothing owed.
TEST_F(NewKhataScreenTest, CreditWithoutAmountAsksFirst) {
  const auto answer = [](bool yes) {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
      return true;
    }
    return false;
  };
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  for (const bool yes : {false, true}) {
    auto saving = start(s->save());
    settle();
    ASSERT_TRUE(answer(yes));
    settle();
    ASSERT_TRUE(saving->done);
    EXPECT_EQ(saving->value, yes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas"), yes ? 2 : 1);
  }
  EXPECT_EQ(khataBalance(newestKhata()), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE khata_id = ?", newestKhata()), 0);
  // With an amount nothing is asked.
  s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "500");
  settle();
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(khataBalance(newestKhata()), 50000);
}

TEST_F(NewKhataScreenTest, EditsAKhata) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  s->findChild<QLineEdit*>("khAdvance")->setText("30");
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  AppRouter::instance().go("/ledger/" + id);
  settle();
  auto edit = AppRouter::instance().push("/khata/" + id + "/edit");
  settle();
  s = root->findChild<NewKhataScreen*>();
  ASSERT_TRUE(s && s->isEdit());
  EXPECT_FALSE(s->dirty());
  EXPECT_EQ(s->kind(), KhataKind::Credit);
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "100");
  EXPECT_EQ(s->findChild<QLineEdit*>("khAdvance")->text(), "30");
  ASSERT_EQ(s->lines().size(), 1);
  click(s->findChild<QPushButton*>("khTypeFull"));
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(khataBalance(id), 0);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 10000", id), 1);
}

// A khata with a payment after its opening holds its amounts: whatever the form is made
// to hold, the save writes the details and the item's name only, as the form shows.
TEST_F(NewKhataScreenTest, ALaterPaymentHoldsTheAmountsTheSaveWrites) {
  struct Case {
    const char* name;
    bool credit;                                     // else a Full payment khata
    std::function<void(NewKhataScreen*)> change;
    qint64 balance;
    const char* note;
  };
  const Case cases[] = {
      {"Credit to Full payment", true, [&](NewKhataScreen* s) { click(s->findChild<QPushButton*>("khTypeFull")); },
       5000, "Fan ×2"},
      {"Full payment to Credit", false, [&](NewKhataScreen* s) { click(s->findChild<QPushButton*>("khTypeCredit")); },
       -2000, "Fan ×2"},
      {"the item renamed", true,
       [&](NewKhataScreen* s) { s->findChild<QLineEdit*>("khItemName")->setText("Pedestal fan"); }, 5000,
       "Pedestal fan ×2"},
      {"another advance", true, [&](NewKhataScreen* s) { s->findChild<QLineEdit*>("khAdvance")->setText("60"); },
       5000, "Fan ×2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (c.credit) click(s->findChild<QPushButton*>("khTypeCredit"));
    s->addManualLine();
    s->setLine(0, "Fan", "2", "50");
    if (c.credit) s->findChild<QLineEdit*>("khAdvance")->setText("30");
    ASSERT_TRUE(await(s->save()));
    const QString id = newestKhata();
    const qint64 opening = c.credit ? 3000 : 10000;
    received(id, 2000, now().date().addDays(1));
    s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit() && s->amountsLocked());
    c.change(s);
    settle();
    ASSERT_TRUE(await(s->save()));
    EXPECT_EQ(khataBalance(id), c.balance);
    EXPECT_EQ(live("type = 'gave'", id), 1);
    EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000", id), 1);
    EXPECT_EQ(live("type = 'received'", id), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND type = 'received' "
                    "AND amount_paisa = ?",
                    id, opening),
              1);
    EXPECT_EQ(live("type = 'received' AND amount_paisa = 2000", id), 1);
    EXPECT_EQ(query::scalar<QString>(db->connection(),
                                     "SELECT note FROM entries WHERE khata_id = ? AND type = 'gave' AND deleted_at IS NULL",
                                     id),
              QString::fromUtf8(c.note));
    AppRouter::instance().go("/");
    settle();
  }
}

// The cards show the chosen kind only: a tap on the chosen card keeps it, and a change
// refused or cancelled leaves the card of the kind the form still holds.
TEST_F(NewKhataScreenTest, TheTypeCardsFollowTheChosenKind) {
  const auto checked = [](NewKhataScreen* s) {
    QStringList on;
    for (const char* n : {"khTypeFull", "khTypeCredit", "khTypeInstallments"})
      if (s->findChild<QPushButton*>(n)->isChecked()) on << QString::fromLatin1(n);
    return on;
  };
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  click(s->findChild<QPushButton*>("khTypeCredit"));
  EXPECT_EQ(checked(s), QStringList{"khTypeCredit"});

  // A khata with a stored plan: leaving Installments asks first; Cancel keeps it.
  const QString id = savedFanKhata(true);
  run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, created_at, updated_at) "
      "VALUES ('plan1', 'biz', ?, 10000, 0, 0, 0)",
      id);
  s = openEdit(id);
  ASSERT_TRUE(s && s->kind() == KhataKind::Installments);
  click(s->findChild<QPushButton*>("khTypeCredit"));
  QDialog* question = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
  question->findChild<QPushButton*>("confirmNo")->click();
  settle();
  EXPECT_EQ(checked(s), QStringList{"khTypeInstallments"});
  // With a later payment the change is refused at once.
  AppRouter::instance().go("/");
  settle();
  received(id, 1000, now().date().addDays(1));
  s = openEdit(id);
  click(s->findChild<QPushButton*>("khTypeFull"));
  EXPECT_EQ(snackText(), currentStrings()[Txt::addChangeFromLedger]);
  EXPECT_EQ(checked(s), QStringList{"khTypeInstallments"});
}

// By keys alone: Tab walks the form with the item lines before "Save khata", which comes
// last, and every field the focus reaches is scrolled into view.
TEST_F(NewKhataScreenTest, TabReachesTheItemsBeforeSaveWithEachFieldInView) {
  root->resize(700, 420);
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  settle();
  QApplication::setActiveWindow(root.get());
  QWidget* first = s->findChild<QWidget*>("khCustomer");
  ASSERT_TRUE(first);
  QScrollArea* scroll = nullptr;
  for (QScrollArea* a : s->findChildren<QScrollArea*>())
    if (a->widget() && a->widget()->isAncestorOf(first)) scroll = a;
  ASSERT_TRUE(scroll);
  ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the form scrolls at this height";
  first->setFocus();
  settle();
  QStringList walked;
  for (int presses = 0; presses < 80; ++presses) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    walked << f->objectName();
    if (f->objectName() == "khSave") break;
    if (scroll->widget()->isAncestorOf(f)) {
      const QRect shown(f->mapTo(scroll->viewport(), QPoint(0, 0)), f->size());
      // Whole, or for a field taller than the room left, from its top line.
      const QRect room = scroll->viewport()->rect();
      EXPECT_TRUE(room.contains(shown) || (room.contains(shown.topLeft()) && shown.height() > room.height() - shown.top()))
          << f->objectName().toStdString() << " at " << shown.y() << " of " << scroll->viewport()->height();
    }
    QTest::keyClick(f, Qt::Key_Tab);
    settle();
  }
  ASSERT_EQ(walked.last(), "khSave") << walked.join(' ').toStdString();
  for (const char* field : {"khLineName0", "khLineQty0", "khLineRate0", "khAdvance", "khDesc"})
    EXPECT_TRUE(walked.contains(QString::fromLatin1(field))) << field << ": " << walked.join(' ').toStdString();
  EXPECT_LT(walked.indexOf("khLineName0"), walked.indexOf("khLineQty0"));
}

// A locked total or advance carries a lock, and a tap on it says where the amount is
// changed: the ledger when later entries lock it, the plan when a plan does.
TEST_F(NewKhataScreenTest, ATapOnALockedAmountSaysWhereToChangeIt) {
  const QString paid = savedFanKhata(true);
  received(paid, 2000, QDate(2024, 3, 6));
  struct Case {
    const char* name;
    std::function<NewKhataScreen*()> open;
    QString message;  // empty: not locked
  };
  const Case cases[] = {
      {"later entries", [&] { return openEdit(paid); }, currentStrings()[Txt::addChangeFromLedger]},
      {"a plan", [&] {
         NewKhataScreen* s = open("/new-khata?party=p1");
         click(s->findChild<QPushButton*>("khTypeInstallments"));
         InstallmentDraft d;
         d.count = 2;
         d.totalPaisa = 10000;
         d.rows = {khata::ScheduleRow{1, QDateTime(QDate(2024, 4, 5), QTime(0, 0)), 5000, 0},
                   khata::ScheduleRow{2, QDateTime(QDate(2024, 5, 5), QTime(0, 0)), 5000, 0}};
         s->applyPlannerResult(d);
         settle();
         return s;
       },
       currentStrings()[Txt::changeFromPlan]},
      {"nothing locks it", [&] { return open("/new-khata?party=p1"); }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = c.open();
    ASSERT_TRUE(s);
    auto* total = s->findChild<QLineEdit*>("khTotal");
    auto* lock = total->findChild<QAction*>("khTotalLock");
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->isVisible(), !c.message.isEmpty());
    SnackBarHost::of(root.get())->hideCurrent();
    settle();
    QTest::mouseClick(total, Qt::LeftButton);
    settle();
    EXPECT_EQ(snackText(), c.message);
    AppRouter::instance().go("/");
    settle();
  }
}

// What an edit of the khata's details leaves of its opening sale, for each way a sale
// can be stored: the lines are written again only when they changed, so stock, costs
// and the item note stay as they were and the sale is not marked edited. A sale of
// several products through stock movements alone loads a line for each, kept as
// stored: its amount cannot be split over them, so even a changed line is not written
// (that would reverse the other products' stock).
TEST_F(NewKhataScreenTest, AnEditOfTheDetailsKeepsTheStoredSale) {
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) "
      "VALUES ('pr1', 'biz', 'Heater', 5000, 0, 0), ('pr2', 'biz', 'Kettle', 2000, 0, 0)");
  struct Shape {
    const char* name;
    std::function<void(const QString& entryId)> store;
    QStringList lines;    // the lines the form loads (name × quantity)
    bool kept = false;    // loaded kept as stored
  };
  const auto noItems = [this](const QString& e) {
    run("UPDATE sale_items SET deleted_at = 1 WHERE entry_id = ?", e);
  };
  const auto moved = [this](const QString& e, const QString& id, const QString& product, int qty) {
    run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, 'sale', ?, 0, 0)",
        id, product, -qty, e);
  };
  const std::vector<Shape> shapes{
      {"a free line with a manual buying rate",
       [this](const QString& e) {
         run("UPDATE sale_items SET unit_cost_paisa = 3000, cost_source = 'manual' WHERE entry_id = ?", e);
       },
       {"Fan × 2"}},
      {"a product sold through stock movements only",
       [this, noItems, moved](const QString& e) {
         noItems(e);
         moved(e, "sm1", "pr1", 2);
         run("UPDATE entries SET note = NULL WHERE id = ?", e);
       },
       {"Heater × 2"}},
      {"two products sold through stock movements only",
       [this, noItems, moved](const QString& e) {
         noItems(e);
         moved(e, "sm1", "pr1", 2);
         moved(e, "sm2", "pr2", 1);
         run("UPDATE entries SET note = NULL WHERE id = ?", e);
       },
       {"Heater × 2", "Kettle × 1"},
       true},
      {"an item the note alone names",
       [this, noItems](const QString& e) {
         noItems(e);
         run("UPDATE entries SET note = 'Fridge × 2' WHERE id = ?", e);
       },
       {"Fridge × 2"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    run("DELETE FROM stock_movements");
    const QString id = savedFanKhata(false);
    ASSERT_FALSE(id.isEmpty());
    NewKhataScreen* s = nullptr;
    const QString entryId = query::scalar<QString>(
        db->connection(), "SELECT id FROM entries WHERE khata_id = ? AND type = 'gave'", id);
    shape.store(entryId);
    const auto snapshot = [&] {
      return query::scalar<QString>(
          db->connection(),
          "SELECT (SELECT group_concat(id || ':' || COALESCE(unit_cost_paisa, '') || ':' || COALESCE(deleted_at, ''), ',') "
          "FROM sale_items WHERE entry_id = ?1) || '|' || (SELECT group_concat(id || ':' || qty || ':' || "
          "COALESCE(deleted_at, ''), ',') FROM stock_movements WHERE entry_id = ?1) || '|' || "
          "(SELECT COALESCE(note, '') || ':' || is_edited || ':' || amount_paisa FROM entries WHERE id = ?1)",
          entryId);
    };
    const QString before = snapshot();

    s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit());
    EXPECT_FALSE(s->dirty());
    QStringList loaded;
    for (const ItemLine& l : s->lines()) loaded << l.name + QString::fromUtf8(" × ") + l.qty;
    EXPECT_EQ(loaded, shape.lines);
    EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "100");
    for (int i = 0; i < int(s->lines().size()); ++i) {
      EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("khLineName%1").arg(i))->isReadOnly(), shape.kept) << i;
      EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("khLineRate%1").arg(i))->isReadOnly(), shape.kept) << i;
    }
    EXPECT_EQ(s->findChild<QPushButton*>("khAddLine")->isEnabled(), !shape.kept);
    s->findChild<QPlainTextEdit*>("khDesc")->setPlainText("Delivered on Friday");
    ASSERT_TRUE(await(s->save()));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE id = ? AND description = 'Delivered on Friday'", id), 1);
    if (!shape.kept) continue;
    // Even a line changed behind the screen's back leaves the kept sale as it is.
    s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit());
    s->setLine(0, "Heater", "1", "100");
    ASSERT_TRUE(await(s->save()));
    EXPECT_EQ(snapshot(), before);
  }
}

// The edit form shows the accounts the advance was paid into, and a save of other
// details leaves its money where it is. An advance whose account is gone is not offered
// for a change at all: its legs stay as stored.
TEST_F(NewKhataScreenTest, AnEditKeepsTheAccountsOfTheAdvance) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  struct Case {
    const char* name;
    PaymentSplit paid;
    QStringList shown;  // the card's rows: account (none for cash) = amount
    bool walletGone = false;
  };
  const Case cases[] = {
      {"cash", PaymentSplit{{PaymentLeg{std::nullopt, 0}}}, {"=0"}},
      {"one bank account", PaymentSplit{{PaymentLeg{*bank, 0}}}, {"bank=0"}},
      {"two accounts", PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 2000}}}, {"mobile=3000", "bank=2000"}},
      {"an account deleted since", PaymentSplit{{PaymentLeg{*mobile, 0}}}, {"=0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = creditFanWithAdvance();
    s->setAdvanceSplit(c.paid);
    ASSERT_TRUE(await(s->save()));
    const QString id = newestKhata();
    const QString adv =
        query::scalar<QString>(db->connection(), "SELECT id FROM entries WHERE khata_id = ? AND type = 'received'", id);
    if (c.walletGone) run("UPDATE wallets SET deleted_at = 1 WHERE id = 'mobile'");
    const auto legs = [&] {
      return query::scalar<QString>(db->connection(),
                                    "SELECT group_concat(wallet_id || '=' || amount_paisa, ',') FROM (SELECT wallet_id, "
                                    "amount_paisa FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL "
                                    "ORDER BY wallet_id)",
                                    adv);
    };
    const QString before = legs();
    s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit());
    EXPECT_FALSE(s->dirty());
    QStringList shown;
    for (const PaymentLeg& l : s->advanceSplit().legs)
      shown << (l.account ? l.account->id() : QString()) + "=" + QString::number(l.amountPaisa);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(s->findChild<QWidget*>("khSplitCard")->isVisibleTo(s), !c.walletGone);
    s->findChild<QPlainTextEdit*>("khDesc")->setPlainText("Delivered on Friday");
    ASSERT_TRUE(await(s->save()));
    EXPECT_EQ(legs(), before);
    if (c.walletGone) run("UPDATE wallets SET deleted_at = NULL WHERE id = 'mobile'");
  }
}

// What holds the amounts of an edit: an entry among the five newest beyond the opening
// sale and advance, except the profit a plan books.
TEST_F(NewKhataScreenTest, LaterEntriesAmongTheNewestHoldTheAmounts) {
  struct Case {
    const char* name;
    std::function<void(const QString& khataId)> add;
    bool locked;
  };
  const auto later = [this](const QString& k, const char* type, const char* note, const char* settlement) {
    AddEntryArgs a = entry(QString::fromUtf8(type), 100);
    a.khataId = k;
    a.date = now().addDays(2);
    if (note) a.note = QString::fromUtf8(note);
    if (settlement) a.settlement = QString::fromUtf8(settlement);
    add(a);
  };
  const Case cases[] = {
      {"nothing after the opening", [](const QString&) {}, false},
      {"the plan's profit", [&](const QString& k) { later(k, "gave", "Installment profit", nullptr); }, false},
      {"a payment", [&](const QString& k) { later(k, "received", nullptr, nullptr); }, true},
      {"a markup payment", [&](const QString& k) { later(k, "received", nullptr, "markup"); }, true},
      {"a payment under five profit entries",
       [&](const QString& k) {
         later(k, "received", nullptr, nullptr);
         for (int i = 0; i < 5; ++i) {
           AddEntryArgs a = entry(QStringLiteral("gave"), 100);
           a.khataId = k;
           a.date = now().addDays(3 + i);
           a.note = kInstallmentProfitNote;
           add(a);
         }
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = savedFanKhata(true);
    ASSERT_FALSE(id.isEmpty());
    c.add(id);
    NewKhataScreen* s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit());
    EXPECT_EQ(s->amountsLocked(), c.locked);
    EXPECT_EQ(s->lines().size(), c.locked ? 0 : 1);
  }
}

// A plan with profit shows what the customer pays in all, and the held amounts say on a
// tap where they are changed: the plan while one is held, else the ledger.
TEST_F(NewKhataScreenTest, HeldAmountsSayWhereTheyAreChanged) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeInstallments"));
  auto* planTotal = s->findChild<QLineEdit*>("khPlanTotal");
  ASSERT_TRUE(planTotal);
  EXPECT_FALSE(planTotal->isVisibleTo(s));
  s->findChild<QLineEdit*>("khTotal")->setText("1000");
  click(s->findChild<QPushButton*>("khPlan"));
  settle();
  auto* planner = root->findChild<InstallmentPlannerScreen*>();
  ASSERT_TRUE(planner && planner->form());
  QTest::keyClicks(planner->form()->findChild<QLineEdit*>("plannerProfit"), "10");
  click(planner->form()->findChild<QPushButton*>("plannerSubmit"));
  settle();
  ASSERT_TRUE(s->plan());
  EXPECT_TRUE(planTotal->isVisibleTo(s));
  EXPECT_TRUE(planTotal->text().contains("1,100")) << planTotal->text().toStdString();
  auto* total = s->findChild<QLineEdit*>("khTotal");
  EXPECT_TRUE(total->isReadOnly());
  QTest::mouseClick(total, Qt::LeftButton);
  settle();
  EXPECT_EQ(snackText(), "Change this from the installment plan");

  // A khata with a payment after its opening: its advance is changed from the ledger.
  const QString id = savedFanKhata(true);
  AddEntryArgs paid = entry(QStringLiteral("received"), 1000);
  paid.khataId = id;
  paid.date = now().addDays(1);
  add(paid);
  s = openEdit(id);
  ASSERT_TRUE(s && s->isEdit() && s->amountsLocked());
  auto* advance = s->findChild<QLineEdit*>("khAdvance");
  EXPECT_TRUE(advance->isReadOnly());
  EXPECT_FALSE(s->findChild<QLineEdit*>("khPlanTotal")->isVisibleTo(s));
  QTest::mouseClick(advance, Qt::LeftButton);
  settle();
  EXPECT_EQ(snackText(), "Add or change the amount from the ledger");
}

// A changed line is written again, and the buying rate an owner sees comes back with it.
TEST_F(NewKhataScreenTest, AChangedLineIsWrittenWithItsLoadedBuyingRate) {
  const QString id = savedFanKhata(false);
  ASSERT_FALSE(id.isEmpty());
  NewKhataScreen* s = nullptr;
  run("UPDATE sale_items SET unit_cost_paisa = 3000, cost_source = 'manual' WHERE entry_id IN "
      "(SELECT id FROM entries WHERE khata_id = ?)",
      id);
  s = openEdit(id);
  ASSERT_TRUE(s && s->isEdit());
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->lines()[0].cost, "30");
  s->setLine(0, "Fan", "3", "50");
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE deleted_at IS NULL AND name = 'Fan' AND qty = 3 "
                  "AND unit_cost_paisa = 3000 AND cost_source = 'manual'"),
            1);
}

// A line not from the catalogue says it counts no stock, nor profit until a buying rate
// is typed; the rate typed behind its door is written with the sale.
TEST_F(NewKhataScreenTest, AFreeLineTakesItsBuyingRateBehindItsDoor) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  settle();
  auto* note = s->findChild<QLabel*>("khFreeNote0");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text(), QString("This item is not in your products. No stock or profit will be counted."));
  EXPECT_FALSE(s->findChild<QLineEdit*>("khLineCost0"));
  click(s->findChild<QPushButton*>("khLineCostOpen0"));
  settle();
  auto* cost = s->findChild<QLineEdit*>("khLineCost0");
  ASSERT_TRUE(cost);
  QTest::keyClicks(cost, "30");
  settle();
  EXPECT_EQ(s->findChild<QLabel*>("khFreeNote0")->text(), QString("This item is not in your products. No stock will be counted."));
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE deleted_at IS NULL AND name = 'Fan' AND unit_cost_paisa = 3000"), 1);
}

// Each line card captions its fields ("Item name", "Qty", "Unit price", "Total"), hints
// the name with an example, ends the price with the currency code and shows by its icon
// whether the line is a free one or from the catalogue.
TEST_F(NewKhataScreenTest, ALineCardCaptionsItsFieldsAndShowsItsKind) {
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) "
      "VALUES ('pr1', 'biz', 'Rice', 25000, 0, 0)");
  struct Case {
    const char* route;
    bool catalogue;
    const char* icon;
  };
  const Case cases[] = {
      {"/new-khata?party=p1", false, "outlined/label"},
      {"/new-khata?party=p1&item=pr1", true, "outlined/inventory_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    NewKhataScreen* s = open(c.route);
    if (!c.catalogue) s->addManualLine();
    settle();
    ASSERT_EQ(s->lines().size(), 1);
    const struct {
      const char* name;
      const char* text;
    } captions[] = {{"khLineNameCaption0", "Item name"},
                    {"khLineQtyCaption0", "Qty"},
                    {"khLineRateCaption0", "Unit price"},
                    {"khLineTotalCaption0", "Total"}};
    for (const auto& caption : captions) {
      auto* label = s->findChild<QLabel*>(caption.name);
      ASSERT_TRUE(label) << caption.name;
      EXPECT_EQ(label->text(), QString(caption.text));
      EXPECT_TRUE(label->isVisibleTo(s));
    }
    EXPECT_EQ(s->findChild<QLineEdit*>("khLineName0")->placeholderText(), QString("e.g. Sugar"));
    auto* rate = s->findChild<QLineEdit*>("khLineRate0");
    auto* suffix = rate->findChild<QLabel*>("fieldSuffix");
    ASSERT_TRUE(suffix);
    EXPECT_EQ(suffix->text(), QString("PKR"));
    EXPECT_GT(rate->textMargins().right(), 0);
    // The value box beside the caption "Total" holds the line's net.
    auto* net = s->findChild<QLabel*>("khLineTotal0");
    EXPECT_EQ(net->parentWidget(), s->findChild<QLabel*>("khLineTotalCaption0")->parentWidget());
    EXPECT_EQ(s->findChild<QLabel*>("khLineIcon0")->property("iconName").toString(), QString(c.icon));
  }
}

// The customer row: the avatar or a person mark, the name or "Select customer" in the
// muted colour, "Tap to choose or add" always beneath, and a chevron unless the route
// fixed the customer.
TEST_F(NewKhataScreenTest, TheCustomerRowShowsTheCustomerAndWhetherItCanChange) {
  struct Case {
    const char* route;
    bool chosen;
    bool chevron;
  };
  const Case cases[] = {
      {"/new-khata", false, true},
      {"/new-khata?party=p1", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    NewKhataScreen* s = open(c.route);
    settle();
    auto* row = s->findChild<QPushButton*>("khCustomer");
    auto* name = s->findChild<QLabel*>("khCustomerName");
    auto* hint = s->findChild<QLabel*>("khCustomerHint");
    auto* chevron = s->findChild<QLabel*>("khCustomerChevron");
    auto* avatar = s->findChild<QWidget*>("khCustomerAvatar");
    ASSERT_TRUE(row && name && hint && chevron && avatar);
    EXPECT_EQ(name->text(), c.chosen ? party("p1").name() : currentStrings()[Txt::selectCustomer]);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), c.chosen ? sky().ink : sky().muted);
    EXPECT_EQ(hint->text(), currentStrings()[Txt::tapToChooseOrAdd]);
    EXPECT_TRUE(hint->isVisibleTo(s));
    EXPECT_EQ(chevron->isVisibleTo(s), c.chevron);
    EXPECT_EQ(row->isEnabled(), c.chevron);
    EXPECT_EQ(qobject_cast<AvatarCircle*>(avatar) != nullptr, c.chosen);
  }
}

// The chosen type card wears its filled icon and a shadow; the others their outlined icon.
TEST_F(NewKhataScreenTest, TheChosenTypeCardIsFilledAndRaised) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  const struct {
    const char* card;
    const char* glyph;
  } cards[] = {{"khTypeFull", "payments"}, {"khTypeCredit", "receipt_long"}, {"khTypeInstallments", "event_repeat"}};
  for (const auto& chosen : cards) {
    SCOPED_TRACE(chosen.card);
    click(s->findChild<QPushButton*>(chosen.card));
    settle();
    for (const auto& c : cards) {
      auto* b = s->findChild<QPushButton*>(c.card);
      const bool on = QString(c.card) == chosen.card;
      EXPECT_EQ(b->property("iconName").toString(), QString(on ? "filled/" : "outlined/") + c.glyph) << c.card;
      EXPECT_EQ(b->graphicsEffect() != nullptr, on) << c.card;
      EXPECT_FALSE(b->icon().isNull());
    }
  }
}

// Each guarantor row is captioned "Guarantor" above the name; "Add guarantor" is
// captioned "Optional".
TEST_F(NewKhataScreenTest, GuarantorRowsAreCaptioned) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addGuarantor(party("g1"));
  s->renderNow();
  settle();
  auto* caption = s->findChild<QLabel*>("khGuarantorCaption0");
  auto* name = s->findChild<QLabel*>("khGuarantorName0");
  ASSERT_TRUE(caption && name);
  EXPECT_EQ(caption->text(), currentStrings()[Txt::guarantor]);
  EXPECT_EQ(name->text(), party("g1").name());
  EXPECT_LT(caption->mapTo(s, QPoint(0, 0)).y(), name->mapTo(s, QPoint(0, 0)).y());
  EXPECT_EQ(s->findChild<QPushButton*>("khAddGuarantor")->text(),
            currentStrings()[Txt::nkAddGuarantor] + "\n" + currentStrings()[Txt::optional]);
}

// The planner's amount fields begin with the currency code, the profit ends with "%",
// and the number of payments stands beside "How often".
// A date that moves a payment past two others re-sorts the rows; each row that changed
// place slides from where it stood (54 px a place, 450 ms), the others stay put.
TEST_F(NewKhataScreenTest, RowsThatARedatedPaymentPassesSlideToTheirNewPlaces) {
  auto* planner = fridgePlanner();
  ASSERT_TRUE(planner && planner->form());
  PlannerForm* form = planner->form();
  auto* first = form->findChild<QDateEdit*>("plannerRowDate0");
  ASSERT_TRUE(first);
  auto* third = form->findChild<QDateEdit*>("plannerRowDate2");
  ASSERT_TRUE(third);
  const QDate later = third->date().addDays(3);
  first->setDate(later);
  emit first->editingFinished();
  settle();
  const int expected[] = {54, 54, -108};  // the second and third move up one place, the first down two
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    auto* row = form->findChild<QWidget*>(QStringLiteral("plannerRow%1").arg(j));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("slideFrom").toInt(), expected[j]);
    auto* slide = row->findChild<QVariantAnimation*>("plannerRowSlide");
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->duration(), 450);
    EXPECT_EQ(slide->easingCurve(), controls::easeOutCubic());
  }
  EXPECT_EQ(form->findChild<QDateEdit*>("plannerRowDate2")->date(), later);
  auto* fourth = form->findChild<QWidget*>("plannerRow3");
  if (fourth) {
    EXPECT_FALSE(fourth->property("slideFrom").isValid()) << "a row that kept its place does not slide";
  }
}

TEST_F(NewKhataScreenTest, ThePlannersFieldsCarryTheirCurrencyAndPercent) {
  auto* planner = fridgePlanner();
  ASSERT_TRUE(planner && planner->form());
  PlannerForm* form = planner->form();
  const struct {
    const char* field;
    const char* affix;
    const char* text;
  } cases[] = {{"plannerTotal", "fieldPrefix", "PKR "},
               {"plannerAdvance", "fieldPrefix", "PKR "},
               {"plannerRowAmount0", "fieldPrefix", "PKR "},
               {"plannerProfit", "fieldSuffix", "%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto* field = form->findChild<QLineEdit*>(c.field);
    ASSERT_TRUE(field);
    auto* affix = field->findChild<QLabel*>(c.affix);
    ASSERT_TRUE(affix);
    EXPECT_EQ(affix->text(), QString(c.text));
    EXPECT_EQ(field->placeholderText(), QString("0"));
  }
  EXPECT_EQ(form->findChild<QLineEdit*>("plannerCount")->parentWidget(),
            form->findChild<QComboBox*>("plannerFrequency")->parentWidget());
  EXPECT_NE(form->findChild<QLineEdit*>("plannerCount")->parentWidget(), form);
}

QCoro::Task<std::optional<QList<PickedItem>>> nkScanned(QList<PickedItem> items) { co_return items; }

// "Scan" shows only when the stock area lends its scanner; each scanned item becomes a
// catalogue line with its quantity and selling price, not limited to items in stock.
TEST_F(NewKhataScreenTest, TheScanDoorAddsTheScannedItems) {
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) "
      "VALUES ('pr9', 'biz', 'Kettle', 250000, 0, 0)");
  NewKhataScreen* plain = open("/new-khata?party=p1");
  EXPECT_FALSE(plain->findChild<QPushButton*>("khScanProduct")->isVisibleTo(plain));
  AppRouter::instance().go("/");
  settle();
  std::optional<ItemPickConfig> asked;
  container->read(itemScanHookProvider).scan = [&](QWidget*, ItemPickConfig config) {
    asked = config;
    PickedItem kettle{*query::queryOne<db::ProductsTable>(db->connection(), "SELECT * FROM products WHERE id = 'pr9'"), 2,
                      std::nullopt};
    return nkScanned({kettle});
  };
  NewKhataScreen* s = open("/new-khata?party=p1");
  auto* scan = s->findChild<QPushButton*>("khScanProduct");
  ASSERT_TRUE(scan && scan->isVisibleTo(s));
  EXPECT_EQ(scan->text(), QString("Scan"));
  click(scan);
  settle();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->selling);
  EXPECT_FALSE(asked->inStockOnly);
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->lines()[0].productId, QString("pr9"));
  EXPECT_EQ(s->lines()[0].qty, QString("2"));
  EXPECT_EQ(s->lines()[0].rate, QString("2500"));
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), QString("5000"));
}

// A Credit khata's due box reads "Optional" until "Due" sets a date; its clear mark
// takes the date away again, and a saved date comes back into an edit.
TEST_F(NewKhataScreenTest, TheDueDateReadsOptionalUntilSetAndClearsAgain) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  s->renderNow();
  auto* due = s->findChild<QDateEdit*>("khDue");
  auto* clear = s->findChild<QToolButton*>("khDueClear");
  ASSERT_TRUE(due && clear);
  EXPECT_EQ(due->text(), currentStrings()[Txt::optional]);
  EXPECT_FALSE(clear->isVisibleTo(s));
  s->findChild<QCheckBox*>("khDueOn")->setChecked(true);
  s->renderNow();
  EXPECT_EQ(due->date(), now().date());
  EXPECT_TRUE(clear->isVisibleTo(s));
  click(clear);
  s->renderNow();
  EXPECT_EQ(due->text(), currentStrings()[Txt::optional]);
  EXPECT_FALSE(s->formValues().dueDate);
  s->findChild<QCheckBox*>("khDueOn")->setChecked(true);
  due->setDate(QDate(2024, 4, 20));
  ASSERT_TRUE(await(s->save()));
  NewKhataScreen* edit = openEdit(newestKhata());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->findChild<QDateEdit*>("khDue")->date(), QDate(2024, 4, 20));
  ASSERT_TRUE(edit->formValues().dueDate);
  EXPECT_EQ(edit->formValues().dueDate->date(), QDate(2024, 4, 20));
}

// A held plan with profit shows what the customer pays in all; without profit the row
// stays away.
TEST_F(NewKhataScreenTest, APlanWithProfitShowsItsWholeTotal) {
  const struct {
    qint64 markup;
    QString shown;  // empty: no row
  } cases[] = {{1500, QStringLiteral("Rs 115")}, {0, QString()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    NewKhataScreen* s = open("/new-khata?party=p1");
    click(s->findChild<QPushButton*>("khTypeInstallments"));
    InstallmentDraft d;
    d.count = 1;
    d.totalPaisa = 10000;
    d.markupPaisa = c.markup;
    d.rows = {khata::ScheduleRow{1, QDateTime(QDate(2024, 4, 5), QTime(0, 0)), 10000 + c.markup, 0}};
    s->applyPlannerResult(d);
    s->renderNow();
    auto* row = s->findChild<QLineEdit*>("khPlanTotal");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->isVisibleTo(s), !c.shown.isEmpty());
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(row->text(), c.shown);
    }
    AppRouter::instance().go("/");
    settle();
  }
}

// A closed khata is reopened before it can be edited.
TEST_F(NewKhataScreenTest, AClosedKhataIsNotLoadedIntoTheForm) {
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  AppRouter::instance().go("/ledger/k1");
  settle();
  AppRouter::instance().push("/khata/k1/edit");
  settle();
  settle();
  EXPECT_EQ(root->findChild<NewKhataScreen*>(), nullptr);
  EXPECT_EQ(snackText(), "This khata is closed — reopen it first");
}

TEST_F(NewKhataScreenTest, DraftIsKeptOfferedAndRestored) {
  NewKhataScreen* s = open("/new-khata");
  s->saveDraft();  // nothing typed: nothing kept
  EXPECT_FALSE(db->getSetting(kKhataDraftKey));
  s->setParty(party("p1"));
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  s->addGuarantor(party("g1"));
  s->appendExtra("Colour", "text", false);
  s->setExtraText(s->extraUid(0), "red");
  s->saveDraft();
  const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->lines[0].nameText, "Fan");
  ASSERT_EQ(kept->extras.size(), 1);
  s = open("/new-khata?party=p1");  // leaving the first form drops its draft
  EXPECT_FALSE(db->getSetting(kKhataDraftKey));
  s->restoreDraft(*kept);
  settle();
  EXPECT_EQ(s->kind(), KhataKind::Credit);
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "100");
  ASSERT_EQ(s->extras().size(), 1);
  EXPECT_EQ(s->extras()[0].data.text, "red");
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_guarantors WHERE guarantor_party_id = 'g1'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE value = 'red'"), 1);
  EXPECT_FALSE(db->getSetting(kKhataDraftKey));
}

// "Continue your unsaved khata?": "Continue" restores the draft, "Start fresh" drops
// it, and a dismissed question (Escape) leaves it for the next time the form opens.
TEST_F(NewKhataScreenTest, TheDraftQuestionKeepsTheDraftUntilItIsAnswered) {
  NewKhataScreen* s = open("/new-khata");
  s->setParty(party("p1"));
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  s->saveDraft();
  const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
  ASSERT_TRUE(kept);
  AppRouter::instance().go("/ledger/k1");  // leaving the form drops the draft it wrote
  settle();
  enum class Answer { dismiss, fresh, resume };
  const struct {
    Answer answer;
    bool draftLeft;
    int lines;
  } cases[] = {{Answer::dismiss, true, 0}, {Answer::fresh, false, 0}, {Answer::resume, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.answer));
    KhataDraftStore::write(*db, *kept);  // as a process that ended left it
    s = open("/new-khata");
    QDialog* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
    if (c.answer == Answer::dismiss)
      QTest::keyClick(question, Qt::Key_Escape);
    else
      question->findChild<QPushButton*>(c.answer == Answer::resume ? "confirmYes" : "confirmNo")->click();
    settle();
    EXPECT_EQ(s->lines().size(), c.lines);
    if (c.answer != Answer::resume) {
      EXPECT_EQ(KhataDraftStore::read(*db, std::nullopt, now()).has_value(), c.draftLeft);
    }
    AppRouter::instance().go("/ledger/k1");
    settle();
  }
}

// Another type for an edited khata with a stored plan asks to remove the plan first:
// "Cancel" keeps the type and the plan, "Remove plan" changes the type and the save
// removes the plan.
TEST_F(NewKhataScreenTest, AnotherTypeForAStoredPlanRemovesThePlanOnlyWhenConfirmed) {
  const QString id = savedFanKhata(true);
  ASSERT_FALSE(id.isEmpty());
  NewKhataScreen* s = nullptr;
  run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, created_at, updated_at) "
      "VALUES ('plan1', 'biz', ?, 10000, 0, 0, 0)",
      id);
  s = openEdit(id);
  ASSERT_TRUE(s && s->isEdit());
  ASSERT_EQ(s->kind(), KhataKind::Installments);
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "Remove plan" : "Cancel");
    click(s->findChild<QPushButton*>("khTypeFull"));
    QDialog* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
    EXPECT_EQ(question->windowTitle(), "Remove installment plan?");
    question->findChild<QPushButton*>(remove ? "confirmYes" : "confirmNo")->click();
    settle();
    EXPECT_EQ(s->kind(), remove ? KhataKind::FullPayment : KhataKind::Installments);
  }
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM installment_plans WHERE id = 'plan1' AND deleted_at IS NULL AND status = 'active'"), 0);
  EXPECT_EQ(live("type = 'received' AND amount_paisa = 10000", id), 1);
}

// A khata held by its plan shows its items under "Products": one item as its editable
// name, several as chips ("name  ×qty"); the row below removes the plan to change
// product, amount or type, and the form's items come back.
TEST_F(NewKhataScreenTest, HeldItemsShowAsChipsAndTheirRowRemovesThePlan) {
  struct Case {
    const char* name;
    QStringList lines;  // name, qty, rate triples
    QStringList chips;
  };
  const Case cases[] = {
      {"one item", {"Fan", "2", "50"}, {}},
      {"two items", {"Fan", "2", "50", "Iron", "1", "100"}, {QString("Fan  \u00D72"), QString("Iron  \u00D71")}},
  };
  int plan = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = open("/new-khata?party=p1");
    click(s->findChild<QPushButton*>("khTypeCredit"));
    for (int i = 0; i + 2 < c.lines.size(); i += 3) {
      s->addManualLine();
      s->setLine(i / 3, c.lines[i], c.lines[i + 1], c.lines[i + 2]);
    }
    ASSERT_TRUE(await(s->save()));
    const QString id = newestKhata();
    run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, created_at, updated_at) "
        "VALUES (?, 'biz', ?, 10000, 0, 0, 0)",
        QStringLiteral("plan%1").arg(++plan), id);
    s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit());
    settle();
    EXPECT_EQ(s->findChild<QLineEdit*>("khItemName")->isVisibleTo(s), c.chips.isEmpty());
    auto* wrap = s->findChild<QWidget*>("khItemChips");
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->isVisibleTo(s), !c.chips.isEmpty());
    QStringList shown;
    for (int i = 0; auto* chip = wrap->findChild<QLabel*>(QStringLiteral("khItemChip%1").arg(i)); ++i)
      shown << chip->property("fullText").toString();
    EXPECT_EQ(shown, c.chips);
    auto* change = s->findChild<QPushButton*>("khChangeProduct");
    ASSERT_TRUE(change && change->isVisibleTo(s));
    EXPECT_EQ(change->text(), QString("Change product, amount or type (removes the installment plan)"));
    click(change);
    QDialog* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
    question->findChild<QPushButton*>("confirmYes")->click();
    settle();
    EXPECT_EQ(s->kind(), KhataKind::FullPayment);
    EXPECT_FALSE(change->isVisibleTo(s));
    EXPECT_FALSE(wrap->isVisibleTo(s));
    EXPECT_TRUE(s->findChild<QWidget*>("khLine0") && s->findChild<QWidget*>("khLine0")->isVisibleTo(s));
  }
}

// The advance's split is part of the draft: a restored form holds the same accounts,
// and an account gone meanwhile gives the cash chip the whole amount.
TEST_F(NewKhataScreenTest, TheDraftKeepsTheAdvanceSplit) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  s->findChild<QLineEdit*>("khAdvance")->setText("50");
  s->setAdvanceSplit(PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 2000}}});
  s->saveDraft();
  const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
  ASSERT_TRUE(kept);
  for (const bool bankGone : {false, true}) {
    SCOPED_TRACE(bankGone ? "bank gone" : "both there");
    if (bankGone) run("UPDATE wallets SET deleted_at = 1 WHERE id = 'bank'");
    s = open("/new-khata?party=p1");
    s->restoreDraft(*kept);
    settle();
    const PaymentSplit expected = bankGone ? PaymentSplit{{PaymentLeg{std::nullopt, 0}}}
                                           : PaymentSplit{{PaymentLeg{*mobile, 3000}, PaymentLeg{*bank, 2000}}};
    EXPECT_EQ(s->advanceSplit(), expected);
  }
}

// The all-items discount row comes back from a draft as it was left: open or shut,
// its kind and what was typed in it.
TEST_F(NewKhataScreenTest, TheDraftKeepsTheAllItemsDiscountRow) {
  const struct {
    const char* name;
    bool open;
    bool switchKind;
    const char* typed;
    const char* chosenHalf;
  } cases[] = {{"open, percent", true, false, "10", "khDiscountAllKind-pct"},
               {"open, amount", true, true, "50", "khDiscountAllKind-amt"},
               {"shut", false, false, "", "khDiscountAllKind-pct"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = open("/new-khata?party=p1");
    s->addManualLine();
    s->setLine(0, "Fan", "2", "500");
    settle();
    if (c.open) click(s->findChild<QToolButton*>("khDiscountAllOpen"));
    settle();
    if (c.switchKind) click(s->findChild<QToolButton*>("khDiscountAllKind-amt"));
    s->findChild<QLineEdit*>("khDiscountAllText")->setText(QString::fromLatin1(c.typed));
    s->saveDraft();
    const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
    ASSERT_TRUE(kept);
    s = open("/new-khata?party=p1");
    s->restoreDraft(*kept);
    settle();
    EXPECT_EQ(s->findChild<QWidget*>("khDiscountAllBox")->isVisibleTo(s), c.open);
    EXPECT_EQ(s->findChild<QLineEdit*>("khDiscountAllText")->text(), c.typed);
    ASSERT_TRUE(s->findChild<QToolButton*>(c.chosenHalf));
    EXPECT_TRUE(s->findChild<QToolButton*>(c.chosenHalf)->isChecked());
    EXPECT_EQ(s->findChild<QToolButton*>("khDiscountAllOpen")->isChecked(), c.open);
  }
}

// A form creating a khata is a place the app may return to after a restart, while it is
// open or holds a saved draft; once it closes (or its draft is dropped) it is not.
TEST_F(NewKhataScreenTest, AnOpenNewKhataIsAPlaceToReturnToUntilItCloses) {
  newKhataDraftFresh() = false;
  NewKhataScreen* s = open("/new-khata");
  ASSERT_TRUE(s);
  EXPECT_TRUE(ResumeSession::canResume(QStringLiteral("/new-khata")));
  s->setParty(party("p1"));
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  s->saveDraft();
  EXPECT_TRUE(ResumeSession::canResume(QStringLiteral("/new-khata")));
  AppRouter::instance().go(QStringLiteral("/khatas"));
  settle();
  ASSERT_FALSE(root->findChild<NewKhataScreen*>());
  EXPECT_FALSE(ResumeSession::canResume(QStringLiteral("/new-khata")));
  // Editing a khata is no such place, and leaves the flag alone.
  newKhataDraftFresh() = false;
  open("/khata/k1/edit");
  EXPECT_FALSE(ResumeSession::canResume(QStringLiteral("/new-khata")));
}

// A narrow window: the form's cards wrap and shrink to the width that is shown, so no
// card runs under the scroll bar or past the edge, in each language.
TEST_F(NewKhataScreenTest, TheFormFitsNarrowWindows) {
  const std::pair<AppLanguage, const char*> languages[] = {
      {AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}};
  for (const auto& [lang, code] : languages) {
    MemoryLanguage language(lang);
    ThemeScope theme(false);
    for (const char* type : {"khTypeCredit", "khTypeInstallments"}) {
      for (const int width : {1000, 600, 420, 360}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(code), QLatin1String(type)).arg(width).toStdString());
        root->resize(width, 1100);
        NewKhataScreen* s = open("/new-khata?party=p1");
        click(s->findChild<QPushButton*>(type));
        s->addManualLine();
        s->setLine(0, "Ceiling fan with remote", "12.5", "1234567");
        settle();
        click(s->findChild<QToolButton*>("khDiscountOpen0"));
        s->addManualLine();
        s->setLine(1, "Bulb", "1", "100");
        s->findChild<QLineEdit*>("khAdvance")->setText("130");
        s->addGuarantor(party("g1"));
        s->appendExtra("Colour", "text", false);
        s->appendExtra("Bill", "photo", false);
        s->renderNow();
        settle();
        auto* scroll = s->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        QWidget* viewport = scroll->viewport();
        EXPECT_LE(scroll->widget()->width(), viewport->width());
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
          if (!w->isVisibleTo(s) || w->objectName().isEmpty()) continue;
          const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
          EXPECT_LE(r.right(), viewport->width() - 1) << w->objectName().toStdString();
          EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
        }
        // Wide enough, the type cards stand in one row.
        const int fullTop = s->findChild<QPushButton*>("khTypeFull")->y();
        EXPECT_EQ(s->findChild<QPushButton*>("khTypeInstallments")->y() == fullTop, width >= 600);
      }
    }
  }
}

TEST_F(NewKhataScreenTest, Pictures) {
  container->read(mediaStageSeamProvider).stage = [](const QString& business, const QByteArray&, const QString& kind) {
    return QStringLiteral("biz/%1/%2/bill.jpg").arg(business, kind);
  };
  QImage bill(120, 90, QImage::Format_RGB32);
  bill.fill(QColor(0x4a, 0x90, 0xd9));
  QByteArray photo;
  QBuffer buffer(&photo);
  buffer.open(QIODevice::WriteOnly);
  bill.save(&buffer, "PNG");
  const std::pair<AppLanguage, const char*> languages[] = {
      {AppLanguage::en, "en"}, {AppLanguage::ur, "ur"}, {AppLanguage::hi, "hi"}};
  for (const auto& [lang, code] : languages) {
    MemoryLanguage language(lang);
    for (bool dark : {false, true}) {
      ThemeScope theme(dark);
      for (int width : {1000, 420}) {
        root->resize(width, 1100);
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(QLatin1String(code), dark ? "dark" : "light").arg(width);
        NewKhataScreen* s = open("/new-khata?party=p1");
        click(s->findChild<QPushButton*>("khTypeCredit"));
        s->addManualLine();
        s->setLine(0, "Fan", "2", "50");
        settle();
        click(s->findChild<QToolButton*>("khDiscountOpen0"));
        click(s->findChild<QToolButton*>("khDiscountAllOpen"));
        s->findChild<QLineEdit*>("khAdvance")->setText("130");
        s->addGuarantor(party("g1"));
        s->appendExtra("Colour", "text", false);
        s->setExtraText(s->extraUid(0), "Blue with white stripes");
        s->appendExtra("Chassis no", "number", false);
        s->appendExtra("Bill", "photo", false);
        await(s->addFieldBytes(s->extraUid(2), {photo}));
        s->appendExtra("Warranty card", "photo", false);
        s->renderNow();
        settle();
        EXPECT_GT(QFileInfo(savePng(root.get(), "new_khata" + suffix)).size(), 0);
        auto* scroll = s->findChild<QScrollArea*>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        EXPECT_GT(QFileInfo(savePng(root.get(), "new_khata_fields" + suffix)).size(), 0);
        click(s->findChild<QPushButton*>("khTypeInstallments"));
        click(s->findChild<QPushButton*>("khPlan"));
        settle();
        auto* planner = root->findChild<InstallmentPlannerScreen*>();
        ASSERT_TRUE(planner);
        QTest::keyClicks(planner->form()->findChild<QLineEdit*>("plannerProfit"), "10");
        settle();
        EXPECT_GT(QFileInfo(savePng(root.get(), "planner" + suffix)).size(), 0);
        stack->pop();
        settle();
      }
    }
  }
}

TEST_F(NewKhataScreenTest, ItemsDoorPicksCatalogueProducts) {
  run("INSERT INTO products (id, business_id, name, unit, price_paisa, stock_cached, created_at, updated_at) VALUES "
      "('pr1', 'biz', 'Ceiling fan', 'piece', 850000, 4, 0, 0), ('pr2', 'biz', 'Iron', 'piece', 300000, 0, 0, 0)");
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  click(s->findChild<QPushButton*>("khPickProduct"));
  settle();
  QWidget* picker = stack->top();
  ASSERT_EQ(picker->objectName(), "ItemPickerScreen");
  auto* list = picker->findChild<QListView*>("pickList");
  // Selling opens on what is in stock.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settleBackgroundReads();
    return list->model()->rowCount() == 1;
  }));
  settle();
  const QRect row = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  settle();
  EXPECT_EQ(picker->findChild<QLabel*>("pickCount")->text(), "1 item");
  EXPECT_EQ(picker->findChild<QLabel*>("pickTotal")->text(), "Rs 17,000");
  picker->findChild<QPushButton*>("pickDone")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->lines().isEmpty(); }));
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->lines()[0].productId, "pr1");
  EXPECT_EQ(s->lines()[0].name, "Ceiling fan");
  EXPECT_EQ(s->lines()[0].qty, "2");
  EXPECT_EQ(s->lines()[0].rate, "8500");
}

}  // namespace
}  // namespace qirvane::test
