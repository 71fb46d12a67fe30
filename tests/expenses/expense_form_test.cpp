// The expense form and the expense detail page: the form's checks, its start values
// from the route and the remembered settings, split payments, due expenses, the
// refusals it shows; the category picker's rules; the detail page's privacy, rights,
// rows and delete; and how both look.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/format/money_format.h"
#include "core/nav/route_table.h"
#include "core/repos/expense_category_repo.h"
#include "core/text/auto_field.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/expenses/expense_form_logic.h"
#include "features/expenses/expense_form_screen.h"
#include "features/expenses/expenses_screen.h"
#include "core/repos/app_config_repo.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Builds a category of business "biz" in memory, with no database behind it. Only the id, name,
// parent and the two flags vary, so the picker tests below can differ on nothing else.
db::ExpenseCategory category(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt,
                             bool personal = false, bool hidden = false) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt,
                             std::move(parent), name, std::nullopt, std::nullopt, personal, hidden, 0);
}

// At most one error is given at a time: the amount is looked at first, then the category, then the
// split. The row with -5 paisa, no category and no split therefore reports the amount alone. A due
// expense skips the split check altogether, even when its parts do not add up.
TEST(ExpenseFormRules, ChecksInOrder) {
  const Strings& s = stringsFor(AppLanguage::en);
  PaymentSplit none;
  PaymentSplit one;
  one.legs = {PaymentLeg{}};
  PaymentSplit twoOff;  // 700 + 500 against 1,000
  twoOff.legs = {PaymentLeg{std::nullopt, 70000}, PaymentLeg{std::nullopt, 50000}};
  PaymentSplit twoOk;
  twoOk.legs = {PaymentLeg{std::nullopt, 70000}, PaymentLeg{std::nullopt, 30000}};
  struct Case {
    qint64 paisa;
    bool category;
    bool due;
    PaymentSplit split;
    const char* amount;
    const char* cat;
    const char* split_;
  } cases[] = {
      {0, true, false, one, "Write the amount", nullptr, nullptr},
      {-5, false, false, none, "Write the amount", nullptr, nullptr},
      {100000, false, false, one, nullptr, "Choose a category", nullptr},
      {100000, true, false, none, nullptr, nullptr, "Choose where it was paid from"},
      {100000, true, true, none, nullptr, nullptr, nullptr},  // a due expense needs no account
      {100000, true, false, twoOff, nullptr, nullptr, "The parts must add up to Rs 1,000"},
      {100000, true, true, twoOff, nullptr, nullptr, nullptr},
      {100000, true, false, twoOk, nullptr, nullptr, nullptr},
      {100000, true, false, one, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto e = checkExpenseForm(s, c.paisa, c.category, c.due, c.split, "PKR");
    // An absent error becomes "-", so "no error" is compared like any other text, and an empty
    // error message would still fail the check.
    const auto text = [](const std::optional<QString>& v) { return v ? v->toStdString() : std::string("-"); };
    EXPECT_EQ(text(e.amount), c.amount ? c.amount : "-");
    EXPECT_EQ(text(e.category), c.cat ? c.cat : "-");
    EXPECT_EQ(text(e.split), c.split_ ? c.split_ : "-");
  }
  // The sum's text follows the business's currency.
  EXPECT_EQ(*checkExpenseForm(s, 100000, true, false, twoOff, "INR").split,
            "The parts must add up to " + formatPaisa(100000, u"INR"));
}

TEST(ExpenseFormRules, SummaryDirtyAndAmountText) {
  // Amounts are in paisa, a hundredth of a rupee: 150000 / 100 = Rs 1,500. The dot is written only
  // when a category follows it.
  EXPECT_EQ(expenseApprovalSummary(150000, "PKR", QStringLiteral("Rent")), "Rs 1,500 \u00B7 Rent");
  EXPECT_EQ(expenseApprovalSummary(150000, "PKR", std::nullopt), "Rs 1,500");
  // Not PKR whatever the business: the summary uses the business's own currency.
  EXPECT_EQ(expenseApprovalSummary(150000, "INR", QStringLiteral("Rent")),
            formatPaisa(150000, u"INR") + " \u00B7 Rent");
  // The expected text above comes from formatPaisa itself, so it would also match if the currency
  // changed nothing. This line pins that INR really reads differently.
  EXPECT_NE(expenseApprovalSummary(150000, "INR", std::nullopt), "Rs 1,500");

  // Spaces and line breaks alone do not count as something typed, so leaving such a form asks
  // nothing.
  EXPECT_FALSE(expenseFormDirty(true, false, "  ", "\n "));
  EXPECT_TRUE(expenseFormDirty(true, false, "12", ""));
  EXPECT_TRUE(expenseFormDirty(true, false, "", "tea"));
  EXPECT_FALSE(expenseFormDirty(false, false, "12", "tea"));  // an edit never asks
  EXPECT_FALSE(expenseFormDirty(true, true, "12", ""));       // nor a form being saved

  // This is the text put into the amount field, so it has no currency and no grouping, and two
  // decimals even for whole or tiny amounts: 5 paisa is "0.05", not "0.5".
  EXPECT_EQ(expenseAmountText(150000), "1500.00");
  EXPECT_EQ(expenseAmountText(5), "0.05");
  EXPECT_EQ(expenseAmountText(123456), "1234.56");
}

TEST(ExpenseCategoryPicker, OffersAndRows) {
  const Strings& s = stringsFor(AppLanguage::en);
  // The list covers each way a category can be left out: a personal root whose child does not
  // carry the flag itself, a hidden root, and a child whose parent is not in the list.
  const QList<db::ExpenseCategory> cats = {
      category("food", "Food"),
      category("tea", "Tea", "food"),
      category("milk", "Milk", "food"),
      category("foodstuff", "Foodstuff shop", "food"),
      category("own", "Own", std::nullopt, true),
      category("gym", "Gym", "own"),
      category("old", "Old", std::nullopt, false, true),
      category("orphan", "Orphan", "gone"),
  };
  // Keeps the order of the list, so the comparisons below check the order as well as the members.
  const auto ids = [](const QList<db::ExpenseCategory>& list) {
    QStringList out;
    for (const auto& c : list) out << c.id();
    return out;
  };
  // Without the personal right "gym" goes as well as "own", though its own personal flag is false:
  // a child takes its privacy from its parent. The hidden "old" is left out with or without that
  // right.
  EXPECT_EQ(ids(pickableCategories(cats, false)), (QStringList{"food", "tea", "milk", "foodstuff", "orphan"}));
  EXPECT_EQ(ids(pickableCategories(cats, true)),
            (QStringList{"food", "tea", "milk", "foodstuff", "own", "gym", "orphan"}));
  // The third argument lets hidden categories through.
  EXPECT_TRUE(ids(pickableCategories(cats, true, true)).contains("old"));

  // "orphan" is still among the offered ones here, so when it is missing from the rows below, it
  // is the grouping under parents that dropped it.
  const QList<db::ExpenseCategory> offered = pickableCategories(cats, true);
  const auto rowIds = [&](const QString& q) {
    QStringList out;
    for (const auto& r : categoryPickerRows(s, offered, q)) out << r.category.id();
    return out;
  };
  // Rows are families: a root followed by its children. A query that matches a child brings its
  // root along as a heading, so "tea" gives food and tea. For "food" both the root and "Foodstuff
  // shop" match, and the matching child narrows the family, so tea and milk go.
  struct Case {
    const char* query;
    QStringList rows;
  } cases[] = {
      {"", {"food", "tea", "milk", "foodstuff", "own", "gym"}},  // a child of a missing parent never shows
      {"tea", {"food", "tea"}},                                   // only the matching child
      {"food", {"food", "foodstuff"}},                            // root and a child match: that child
      {"gym", {"own", "gym"}},
      {"own", {"own", "gym"}},  // only the root matches: all its children
      {"zzz", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rowIds(c.query), c.rows) << c.query;
}

// In multi mode a tap acts on the whole family of the row: it completes a family that is not fully
// selected and clears one that is.
TEST(ExpenseCategoryPicker, MultiModeFamilies) {
  const QList<db::ExpenseCategory> cats = {category("food", "Food"), category("tea", "Tea", "food"),
                                           category("milk", "Milk", "food"), category("rent", "Rent")};
  QSet<QString> last;
  CategoryPickerInputs in;
  in.offered = cats;
  in.onChange = [&](const QSet<QString>& s) { last = s; };
  // The family is the category itself plus its direct children. Tea is nobody's parent, so its
  // family is just Tea, and a tap on its row changes nothing else.
  in.familyOf = [&](const db::ExpenseCategory& c) {
    QSet<QString> f{c.id()};
    for (const auto& k : cats)
      if (k.parentId() == c.id()) f.insert(k.id());
    return f;
  };
  ExpenseCategoryPickerSheet sheet(in);
  sheet.tapRow(0);  // Food with its two children
  EXPECT_EQ(last, (QSet<QString>{"food", "tea", "milk"}));
  EXPECT_EQ(sheet.findChild<QLabel*>("expenseCategoryPickerCount")->text(), QString());  // rebuilt later
  // The selection is reported at once, but the count label is redrawn from the event loop, so
  // events must run before the new text can be read.
  QApplication::processEvents();
  // Three ids are selected, yet the label reads 1: a family selected in full counts as one.
  EXPECT_EQ(sheet.findChild<QLabel*>("expenseCategoryPickerCount")->text(), "1 selected");
  sheet.tapRow(0);  // all selected: all removed
  EXPECT_TRUE(last.isEmpty());
  sheet.tapRow(1);  // Tea alone
  sheet.tapRow(0);  // some selected: all of them
  // Only Tea was selected before this tap, and the family was filled up rather than cleared.
  EXPECT_EQ(last, (QSet<QString>{"food", "tea", "milk"}));
}

// The sheet keeps within its window: 0.86 of the height less 48, never under 240, at
// most 600.
TEST(ExpenseCategoryPicker, KeepsWithinItsWindow) {
  // Traced: 1000 gives 860 - 48 = 812, cut to 600; 600 gives 516 - 48 = 468, within both limits;
  // 300 gives 258 - 48 = 210, raised to 240.
  const QList<std::pair<int, int>> cases{{1000, 600}, {600, 468}, {300, 240}};
  for (const auto& [windowHeight, sheetHeight] : cases) {
    // The window is never shown; the sheet takes its height from the window's size while it is
    // being constructed, so the resize has to come first.
    QWidget window;
    window.resize(800, windowHeight);
    CategoryPickerInputs in;
    in.offered = {category("rent", "Rent")};
    ExpenseCategoryPickerSheet sheet(in, &window);
    EXPECT_EQ(sheet.height(), sheetHeight) << windowHeight;
  }
}

// Runs the form and the detail page against a real test database with the seeded categories and
// two bank accounts, "wa" and "wb". Expenses come either from the form under test or from add(),
// which goes straight to the repo.
class ExpenseFormTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first: the database and the container used below are its own.
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    // Puts in the starter categories whose ids cat() works out from a key. Without them the tests
    // would name categories that are not stored.
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    bank("wa", "Alfalah", 100'000'000);
    bank("wb", "Meezan", 100'000'000);
  }
  QString cat(const char* key) { return expCatIdFor("biz", key); }
  // Opens the form from a location, as navigation does, so the reading of the route's arguments is
  // tested along with the form. It does not demand that the fields are shown, because some tests
  // open a locked form or a missing expense and look at the message instead.
  std::unique_ptr<ExpenseFormScreen> form(const QString& location) {
    const auto m = resolveLocation(location);
    EXPECT_TRUE(m);
    auto s = std::make_unique<ExpenseFormScreen>(*container, expenseFormArgsFrom(m->args.str("id"), m->args));
    s->resize(390, 844);
    s->show();
    // Waiting work is run first, so renderNow draws what has been loaded and not the state before
    // it.
    settle();
    s->renderNow();
    return s;
  }
  // Saves a paid expense as "u1", past the form and its checks. The caller must give legs that add
  // up to the amount. An empty note is passed on as no note at all.
  QString add(const QString& categoryId, qint64 paisa, const QList<WalletLeg>& legs, const QString& note = {}) {
    const auto id = container->read(expenseRepoProvider)
                        .add("u1", paisa, "biz", categoryId, QDateTime::currentDateTime(), std::nullopt, legs,
                             note.isEmpty() ? std::nullopt : std::optional<QString>(note), std::nullopt, std::nullopt);
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
    // QString cannot do. After a failure the caller goes on with an empty id.
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  // Gives an empty text both when there is no snack bar host and when nothing is showing, so a
  // test that expects a refusal must compare the text or check that it is not empty.
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  // A leg on a stored account, read at the time of the call. A leg whose account is left empty
  // stands for cash instead.
  PaymentLeg legOf(const QString& walletId, qint64 paisa) {
    return PaymentLeg{repo().getWallet(walletId), paisa};
  }
};

TEST_F(ExpenseFormTest, StartValuesFromRouteAndSettings) {
  {
    // The route carries the amount in paisa, and the field shows rupees: 150000 becomes "1500.00".
    auto f = form("/expense/new?amount=150000&cat=" + cat("rent"));
    EXPECT_TRUE(f->formShown());
    EXPECT_EQ(f->title(), "New expense");
    EXPECT_EQ(f->amountField()->text(), "1500.00");
    EXPECT_EQ(f->categoryId(), cat("rent"));
    // No stored account: one cash leg.
    ASSERT_EQ(f->split().legs.size(), 1);
    EXPECT_FALSE(f->split().legs.first().account);
  }
  {
    // A zero amount leaves the field blank instead of filling in "0.00", which the user would have
    // to clear first.
    auto f = form("/expense/new?amount=0");
    EXPECT_EQ(f->amountField()->text(), "");
    EXPECT_FALSE(f->categoryId());
  }
  // The remembered account and category; a hidden remembered category is not taken,
  // and the route's category always wins.
  db->setSetting("expense.lastWalletId", "wb");
  // Settings hold the ids as plain text; the form has to look them up again on opening, which is
  // why a category hidden since then can still be turned down.
  db->setSetting("expense.lastCategoryId", cat("tea"));
  {
    auto f = form("/expense/new");
    ASSERT_EQ(f->split().legs.size(), 1);
    EXPECT_EQ(f->split().legs.first().account->id(), "wb");
    EXPECT_EQ(f->categoryId(), cat("tea"));
    EXPECT_EQ(f->categoryTile()->value(), "Food \u203A Tea");
  }
  {
    // Both the route's category and its account win here: the remembered ones are Tea and "wb".
    auto f = form("/expense/new?cat=" + cat("rent") + "&wallet=wa");
    EXPECT_EQ(f->categoryId(), cat("rent"));
    EXPECT_EQ(f->split().legs.first().account->id(), "wa");
  }
  db->connection().exec(QStringLiteral("UPDATE expense_categories SET hidden = 1 WHERE id = '%1'").arg(cat("tea")));
  // A direct SQL write tells nobody. The announcement is what makes readers of this table load it
  // again, so it must follow the write.
  db->announce({QStringLiteral("expense_categories")});
  {
    auto f = form("/expense/new");
    // The form starts with no category at all rather than falling back to the parent, Food.
    EXPECT_FALSE(f->categoryId());
    EXPECT_EQ(f->categoryTile()->value(), std::nullopt);
  }
}

// By keyboard alone: Tab from the amount reaches the category, and Space or either Enter
// on it opens the category picker as a tap does.
TEST_F(ExpenseFormTest, TheCategoryIsReachedAndOpenedByKeyboard) {
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(int(key));
    // A new form for each key, so a picker opened by one key cannot pass for the result of the
    // next.
    auto f = form("/expense/new");
    // Keyboard focus exists only in an active window; without this focusWidget() could be null.
    f->activateWindow();
    f->amountField()->edit()->setFocus();
    settle();
    // The key goes to whichever widget has the focus, so the real tab order decides where it
    // lands.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), f->categoryTile());
    QTest::keyClick(f->categoryTile(), key);
    ExpenseCategoryPickerSheet* picker = nullptr;
    // The picker is looked up afresh on each try, since it does not exist until the key has been
    // handled. The last try leaves the pointer set for the lines below.
    ASSERT_TRUE(test::waitFor([&] { return (picker = f->window()->findChild<ExpenseCategoryPickerSheet*>()) && picker->isVisible(); }, 3000));
    // Closed before the loop goes on, while the form that holds it is still alive.
    picker->reject();
    settle();
  }
}

