// The new-khata screen and the planner page driven through their routes and controls:
// a khata of each kind is created and what was written is checked; its fields and discounts.

#include "new_khata/new_khata_form_fixture.h"

#include <QStyle>
#include <QStyleOption>

#include "features/common/money/wallet_controls.h"
#include "features/new_khata/nk_input_box.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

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
  pickDay(s, "khDueBox", now().date().addDays(10));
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

// Parts typed past a typed amount raise it: the advance on credit, the total on a full
// payment; with item lines the amount stays and the card says "too much".
TEST_F(NewKhataScreenTest, PartsTypedPastTheAmountRaiseIt) {
  const auto bank = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'bank'");
  const auto mobile = query::queryOne<db::WalletsTable>(db->connection(), "SELECT * FROM wallets WHERE id = 'mobile'");
  ASSERT_TRUE(bank && mobile);
  const struct {
    const char* name;
    KhataKind kind;
    bool lines;
    const char* field;
    const char* typed;
    const char* after;
  } cases[] = {
      {"credit", KhataKind::Credit, false, "khAdvance", "300", "500"},
      {"full payment", KhataKind::FullPayment, false, "khTotal", "300", "500"},
      {"credit with an item", KhataKind::Credit, true, "khAdvance", "300", "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = open("/new-khata?party=p1");
    s->setKind(c.kind);
    if (c.lines) {
      s->addManualLine();
      s->setLine(0, "Fan", "1", "1000");
    } else if (c.kind == KhataKind::Credit) {
      s->findChild<QLineEdit*>("khTotal")->setText("1000");
    }
    auto* field = s->findChild<QLineEdit*>(c.field);
    field->setText(QString::fromLatin1(c.typed));
    s->setAdvanceSplit(PaymentSplit{{PaymentLeg{*bank, 0}, PaymentLeg{*mobile, 0}}});
    settle();
    auto* first = s->findChild<QLineEdit*>("paySplitAmt-0");
    ASSERT_TRUE(first);
    first->setFocus();
    QTest::keyClicks(first, "300");
    settle();
    auto* second = s->findChild<QLineEdit*>("paySplitAmt-1");
    ASSERT_TRUE(second);
    second->setFocus();
    QTest::keyClicks(second, "200");
    settle();
    EXPECT_EQ(s->findChild<QLineEdit*>(c.field)->text(), QString::fromLatin1(c.after));
    AppRouter::instance().go("/");
    settle();
  }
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
  auto* number = s->findChild<QLineEdit*>("khExtraEdit0");
  ASSERT_TRUE(number);
  // It stands in the form's rounded box, its name the caption inside.
  auto* box = qobject_cast<NkInputBox*>(number->parentWidget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption()->text(), "Chassis");
  EXPECT_TRUE(box->findChild<QToolButton*>("khExtraRemove0"));
  // A number field takes what a decimal keyboard types: digits and one point.
  QTest::keyClicks(number, "12a.5.6");
  EXPECT_EQ(number->text(), "12.56");
  EXPECT_EQ(s->extras()[0].data.text, "12.56");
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
  // Emptied (a number field takes no blanks): the stored value goes at the save.
  number->selectAll();
  QTest::keyClick(number, Qt::Key_Backspace);
  EXPECT_TRUE(number->text().isEmpty());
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
  NewKhataScreen* s = fanWithDiscountRows();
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
      EXPECT_EQ(box->height(), 34);
      EXPECT_GE(box->width(), 82);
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

// Both discount boxes are wide enough for their "Discount" hint in every language.
TEST_F(NewKhataScreenTest, TheDiscountHintIsNeverCut) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    MemoryLanguage language(lang);
    SCOPED_TRACE(int(lang));
    NewKhataScreen* s = fanWithDiscountRows();
    for (const char* name : {"khDiscountBox0", "khDiscountAllText"}) {
      auto* box = s->findChild<QLineEdit*>(name);
      ASSERT_TRUE(box) << name;
      EXPECT_EQ(box->placeholderText(), currentStrings()[Txt::discount]);
      // Where the line edit draws its text: inside the frame and its text margins.
      QStyleOptionFrame opt;
      opt.initFrom(box);
      opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
      const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).marginsRemoved(box->textMargins());
      EXPECT_LE(box->fontMetrics().horizontalAdvance(box->placeholderText()), room.width() - 4) << name;
    }
    AppRouter::instance().go("/");
    settle();
  }
}

