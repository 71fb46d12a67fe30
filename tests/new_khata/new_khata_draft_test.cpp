// The new-khata form's held amounts, line cards, customer and guarantor rows, the scan door,
// drafts, narrow windows and pictures in both themes, two widths and three languages.

#include "features/new_khata/nk_action_row.h"
#include "new_khata/new_khata_form_fixture.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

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
  // Captioned above, hinted and ended like the rate beside it.
  ASSERT_TRUE(s->findChild<QLabel*>("khLineCostCaption0"));
  EXPECT_EQ(s->findChild<QLabel*>("khLineCostCaption0")->text(), QString("Buying rate (optional)"));
  EXPECT_EQ(cost->placeholderText(), QString("Rs 0"));
  ASSERT_TRUE(cost->findChild<QLabel*>("fieldSuffix"));
  EXPECT_EQ(cost->findChild<QLabel*>("fieldSuffix")->text(), QString("PKR"));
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
  // A guarantor's row: his name over the subtitle "Guarantor", and its remove cross.
  auto* caption = s->findChild<QLabel*>("khGuarantor0Sub");
  auto* name = s->findChild<QLabel*>("khGuarantor0Title");
  ASSERT_TRUE(caption && name);
  EXPECT_EQ(caption->text(), currentStrings()[Txt::guarantor]);
  EXPECT_EQ(name->text(), party("g1").name());
  EXPECT_LT(name->mapTo(s, QPoint(0, 0)).y(), caption->mapTo(s, QPoint(0, 0)).y());
  EXPECT_TRUE(s->findChild<QToolButton*>("khGuarantorRemove0"));
  // "Add guarantor" over its caption "Optional", both whole inside the button.
  auto* add = s->findChild<QPushButton*>("khAddGuarantor");
  auto* addTitle = s->findChild<QLabel*>("khAddGuarantorTitle");
  auto* addSub = s->findChild<QLabel*>("khAddGuarantorSub");
  ASSERT_TRUE(add && addTitle && addSub);
  EXPECT_EQ(addTitle->text(), currentStrings()[Txt::nkAddGuarantor]);
  EXPECT_EQ(addSub->text(), currentStrings()[Txt::optional]);
  EXPECT_TRUE(add->rect().contains(addTitle->geometry()) && add->rect().contains(addSub->geometry()));
  EXPECT_LT(addTitle->geometry().bottom(), addSub->geometry().top());
  EXPECT_GE(addTitle->width(), addTitle->fontMetrics().horizontalAdvance(addTitle->text()));
}