TEST_F(ExpenseFormTest, ChecksShownAndSplitSavedWithRememberedAccount) {
  auto f = form("/expense/new");
  // Amount, category and split are filled in one after the other, with a save between, so each
  // error is seen in its turn.
  f->save();
  EXPECT_EQ(f->errors().amount, "Write the amount");
  EXPECT_TRUE(f->findChild<QLabel*>("expenseFormAmountError")->isVisibleTo(f.get()));
  f->amountField()->setText("1000");
  f->save();
  EXPECT_EQ(f->errors().category, "Choose a category");
  // The next save also takes away the error that no longer holds; the labels never pile up.
  EXPECT_FALSE(f->findChild<QLabel*>("expenseFormAmountError")->isVisibleTo(f.get()));
  f->setCategory(cat("rent"));
  PaymentSplit split;
  // 70000 + 50000 = 120000 paisa against an amount of 100000, so the parts are Rs 200 too many.
  split.legs = {legOf("wb", 70000), legOf("wa", 50000)};
  f->setSplit(split);
  f->save();
  EXPECT_EQ(f->errors().split, "The parts must add up to Rs 1,000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
  // After a refused save the form still counts as unsaved work, so leaving it would ask first.
  EXPECT_TRUE(f->dirty());

  split.legs = {legOf("wb", 70000), legOf("wa", 30000)};
  f->setSplit(split);
  // Setting another split clears its error at once, without waiting for the next save.
  EXPECT_FALSE(f->errors().split);
  f->save();
  EXPECT_TRUE(f->saved());
  // Once saved the form is no longer dirty, although its fields still hold text, so it can close
  // without asking.
  EXPECT_FALSE(f->dirty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 100000 AND status = 'paid'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND deleted_at IS NULL"), 2);
  // The note of the legs falls back to the category's label.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'expense' AND note = 'Rent'"), 2);
  // The account that paid the larger part is remembered: "wb" with 70000 over "wa" with 30000.
  EXPECT_EQ(db->getSetting("expense.lastWalletId"), "wb");
  EXPECT_EQ(db->getSetting("expense.lastCategoryId"), cat("rent"));

  // Equal parts: the smaller wallet id is remembered.
  auto g = form("/expense/new");
  g->amountField()->setText("1000");
  g->setCategory(cat("rent"));
  // "wb" is put first on purpose, so that remembering "wa" cannot come from taking the first leg.
  split.legs = {legOf("wb", 50000), legOf("wa", 50000)};
  g->setSplit(split);
  g->save();
  EXPECT_TRUE(g->saved());
  EXPECT_EQ(db->getSetting("expense.lastWalletId"), "wa");
}

// A device that refuses to remember the last account and category still saves the
// expense and closes the form; the next form simply starts without them.
TEST_F(ExpenseFormTest, ASavedExpenseStandsWhenTheDeviceCannotRememberItsChoices) {
  // The trigger aborts each insert into app_settings and leaves the other tables alone, so only
  // the remembering can fail and not the expense.
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER refuse_settings BEFORE INSERT ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  auto f = form("/expense/new?amount=50000&cat=" + cat("rent") + "&wallet=wa");
  f->save();
  EXPECT_TRUE(f->saved());
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 50000"), 1);
  // Proves the trigger did its work; otherwise the test would pass without a failure ever taking
  // place.
  EXPECT_FALSE(db->getSetting("expense.lastWalletId"));
  auto g = form("/expense/new");
  EXPECT_FALSE(g->categoryId());
}

// Goes through what editing can meet: a due expense that must stay due, an expense trashed while
// its form is open, an account trashed in the same way, and an id that is not there at all.
TEST_F(ExpenseFormTest, EditingKeepsDueAndNamesADeletedExpense) {
  // A due expense: no legs, a due date, and the form keeps it due.
  const QString due = add(cat("rent"), 200000, {{"wa", 200000}});
  // add() makes only paid expenses, so this one is turned into a due one by hand. Its account and
  // its legs both have to go, or it would be half paid.
  db->connection().exec(QStringLiteral("UPDATE expenses SET status = 'due', due_date = 1800000000, wallet_id = NULL "
                                       "WHERE id = '%1'")
                            .arg(due));
  db->connection().exec(QStringLiteral("DELETE FROM wallet_transactions WHERE source_id = '%1'").arg(due));
  db->announce({QStringLiteral("expenses"), QStringLiteral("wallet_transactions")});
  {
    auto f = form("/expense/" + due + "/edit");
    // An edit form has to load the expense before it can show its fields, so the test waits here;
    // a new form is ready as soon as it is drawn.
    ASSERT_TRUE(test::waitFor([&] { return f->formShown(); }));
    EXPECT_EQ(f->title(), "Edit expense");
    EXPECT_EQ(f->amountField()->text(), "2000.00");
    EXPECT_FALSE(f->dirty());
    PaymentSplit split;
    split.legs = {legOf("wa", 0)};
    f->setSplit(split);  // shown, but a due expense keeps no legs
    f->amountField()->setText("2500");
    f->save();
    EXPECT_TRUE(f->saved());
  }
  EXPECT_EQ(text("SELECT status FROM expenses WHERE id = '" + due + "'"), "due");
  // The due date is not touched in the form, so it has to come through the save unchanged.
  EXPECT_EQ(count("SELECT due_date FROM expenses WHERE id = '" + due + "'"), 1800000000);
  EXPECT_EQ(count("SELECT amount_paisa FROM expenses WHERE id = '" + due + "'"), 250000);
  // This counts trashed rows too: the split shown in the form never became a leg, not even one
  // reversed afterwards.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = '" + due + "'"), 0);

  // A paid expense is opened with its legs; trashed meanwhile, the refusal says so.
  const QString paid = add(cat("tea"), 30000, {{"wa", 30000}});
  auto f = form("/expense/" + paid + "/edit");
  ASSERT_TRUE(test::waitFor([&] { return f->formShown(); }));
  ASSERT_EQ(f->split().legs.size(), 1);
  EXPECT_EQ(f->split().legs.first().account->id(), "wa");
  f->amountField()->setText("400");
  // Trashed after the form has loaded and the amount was typed, so only the save itself can find
  // out that the expense is gone.
  ASSERT_TRUE(container->read(expenseRepoProvider).trash(paid, "u1"));
  f->save();
  EXPECT_FALSE(f->saved());
  // The saving state must end after a refusal, or the form would stay blocked.
  EXPECT_FALSE(f->saving());
  EXPECT_EQ(snack(f.get()), "This expense was deleted");
  EXPECT_EQ(f->amountField()->text(), "400");  // what was typed stays

  // An account of the split trashed meanwhile: the account refusal.
  const QString other = add(cat("tea"), 30000, {{"wb", 30000}});
  auto g = form("/expense/" + other + "/edit");
  ASSERT_TRUE(test::waitFor([&] { return g->formShown(); }));
  g->amountField()->setText("450");
  // The expense itself is untouched here; only the account that its one leg points to is gone.
  db->connection().exec(QStringLiteral("UPDATE wallets SET deleted_at = 1700000000 WHERE id = 'wb'"));
  db->announce({QStringLiteral("wallets")});
  g->save();
  EXPECT_FALSE(g->saved());
  EXPECT_FALSE(snack(g.get()).isEmpty());
  // The exact wording is left open. What matters is that some refusal is shown and that it does
  // not blame the expense.
  EXPECT_NE(snack(g.get()), "This expense was deleted");

  // Opening a missing expense shows the deleted text instead of the form.
  auto gone = form("/expense/nope/edit");
  // There is nothing to load, so formShown() never turns true; the wait is for the message.
  ASSERT_TRUE(test::waitFor([&] { return gone->message()->isVisibleTo(gone.get()); }));
  EXPECT_EQ(gone->message()->text(), "This expense was deleted");
}

TEST_F(ExpenseFormTest, GateAndTemplates) {
  // Being allowed to see expenses is not enough to add one, so the form shows its lock.
  asStaff({{"view_expenses", "true"}});
  auto locked = form("/expense/new");
  EXPECT_FALSE(locked->formShown());
  EXPECT_EQ(locked->message()->text(), "You don't have access to this");
  EXPECT_EQ(locked->title(), "New expense");
  EXPECT_TRUE(locked->findChild<QLabel*>("expenseFormMessageLock")->isVisibleTo(locked.get()));

  // The default viewer has the rights that the staff one lacked, so the next form opens normally.
  container->read(walletViewerProvider).set(WalletViewer{});
  ExpenseTemplate t;
  t.id = "t1";
  t.name = "Monthly rent";
  t.amountPaisa = 2500000;
  t.categoryId = cat("rent");
  t.walletId = "wb";
  t.note = "  June  ";
  ExpenseTemplate tea;
  tea.id = "t2";
  tea.name = "Tea";
  // Tea is stored first, so it is row 0 of the picker and the rent template is row 1; the checks
  // below count on that order.
  saveExpenseTemplates(container->read(userPrefsProvider), QStringLiteral("biz"), {tea, t});
  auto f = form("/expense/new");
  ASSERT_EQ(f->templates().size(), 2);
  EXPECT_TRUE(f->templateButton()->isVisibleTo(f.get()));
  // The picker: "Use prefilled" over the templates in their order, an amount only where
  // there is one, drawn in the money-out colour.
  f->templateButton()->click();
  QListView* rows = nullptr;
  // The list is created by the click, so the wait both finds it and makes sure it is visible
  // before its rows are measured.
  ASSERT_TRUE(test::waitFor([&] { return (rows = f->findChild<QListView*>("expenseTemplatePickerList")) && rows->isVisible(); }));
  settle();
  EXPECT_EQ(f->findChild<QLabel*>("expenseTemplatePickerTitle")->text(), "Use prefilled");
  ASSERT_EQ(rows->model()->rowCount(), 2);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(rows->visualRect(rows->model()->index(row, 0)).height(), 48) << "one dense row per template";
  const QImage shot = rows->viewport()->grab().toImage();
  // Counts the pixels of a row that have exactly the money-out colour. Anti-aliased edges do not
  // match, but the solid inside of the digits does, so any count above zero means an amount was
  // drawn.
  const auto moneyOutPixels = [&](int row) {
    // A row can reach past the picture; cutting it to the picture keeps pixel() within its bounds.
    const QRect r = rows->visualRect(rows->model()->index(row, 0)).intersected(shot.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += QColor(shot.pixel(x, y)).rgb() == money().negative.rgb();
    return n;
  };
  EXPECT_EQ(moneyOutPixels(0), 0) << "Tea has no amount";
  EXPECT_GT(moneyOutPixels(1), 0) << "Rs 25,000 in the money-out colour";
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(1, 0)).center());
  // Choosing a template fills in all four values at once: 2500000 paisa shows as "25000.00", and
  // the note loses the spaces around "June".
  ASSERT_TRUE(test::waitFor([&] { return f->amountField()->text() == "25000.00"; }));
  EXPECT_EQ(f->categoryId(), cat("rent"));
  EXPECT_EQ(f->split().legs.first().account->id(), "wb");
  EXPECT_EQ(f->noteField()->toPlainText(), "June");
}

// The remote switch turned off while the list and a filled form are open: both turn to
// their no-access view at once and the form's save writes nothing; on again, both come back.
TEST_F(ExpenseFormTest, TheFeatureSwitchClosesOpenScreens) {
  // The switch is shared by the whole process and not owned by this test's container, so it would
  // stay off for the tests that follow.
  auto& expensesOn = AppConfigRepo::notifiers().expensesEnabled;
  // A failed ASSERT returns from the test early. The destructor still runs then, so the switch is
  // turned on again on each way out.
  struct Restore {
    ValueNotifier<bool>& n;
    ~Restore() { n.set(true); }
  } restore{expensesOn};
  // One stored expense gives the list something to show, and makes a count of 1 later on mean that
  // the form added nothing.
  add(cat("tea"), 10000, {{"wa", 10000}});
  auto list = std::make_unique<ExpensesScreen>(*container, resolveLocation("/expenses")->args);
  list->resize(390, 844);
  list->show();
  auto f = form("/expense/new?amount=150000&cat=" + cat("rent"));
  // The list fills in over several turns of the event loop, so each try draws again before it
  // looks.
  const auto listShown = [&] {
    return test::waitFor([&] {
      list->renderNow();
      return list->list()->isVisibleTo(list.get());
    });
  };
  ASSERT_TRUE(f->formShown());
  ASSERT_TRUE(listShown());
  expensesOn.set(false);
  settle();
  EXPECT_FALSE(f->formShown());
  EXPECT_EQ(f->message()->text(), "You don't have access to this");
  EXPECT_FALSE(list->list()->isVisibleTo(list.get()));
  EXPECT_EQ(list->message()->text(), "You don't have access to this");
  // The save is called directly on the hidden form: hiding the button is not enough, save() itself
  // has to check the switch.
  f->save();
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 1) << "nothing saved while off";
  expensesOn.set(true);
  settle();
  EXPECT_TRUE(f->formShown());
  EXPECT_TRUE(listShown());
}

