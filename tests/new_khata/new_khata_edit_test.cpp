// The new-khata form's lines from the route, its refusals and dates, and the edit of a
// stored khata: which amounts a later payment holds and what the save writes.

#include "new_khata/new_khata_form_fixture.h"

#include "core/account/app_mode.h"
#include "core/repos/ledger_providers.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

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

// A right given or taken while an edit form with typed input is open shows at once. The
// private note of a member given "view_private_notes" is read then, so saving keeps the
// stored note instead of writing the empty box over it.
TEST_F(NewKhataScreenTest, RightsChangedWhileEditingShowAtOnceAndKeepTheNote) {
  const QString id = savedFanKhata(false);
  ASSERT_FALSE(id.isEmpty());
  container->read(khataRepoProvider).setPrivateNote("biz", id, "owner", QStringLiteral("pays late"));
  // A member without a row of rights here: none is granted.
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  NewKhataScreen* s = openEdit(id);
  ASSERT_TRUE(s && s->isEdit());
  auto* note = s->findChild<ReplyBox*>("khPrivateNote");
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->isVisibleTo(s));
  EXPECT_EQ(note->toPlainText(), QString());
  const auto setMode = [&](const QString& mode, bool shown) {
    container->read(appModeProvider).set(mode);
    EXPECT_TRUE(test::waitFor([&] { return note->isVisibleTo(s) == shown; })) << mode.toStdString();
    settle();
  };
  // A form holding typed input stays open across the change. The rights come: the note
  // shows as stored beside what was typed, and a save keeps it.
  s->findChild<ReplyBox*>("khDesc")->setPlainText(QStringLiteral("Blue fan"));
  settle();
  ASSERT_TRUE(s->dirty());
  QPointer<NewKhataScreen> kept(s);
  setMode(appmode::kShopkeeper, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(note->toPlainText(), QStringLiteral("pays late"));
  // They go again: the note's box goes with them.
  setMode(appmode::kEmployee, false);
  setMode(appmode::kShopkeeper, true);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_private_notes WHERE khata_id = ? AND deleted_at IS NULL AND note = ?", id,
                  QStringLiteral("pays late")),
            1);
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
  ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
  EXPECT_FALSE(root->window()->findChild<VariantPicker*>()) << "the variants wait for the draft question";
  question->findChild<QPushButton*>("confirmYes")->click();
  VariantPicker* picker = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    picker = root->window()->findChild<VariantPicker*>();
    return picker && picker->rowIds().size() == 2;
  }, 3000));
  picker->tapRow("red");
  ASSERT_TRUE(test::waitFor([&] { return s->lines().size() == 2; }, 3000));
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
  pickDay(s, "khOpenedBox", later);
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
    if (!keep) {
      EXPECT_GT(QFileInfo(savePng(question, "khata_future_date")).size(), 0);
    }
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

// The item name of a held khata comes from its sale's note: a quantity after "×" stays
// behind whatever name the item is given; a note without one is the name whole.
TEST_F(NewKhataScreenTest, TheHeldItemNameLeavesTheQuantityOfItsNote) {
  const struct {
    const char* stored;
    const char* shown;
    const char* saved;
  } cases[] = {
      {"Fridge \u00D7 2", "Fridge", "Cooler \u00D72"},
      {"  Fan \u00D73 ", "Fan", "Cooler \u00D73"},
      {"Fridge", "Fridge", "Cooler"},
      {"Price \u00D7 rate", "Price \u00D7 rate", "Cooler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const QString id = savedFanKhata(true);
    ASSERT_FALSE(id.isEmpty());
    run("UPDATE entries SET note = ? WHERE khata_id = ? AND type = 'gave'", QString::fromUtf8(c.stored), id);
    received(id, 2000, now().date().addDays(1));
    NewKhataScreen* s = openEdit(id);
    ASSERT_TRUE(s && s->isEdit() && s->amountsLocked());
    auto* name = s->findChild<QLineEdit*>("khItemName");
    EXPECT_EQ(name->text(), QString::fromUtf8(c.shown));
    name->setText("Cooler");
    ASSERT_TRUE(await(s->save()));
    EXPECT_EQ(query::scalar<QString>(db->connection(),
                                     "SELECT note FROM entries WHERE khata_id = ? AND type = 'gave' AND deleted_at IS NULL", id),
              QString::fromUtf8(c.saved));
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
  ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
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

// A khata on a plan shows the plan's total, its markup included, and its down payment;
// removing the plan brings back the opening sale, and the save leaves the sale as it was.
TEST_F(NewKhataScreenTest, APlansKhataShowsThePlansTotalAndDownPayment) {
  const QString id = savedFanKhata(true);
  run("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, created_at, updated_at) "
      "VALUES ('plan1', 'biz', ?, 11000, 2000, 0, 0)",
      id);
  NewKhataScreen* s = openEdit(id);
  ASSERT_TRUE(s && s->kind() == KhataKind::Installments);
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "110");
  EXPECT_EQ(s->findChild<QLineEdit*>("khAdvance")->text(), "20");
  EXPECT_FALSE(s->dirty());
  // The plan's row: what the khata holds over "Dates, amounts & markup".
  ASSERT_TRUE(s->findChild<QLabel*>("khPlanTitle") && s->findChild<QLabel*>("khPlanSub"));
  EXPECT_EQ(s->findChild<QLabel*>("khPlanTitle")->text(), currentStrings()[Txt::installmentPlan]);
  EXPECT_EQ(s->findChild<QLabel*>("khPlanSub")->text(), currentStrings()[Txt::datesAmountsMarkup]);
  click(s->findChild<QPushButton*>("khTypeCredit"));
  QDialog* question = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
  question->findChild<QPushButton*>("confirmYes")->click();
  settle();
  EXPECT_EQ(s->kind(), KhataKind::Credit);
  EXPECT_EQ(s->findChild<QLineEdit*>("khTotal")->text(), "100");
  EXPECT_EQ(s->findChild<QLineEdit*>("khAdvance")->text(), "");
  ASSERT_TRUE(await(s->save()));
  EXPECT_EQ(live("type = 'gave' AND amount_paisa = 10000", id), 1);
  EXPECT_EQ(khataBalance(id), 10000) << "the sale as it was, without the plan's markup";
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

}  // namespace
}  // namespace qirvane::test