// Every field of the form stands in its own rounded box: its mark, its caption inside
// the box above the input, the input itself unframed; a tap on the box's caption focuses
// the input.
TEST_F(NewKhataScreenTest, EachFieldHasItsCaptionInsideItsRoundedBox) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->renderNow();
  const Strings& t = currentStrings();
  const struct {
    const char* box;
    const char* input;
    QString caption;
  } boxes[] = {
      {"khNoBox", "khNo", t[Txt::khataNo]},
      {"khDescBox", "khDesc", t[Txt::description]},
      {"khTotalBox", "khTotal", t[Txt::totalAmount]},
      {"khAdvanceBox", "khAdvance", t[Txt::advancePayment]},
      {"khOpenedBox", "khOpened", t[Txt::colKhataDate]},
      {"khDueBox", "khDue", t[Txt::recDue]},
      {"khPrivateNoteBox", "khPrivateNote", t[Txt::onlyForEmployees]},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    auto* box = s->findChild<NkInputBox*>(b.box);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisibleTo(s));
    auto* input = s->findChild<QWidget*>(b.input);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->parentWidget(), box);
    EXPECT_EQ(box->caption()->text(), b.caption);
    EXPECT_FALSE(box->mark()->pixmap().isNull());
    // The caption is inside the box, over the input.
    const QRect caption = box->caption()->geometry();
    EXPECT_TRUE(box->rect().contains(caption));
    EXPECT_LE(caption.bottom(), input->geometry().top());
    EXPECT_GE(box->caption()->width(), box->caption()->fontMetrics().horizontalAdvance(b.caption) - 1);
    if (!qobject_cast<QLabel*>(input)) {
      EXPECT_TRUE(input->styleSheet().contains("border: none"));
    }
  }
  // The boxes are drawn rounded: a corner pixel is the form's colour, not the box's.
  auto* no = s->findChild<NkInputBox*>("khNoBox");
  const QImage shot = no->grab().toImage();
  EXPECT_NE(shot.pixelColor(1, 1), shot.pixelColor(shot.width() / 2, shot.height() - 4));
  // A tap on the caption puts the cursor in the input.
  s->window()->activateWindow();
  QTest::mouseClick(no, Qt::LeftButton, {}, no->caption()->geometry().center());
  settle();
  EXPECT_TRUE(s->findChild<QLineEdit*>("khNo")->hasFocus());
}

TEST_F(NewKhataScreenTest, APressOnEmptySpaceTakesTheFocusOffTheField) {
  // The form (its left margin holds nothing but the form) and the planner (its footer line).
  const struct {
    const char* name;
    std::function<QWidget*()> open;
    const char* field;
    std::function<std::pair<QWidget*, QPoint>(QWidget*)> empty;
  } cases[] = {
      {"new khata", [&]() -> QWidget* { return open("/new-khata?party=p1"); }, "khNo",
       [](QWidget* s) {
         QWidget* form = s->findChild<QScrollArea*>()->widget();
         return std::pair{form, QPoint(3, form->height() / 2)};
       }},
      {"planner", [&]() -> QWidget* { return fridgePlanner(); }, "plannerCount",
       [](QWidget* s) {
         QWidget* footer = s->findChild<QLabel*>("plannerFooter");
         return std::pair{footer, footer->rect().center()};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* s = c.open();
    ASSERT_TRUE(s);
    auto* field = s->findChild<QLineEdit*>(c.field);
    ASSERT_TRUE(field);
    s->window()->activateWindow();
    field->setFocus();
    settle();
    ASSERT_TRUE(field->hasFocus());
    const auto [target, at] = c.empty(s);
    ASSERT_TRUE(target && target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    settle();
    EXPECT_FALSE(field->hasFocus());
    AppRouter::instance().go("/");
    settle();
  }
}

// A plan whose payments run past the amount is refused with the error snack, and the
// planner keeps what was typed.
TEST_F(NewKhataScreenTest, APlanThatRunsPastTheAmountIsRefusedAsAnError) {
  NewKhataScreen* s = nullptr;
  auto* planner = fridgePlanner(&s);
  ASSERT_TRUE(planner && planner->form());
  auto* first = planner->form()->findChild<QLineEdit*>("plannerRowAmount0");
  ASSERT_TRUE(first && !first->isReadOnly());
  first->selectAll();
  QTest::keyClicks(first, "2000");
  settle();
  EXPECT_FALSE(planner->form()->findChild<QPushButton*>("plannerSubmit")->isEnabled());
  planner->form()->submit();
  settle();
  auto* host = SnackBarHost::of(planner);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), currentStrings()[Txt::paymentsAddUpMore]);
  EXPECT_TRUE(host->current()->isError());
  EXPECT_EQ(planner->form()->findChild<QLineEdit*>("plannerRowAmount0")->text(), "2000");
  EXPECT_FALSE(s->plan());
}

// The shop's currency changed while the form is open shows on the lines and the total;
// what was typed stays.
TEST_F(NewKhataScreenTest, TheLinesAndTotalFollowTheShopsCurrency) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  s->addManualLine();
  s->setLine(0, "Sugar", "2", "15");
  settle();
  const auto shows = [&](const QString& sign) {
    auto* net = s->findChild<QLabel*>("khLineTotal0");
    auto* total = s->findChild<QLineEdit*>("khTotal");
    return net && net->text().startsWith(sign) && total && total->placeholderText().startsWith(sign);
  };
  ASSERT_TRUE(test::waitFor([&] { return shows("Rs"); }));
  run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return shows("USD"); }));
  EXPECT_EQ(s->findChild<QLineEdit*>("khLineName0")->text(), "Sugar");
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "30");
}