TEST_F(ExpenseFormTest, DetailPrivacyRightsAndRows) {
  const QString rent = add(cat("rent"), 500000, {{"wa", 500000}}, "June rent");
  const QString split = add(cat("tea"), 90000, {{"wa", 60000}, {"wb", 30000}});
  auto& cats = container->read(expenseCategoryRepoProvider);
  // A category of the user's own under "personal", so its privacy comes from the parent and not
  // from how it was created.
  const QString gym = *cats.create("u1", "biz", std::nullopt, std::nullopt, "Gym", cat("personal"));
  const QString own = add(gym, 70000, {{"wa", 70000}});
  const auto open = [&](const QString& id) {
    auto s = std::make_unique<ExpenseDetailScreen>(*container, id);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  };
  {
    auto d = open(rent);
    ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::detail; }));
    d->renderNow();
    EXPECT_EQ(d->amountText(), "Rs 5,000");
    const auto rows = d->rowTexts();
    // The rows are read by position below, so a short list must stop the test here rather than run
    // past its end.
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], (std::pair<QString, QString>{"Category", "Rent"}));
    EXPECT_EQ(rows[2].first, "Paid from");
    // Only the start is compared, as the account's name may be followed by more about it.
    EXPECT_TRUE(rows[2].second.startsWith("Alfalah"));
    EXPECT_EQ(rows[3], (std::pair<QString, QString>{"Add note", "June rent"}));
    bool edited = false;
    for (const auto& r : rows) edited |= r.first == "Edited";
    EXPECT_FALSE(edited);  // saved and never edited
    EXPECT_TRUE(d->editButton()->isVisibleTo(d.get()));
    EXPECT_TRUE(d->deleteButton()->isVisibleTo(d.get()));
  }
  {
    auto d = open(split);
    ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::detail; }));
    EXPECT_EQ(d->legs().size(), 2);
  }
  // Staff without the personal right: locked, also once the personal category is trashed.
  asStaff({{"view_expenses", "true"}});
  // Both the personal root and its child are trashed. The expense must stay private even though
  // its categories can no longer be picked.
  db->connection().exec(QStringLiteral("UPDATE expense_categories SET deleted_at = 1700000000 WHERE id IN ('%1', '%2')")
                            .arg(cat("personal"), gym));
  db->announce({QStringLiteral("expense_categories")});
  {
    auto d = open(own);
    ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::locked; }));
    EXPECT_EQ(d->message()->text(), "You don't have access to this");
    auto* lock = d->findChild<QLabel*>(QStringLiteral("expenseDetailLock"));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->isVisibleTo(d.get()) && !lock->pixmap().isNull()) << "a lock stands over the refusal";
  }
  {
    // No totals right: no amount; neither manage nor delete: no buttons.
    auto d = open(rent);
    // Staff may open an ordinary expense with the view right alone; what they lack shows as an
    // empty amount and missing buttons, not as a lock.
    ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::detail; }));
    d->renderNow();
    EXPECT_EQ(d->amountText(), "");
    EXPECT_FALSE(d->editButton()->isVisibleTo(d.get()));
    EXPECT_FALSE(d->deleteButton()->isVisibleTo(d.get()));
  }
  // The categories are still trashed here, so it is the added right alone that opens the page.
  asStaff({{"view_expenses", "true"}, {"view_personal_expenses", "true"}});
  {
    auto d = open(own);
    ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::detail; }));
  }
}