// The form's action rows span the column and keep their title on one line: in a narrow
// window a long title is cut with "…" (the whole of it in the tooltip) rather than wrapped
// or clipped, and a primary row (the plan) is told apart.
TEST_F(NewKhataScreenTest, ActionRowsSpanTheColumnAndCutALongTitle) {
  const struct {
    int width;
    bool cut;
  } cases[] = {{1000, false}, {300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    root->resize(c.width, 900);
    NewKhataScreen* s = open("/new-khata?party=p1");
    ASSERT_TRUE(s);
    click(s->findChild<QPushButton*>("khTypeInstallments"));
    settle();
    auto* plan = s->findChild<NkActionRow*>("khPlan");
    auto* add = s->findChild<NkActionRow*>("khAddGuarantor");
    ASSERT_TRUE(plan && add);
    EXPECT_TRUE(plan->primary());
    EXPECT_FALSE(add->primary());
    EXPECT_EQ(plan->width(), add->width());
    EXPECT_GE(add->width(), add->parentWidget()->width() - 40);
    // A title long enough to need cutting at the narrow width.
    const QString longTitle = QStringLiteral("Installments: 12 \u00B7 Monthly, then a much longer tail of words");
    plan->set(QStringLiteral("outlined/calendar_month"), longTitle, currentStrings()[Txt::datesAmountsMarkup], true);
    auto* title = plan->findChild<QLabel*>("khPlanTitle");
    auto* sub = plan->findChild<QLabel*>("khPlanSub");
    ASSERT_TRUE(title && sub);
    EXPECT_EQ(title->text().endsWith(QChar(0x2026)), c.cut);
    EXPECT_EQ(plan->toolTip().contains(longTitle), c.cut);
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    EXPECT_TRUE(plan->rect().contains(title->geometry()) && plan->rect().contains(sub->geometry()));
    EXPECT_LT(title->geometry().bottom(), sub->geometry().top());
    AppRouter::instance().go("/");
    settle();
  }
  root->resize(1000, 900);
}

// Neither picker offers a party that already stands on the khata: the customer picker
// leaves out the chosen guarantors, the guarantor picker the customer and the guarantors.
TEST_F(NewKhataScreenTest, ThePickersLeaveOutThePartiesAlreadyChosen) {
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
      "VALUES ('p2', 'biz', 'customer', 'Sana', 0, 0)");
  const struct {
    const char* button;
    const char* left;
    const char* offered;
  } cases[] = {{"khCustomer", "Sana", "Ali"}, {"khAddGuarantor", "Ali", "Bilal"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    NewKhataScreen* s = open("/new-khata");
    ASSERT_TRUE(s);
    click(s->findChild<QPushButton*>("khTypeCredit"));
    s->setParty(party("p1"));
    s->addGuarantor(party("p2"));
    s->renderNow();
    settle();
    click(s->findChild<QPushButton*>(c.button));
    QListView* list = nullptr;
    ASSERT_TRUE(test::waitFor(
        [&] {
          list = root->findChild<QListView*>("partyPickerList");
          return list && list->model() && list->model()->rowCount() > 0;
        },
        3000));
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i) names << list->model()->index(i, 0).data().toString();
    EXPECT_FALSE(names.join(u'|').contains(QString::fromLatin1(c.left))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.join(u'|').contains(QString::fromLatin1(c.offered))) << names.join(u'|').toStdString();
    QTest::keyClick(list, Qt::Key_Escape);
    settle();
    AppRouter::instance().go("/");
    settle();
  }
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
  // The shared item doors stand in one row over the lines: "Items", "Scan", "New item".
  auto* pick = s->findChild<QPushButton*>("khPickProduct");
  auto* fresh = s->findChild<QPushButton*>("khAddLine");
  QWidget* line = s->findChild<QWidget*>("khLine0");
  ASSERT_TRUE(pick && fresh && line);
  EXPECT_EQ(pick->text(), QString("Items"));
  EXPECT_EQ(fresh->text(), QString("New item"));
  const auto top = [s](QWidget* w) { return w->mapTo(s, QPoint(0, 0)).y(); };
  EXPECT_EQ(top(pick), top(scan));
  EXPECT_EQ(top(fresh), top(scan));
  EXPECT_LT(top(fresh), top(line));
  click(fresh);
  settle();
  EXPECT_EQ(s->lines().size(), 2);
}