// The planner, for a new form and for a saved khata, shows a currency changed on the
// shop's row while it is open on its amounts and rows; what was typed stays.
TEST_F(NewKhataScreenTest, ThePlannerFollowsTheShopsCurrency) {
  const std::pair<const char*, std::function<InstallmentPlannerScreen*()>> openers[] = {
      {"new form", [&] { return fridgePlanner(); }},
      {"saved khata",
       [&]() -> InstallmentPlannerScreen* {
         NewKhataScreen* s = creditFanWithAdvance();
         if (!await(s->save())) return nullptr;
         AppRouter::instance().go("/installment-builder/" + newestKhata());
         settle();
         return stack->top() ? stack->top()->findChild<InstallmentPlannerScreen*>() : nullptr;
       }},
  };
  for (const auto& [name, openPlanner] : openers) {
    SCOPED_TRACE(name);
    run("UPDATE businesses SET currency = 'PKR' WHERE id = 'biz'");
    db->announce({QStringLiteral("businesses")});
    settle();
    InstallmentPlannerScreen* planner = openPlanner();
    ASSERT_TRUE(planner && planner->form());
    PlannerForm* form = planner->form();
    QLineEdit* count = form->findChild<QLineEdit*>("plannerCount");
    count->clear();
    QTest::keyClicks(count, "2");
    settle();
    // The amounts carry the currency's sign; the boxes' prefixes are its code.
    const auto shows = [&](const QString& sign, const QString& code) {
      auto* split = form->findChild<QLabel*>("plannerSplitLine");
      auto* last = form->findChild<QLabel*>("plannerRowAmount1");
      auto* prefix = form->findChild<QLineEdit*>("plannerTotal")->findChild<QLabel*>("fieldPrefix");
      auto* first = form->findChild<QLineEdit*>("plannerRowAmount0");
      auto* firstPrefix = first ? first->findChild<QLabel*>("fieldPrefix") : nullptr;
      return split && split->text().contains(sign) && last && last->text().startsWith(sign) && prefix &&
             prefix->text().startsWith(code) && firstPrefix && firstPrefix->text().startsWith(code);
    };
    ASSERT_TRUE(test::waitFor([&] { return shows("Rs", "PKR"); }));
    run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
    db->announce({QStringLiteral("businesses")});
    EXPECT_TRUE(test::waitFor([&] { return shows("USD", "USD"); }));
    EXPECT_EQ(count->text(), "2");
    EXPECT_EQ(form->model().rows().size(), 2);
    AppRouter::instance().go("/");
    settle();
  }
}

}  // namespace
}  // namespace qirvane::test