TEST_F(ExpenseFormTest, DetailDeleteAndLiveRow) {
  const QString rent = add(cat("rent"), 500000, {{"wa", 500000}});
  ExpenseDetailScreen d(*container, rent);
  d.resize(390, 844);
  d.show();
  ASSERT_TRUE(test::waitFor([&] { return d.page() == ExpenseDetailScreen::Page::detail; }));
  // This only asks: nothing is trashed until the dialog is answered, which is why the test waits
  // for its title first.
  d.deleteExpense();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this expense?");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return d.page() == ExpenseDetailScreen::Page::deleted; }));
  EXPECT_EQ(d.message()->text(), "This expense was deleted");
  // Deleting takes the legs along, so the account no longer counts money for an expense that is
  // gone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = '" + rent + "' AND deleted_at IS NULL"), 0);

  // Edited elsewhere: the page follows; an edit more than 2 s later shows "Edited".
  const QString tea = add(cat("tea"), 10000, {{"wa", 10000}});
  // 60 seconds lies well past the 2 s margin. The margin is there because saving alone may leave
  // the two times slightly apart.
  db->connection().exec(QStringLiteral("UPDATE expenses SET updated_at = created_at + 60, amount_paisa = 12000 "
                                       "WHERE id = '%1'")
                            .arg(tea));
  db->announce({QStringLiteral("expenses")});
  ExpenseDetailScreen e(*container, tea);
  e.show();
  ASSERT_TRUE(test::waitFor([&] { return e.page() == ExpenseDetailScreen::Page::detail; }));
  e.renderNow();
  EXPECT_EQ(e.amountText(), "Rs 120");
  bool edited = false;
  for (const auto& r : e.rowTexts()) edited |= r.first == "Edited";
  EXPECT_TRUE(edited);
}