// A Credit khata's due box reads "Optional" until a day is picked in it; its clear mark
// takes the date away again, and a saved date comes back into an edit. The khata's own
// date is picked the same way and has no clear mark.
TEST_F(NewKhataScreenTest, TheDueDateReadsOptionalUntilPickedAndClearsAgain) {
  // The last day of a year: the due day picked falls in the next one.
  ScopedVirtualTime clock(QDateTime(QDate(2026, 12, 31), QTime(10, 0)).toMSecsSinceEpoch());
  NewKhataScreen* s = open("/new-khata?party=p1");
  EXPECT_FALSE(s->findChild<QWidget*>("khDueBox")->isVisibleTo(s));
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "1", "100");
  s->renderNow();
  auto* opened = s->findChild<QLabel*>("khOpened");
  auto* due = s->findChild<QLabel*>("khDue");
  auto* clear = s->findChild<QToolButton*>("khDueClear");
  ASSERT_TRUE(opened && due && clear);
  EXPECT_EQ(opened->text(), now().date().toString("dd/MM/yyyy"));
  EXPECT_FALSE(s->findChild<QWidget*>("khOpenedBox")->findChild<QToolButton*>());
  EXPECT_EQ(due->text(), currentStrings()[Txt::optional]);
  EXPECT_FALSE(clear->isVisibleTo(s));
  // The box is reached from the keyboard too: Enter opens the calendar. Nothing picked
  // (the calendar closed with Cancel) leaves it as it was.
  {
    auto* box = s->findChild<QWidget*>("khDueBox");
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    s->window()->activateWindow();
    box->setFocus();
    settle();
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    auto* dialog = root->findChild<QDialog*>(QStringLiteral("datePickDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QCalendarWidget*>()->selectedDate(), now().date());
    dialog->reject();
    settle();
    EXPECT_FALSE(s->formValues().dueDate);
  }
  pickDay(s, "khDueBox", QDate(2024, 5, 2));
  s->renderNow();
  EXPECT_EQ(due->text(), "02/05/2024");
  ASSERT_TRUE(s->formValues().dueDate);
  EXPECT_EQ(s->formValues().dueDate->date(), QDate(2024, 5, 2));
  EXPECT_TRUE(clear->isVisibleTo(s));
  click(clear);
  s->renderNow();
  EXPECT_EQ(due->text(), currentStrings()[Txt::optional]);
  EXPECT_FALSE(s->formValues().dueDate);
  EXPECT_FALSE(clear->isVisibleTo(s));
  const QDate opening = now().date().addDays(-30), dueDay = now().date().addDays(20);
  pickDay(s, "khOpenedBox", opening);
  pickDay(s, "khDueBox", dueDay);
  EXPECT_EQ(opened->text(), opening.toString("dd/MM/yyyy"));
  ASSERT_TRUE(await(s->save()));
  NewKhataScreen* edit = openEdit(newestKhata());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->findChild<QLabel*>("khDue")->text(), dueDay.toString("dd/MM/yyyy"));
  EXPECT_EQ(edit->findChild<QLabel*>("khOpened")->text(), opening.toString("dd/MM/yyyy"));
  ASSERT_TRUE(edit->formValues().dueDate);
  EXPECT_EQ(edit->formValues().dueDate->date(), dueDay);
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

// Leaving the window keeps what was typed, and leaving the form drops it again; the
// window closing with the program keeps the draft for the form at the next start.
TEST_F(NewKhataScreenTest, TheWindowLeftOrClosedKeepsTheDraft) {
  const struct {
    const char* name;
    bool programCloses;
  } cases[] = {{"the form left", false}, {"the program closed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewKhataScreen* s = open("/new-khata");
    ASSERT_TRUE(s);
    s->setParty(party("p1"));
    s->addManualLine();
    s->setLine(0, "Fan", "2", "50");
    settle();
    ASSERT_FALSE(db->getSetting(kKhataDraftKey));
    if (c.programCloses) {
      emit qGuiApp->lastWindowClosed();
    } else {
      emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
      emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }
    const auto kept = KhataDraftStore::read(*db, std::nullopt, now());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->lines[0].nameText, "Fan");
    AppRouter::instance().go("/ledger/k1");
    settle();
    ASSERT_FALSE(root->findChild<NewKhataScreen*>());
    EXPECT_EQ(KhataDraftStore::read(*db, std::nullopt, now()).has_value(), c.programCloses);
    db->deleteSetting(kKhataDraftKey);
  }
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
    ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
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
    ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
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
    ASSERT_TRUE(test::waitFor([&] { return (question = test::shownDialog("confirmDialog")) != nullptr; }, 3000));
    question->findChild<QPushButton*>("confirmYes")->click();
    settle();
    EXPECT_EQ(s->kind(), KhataKind::FullPayment);
    EXPECT_FALSE(change->isVisibleTo(s));
    EXPECT_FALSE(wrap->isVisibleTo(s));
    EXPECT_TRUE(s->findChild<QWidget*>("khLine0") && s->findChild<QWidget*>("khLine0")->isVisibleTo(s));
  }
}