// An expense that reaches the device after its page opened (by a sync) shows the
// accounts it was paid from.
TEST_F(ExpenseFormTest, AnExpenseThatArrivesAfterOpeningShowsItsLegs) {
  const QString rent = add(cat("rent"), 500000, {{"wa", 300000}, {"wb", 200000}});
  // Changing the id hides the expense from the page while its legs stay in the table under the old
  // source_id. Moving it back is then like the row arriving late.
  const auto move = [&](const QString& from, const QString& to) {
    db->connection().exec(QStringLiteral("UPDATE expenses SET id = '%1' WHERE id = '%2'").arg(to, from));
    db->announce({QStringLiteral("expenses")});
  };
  move(rent, QStringLiteral("elsewhere"));
  ExpenseDetailScreen d(*container, rent);
  d.resize(390, 844);
  d.show();
  ASSERT_TRUE(test::waitFor([&] { return d.page() == ExpenseDetailScreen::Page::deleted; }));
  // The leg rows are in the table all along, but the page shows none while it has no expense to go
  // with them.
  EXPECT_TRUE(d.legs().isEmpty());
  // Only "expenses" is announced, so the page must load the legs again when the expense appears
  // and not wait for news of wallet_transactions.
  move(QStringLiteral("elsewhere"), rent);
  ASSERT_TRUE(test::waitFor([&] { return d.page() == ExpenseDetailScreen::Page::detail; }));
  EXPECT_EQ(d.legs().size(), 2);
}

// An edit that moves the money to other accounts while the page is open (the page's
// own Edit leads there) shows the accounts it is paid from now, never the reversed ones.
TEST_F(ExpenseFormTest, AnEditThatMovesTheMoneyShowsTheNewAccounts) {
  const QString rent = add(cat("rent"), 500000, {{"wa", 300000}, {"wb", 200000}});
  ExpenseDetailScreen d(*container, rent);
  d.resize(390, 844);
  d.show();
  // Waiting for both legs first makes the later drop to one leg the work of the edit and not of a
  // page still loading.
  ASSERT_TRUE(test::waitFor([&] { return d.page() == ExpenseDetailScreen::Page::detail && d.legs().size() == 2; }));
  // The edit takes a whole set of values, so the category and the date are copied from the stored
  // row to leave them as they were.
  const db::Expense stored = *container->read(expenseRepoProvider).get(rent);
  ExpenseEdit e;
  e.amountPaisa = 500000;
  e.categoryId = stored.categoryId();
  e.expenseDate = stored.expenseDate();
  e.legs = QList<WalletLeg>{{"wb", 500000}};
  ASSERT_TRUE(container->read(expenseRepoProvider).edit(rent, "u1", e));
  ASSERT_TRUE(test::waitFor([&] { return d.legs().size() == 1; }));
  EXPECT_EQ(d.legs().first().wallet.id(), "wb");
  EXPECT_EQ(d.legs().first().amountPaisa, 500000);
  const QString live = text("SELECT id FROM wallet_transactions WHERE source_id = '" + rent + "' AND deleted_at IS NULL");
  // "wb" was already one of the old legs, so the account alone would not prove much. The id shows
  // that the leg on the page is the live row and not a reversed one.
  EXPECT_EQ(d.legs().first().txId, live);
}