// With a later payment the form holds no lines, and the chips are the khata's sold
// products as they stand: a sale changed while the form is open shows at once.
TEST_F(NewKhataScreenTest, HeldChipsFollowTheSoldProductsWhileOpen) {
  NewKhataScreen* s = open("/new-khata?party=p1");
  click(s->findChild<QPushButton*>("khTypeCredit"));
  s->addManualLine();
  s->setLine(0, "Fan", "2", "50");
  ASSERT_TRUE(await(s->save()));
  const QString id = newestKhata();
  const QString sale = query::scalar<QString>(db->connection(), "SELECT id FROM entries WHERE khata_id = ? AND type = 'gave'", id);
  run("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) VALUES "
      "('fan', 'biz', 'Fan', 5000, 0, 0), ('iron', 'biz', 'Iron', 4000, 0, 0)");
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
      "VALUES ('m1', 'biz', 'fan', -2, 'sale', ?, 1, 1), ('m2', 'biz', 'iron', -1, 'sale', ?, 2, 2)",
      sale, sale);
  received(id, 2000, now().date().addDays(1));
  s = openEdit(id);
  ASSERT_TRUE(s && s->isEdit() && s->amountsLocked());
  auto* wrap = s->findChild<QWidget*>("khItemChips");
  ASSERT_TRUE(wrap);
  const auto chips = [&] {
    QStringList shown;
    for (int i = 0; auto* chip = wrap->findChild<QLabel*>(QStringLiteral("khItemChip%1").arg(i)); ++i)
      shown << chip->property("fullText").toString();
    return shown;
  };
  EXPECT_EQ(chips(), (QStringList{QString("Fan  \u00D72"), QString("Iron  \u00D71")}));
  run("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
      "VALUES ('m3', 'biz', 'iron', -1, 'sale', ?, 3, 3)",
      sale);
  db->announce({QStringLiteral("stock_movements")});
  EXPECT_TRUE(test::waitFor([&] { return chips().value(1) == QString("Iron  \u00D72"); }));
  EXPECT_EQ(chips().size(), 2);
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
      "('pr1', 'biz', 'Ceiling fan', 'piece', 850050, 4, 0, 0), ('pr2', 'biz', 'Iron', 'piece', 300000, 0, 0, 0)");
  NewKhataScreen* s = open("/new-khata?party=p1");
  ASSERT_TRUE(s);
  click(s->findChild<QPushButton*>("khPickProduct"));
  settle();
  QWidget* picker = stack->top();
  ASSERT_EQ(picker->objectName(), "ItemPickerScreen");
  auto* list = picker->findChild<QListView*>("pickList");
  // Selling opens on what is in stock.
  ASSERT_TRUE(test::waitFor([&] {
    settleBackgroundReads();
    return list->model()->rowCount() == 1;
  }));
  settle();
  const QRect row = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  settle();
  EXPECT_EQ(picker->findChild<QLabel*>("pickCount")->text(), "1 item");
  EXPECT_EQ(picker->findChild<QLabel*>("pickTotal")->text(), "Rs 17,001");
  picker->findChild<QPushButton*>("pickDone")->click();
  ASSERT_TRUE(test::waitFor([&] { return !s->lines().isEmpty(); }));
  ASSERT_EQ(s->lines().size(), 1);
  EXPECT_EQ(s->lines()[0].productId, "pr1");
  EXPECT_EQ(s->lines()[0].name, "Ceiling fan");
  EXPECT_EQ(s->lines()[0].qty, "2");
  EXPECT_EQ(s->lines()[0].rate, "8500.5") << "the price as the user would type it";
}

}  // namespace
}  // namespace qirvane::test