TEST_F(ExpenseFormTest, TemplatePickerLooks) {
  ExpenseTemplate rent;
  rent.id = "t1";
  rent.name = "Monthly rent";
  rent.amountPaisa = 2500000;
  ExpenseTemplate tea;
  tea.id = "t2";
  tea.name = "Tea for the shop";
  saveExpenseTemplates(container->read(userPrefsProvider), QStringLiteral("biz"), {rent, tea});
  eachLook([&](const QString& suffix, QSize size) {
    // A new form for each look, so the picker is opened and laid out under that look from the
    // start.
    auto f = form("/expense/new");
    f->resize(size);
    f->templateButton()->click();
    ASSERT_TRUE(test::waitFor([&] {
      auto* rows = f->findChild<QListView*>("expenseTemplatePickerList");
      return rows && rows->isVisible();
    }));
    settle();
    // This checks only that a picture was written; how it looks is for a person to judge.
    EXPECT_GT(QFileInfo(test::savePng(f.get(), "expense_template_picker" + suffix)).size(), 0);
  });
}

TEST_F(ExpenseFormTest, Looks) {
  // With a category remembered, the only thing wrong with the form is its split, so the split's
  // error is the one in the picture.
  db->setSetting("expense.lastCategoryId", cat("rent"));
  const QString rent = add(cat("rent"), 2500000, {{"wa", 1500000}, {"wb", 1000000}}, "Dukan ka kiraya — June");
  auto f = form("/expense/new?amount=2500000");
  PaymentSplit split;
  // 1500000 + 1200000 = 2700000 paisa against an amount of 2500000.
  split.legs = {legOf("wa", 1500000), legOf("wb", 1200000)};
  f->setSplit(split);
  f->save();  // the sum's error shows in the card
  auto d = std::make_unique<ExpenseDetailScreen>(*container, rent);
  d->show();
  ASSERT_TRUE(test::waitFor([&] { return d->page() == ExpenseDetailScreen::Page::detail; }));
  eachLook([&](QString suffix, QSize size) {
    // The wide look is drawn at 1280 x 800 here, so the file's suffix is changed to match the size
    // set below; the two must be changed together.
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    for (Screen* s : {static_cast<Screen*>(f.get()), static_cast<Screen*>(d.get())}) {
      s->resize(size.width() == 1100 ? QSize(1280, 800) : size);
      settle();
      s->renderNow();
      // Drawing can leave new layout work behind, so events run once more before the picture is
      // taken.
      settle();
    }
    EXPECT_GT(QFileInfo(test::savePng(f.get(), "expense_form" + suffix)).size(), 0);
    EXPECT_GT(QFileInfo(test::savePng(d.get(), "expense_detail" + suffix)).size(), 0);
  });
}

// A form tile's value: held to one line it keeps its size (and is cut with an ellipsis);
// otherwise it shrinks until the whole text fits, however long.
TEST(ExpenseFormTileTest, AValueKeepsItsSizeOrShrinksToFitWhole) {
  const QString longValue = QStringLiteral("Utilities \u203a Electricity for the back godown and the front shop");
  // At a width of 10000 nothing has to shrink, so this is the full size that the cases are
  // measured against.
  const qreal full = ExpenseFormTile::valueFont(longValue, 10000, false).pointSizeF();
  struct Case {
    int width;
    bool oneLine;
    bool keepsSize;
  };
  // The same width of 90 appears twice: held to one line the size stays and the text is cut,
  // otherwise the size gives way. Only a width with room to spare keeps the full size without the
  // one-line rule.
  for (const Case& c : {Case{90, true, true}, Case{90, false, false}, Case{160, false, false}, Case{10000, false, true}}) {
    const QFont f = ExpenseFormTile::valueFont(longValue, c.width, c.oneLine);
    EXPECT_EQ(qFuzzyCompare(f.pointSizeF(), full), c.keepsSize) << c.width << c.oneLine;
    if (!c.oneLine) {
      // Not checked for the one-line case, where the font stays too wide for the text on purpose.
      EXPECT_LE(QFontMetricsF(f).horizontalAdvance(longValue), c.width) << c.width;
    }
  }
}

// A leg chip of a split expense: the account's ending shows whole after a long name,
// which gives way at any width.
TEST(ExpenseFormTileTest, ALegChipKeepsTheAccountEndingWhole) {
  const QFontMetrics fm(walletFont(13, 600));
  const QString name = QStringLiteral("Meezan Bank current account for the shop and the godown");
  const QString tail = QStringLiteral("\u2022\u2022\u2022\u2022 4417");
  // All three widths are too narrow for the whole name, so each of them forces it to be cut; the
  // ending and the space before it must survive.
  for (const int width : {110, 180, 260}) {
    const QString line = expenseLegChipLine(name, tail, fm, width);
    EXPECT_TRUE(line.endsWith(QLatin1Char(' ') + tail)) << width << line.toStdString();
    EXPECT_LE(fm.horizontalAdvance(line), width) << width;
  }
  EXPECT_EQ(expenseLegChipLine(name, tail, fm, 10000), name + QLatin1Char(' ') + tail);
  // Cash has no ending, and then no space is left hanging after the name.
  EXPECT_EQ(expenseLegChipLine(QStringLiteral("Cash in hand"), QString(), fm, 10000), QStringLiteral("Cash in hand"));
}

// The note starts one line high and grows with its text to four lines, then scrolls.
TEST(ExpenseFormTileTest, TheNoteGrowsFromOneLineToFour) {
  auto* note = new AutoDirectionField;
  ExpenseNoteBox box(note);
  box.resize(320, 200);
  // A widget that was never shown is not laid out, so its heights would mean nothing.
  box.show();
  QList<int> heights;
  for (const char* text : {"", "chai", "1\n2", "1\n2\n3\n4", "1\n2\n3\n4\n5\n6"}) {
    note->setPlainText(QString::fromUtf8(text));
    // The new height is set from the event loop after the text changes; read straight away it
    // could still be the old one.
    QCoreApplication::processEvents();
    heights << note->height();
  }
  EXPECT_EQ(heights[0], heights[1]) << "one line, empty or not";
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_LT(heights[2], heights[3]);
  EXPECT_EQ(heights[3], heights[4]) << "four lines at most";
  // The last text has six lines, so the box has reached its limit and the rest is scrolled to.
  EXPECT_EQ(box.shownLines(), ExpenseNoteBox::kMaxLines);
}

}  // namespace
}  // namespace qirvane
