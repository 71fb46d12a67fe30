// The prefilled-expense list and form: subtitles, the merge into the stored list, the
// edit that keeps its place, a stored template without an id opened and saved (it is
// edited, not copied), the stored account shown again, delete, rights, and the look.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>

#include "core/prefs/user_prefs.h"
#include "core/repos/expense_category_repo.h"
#include "core/text/auto_field.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_plain_form.h"
#include "features/expenses/expense_card_list.h"
#include "features/expenses/expense_template_screens.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"
#include "support/event_wait.h"
#include "support/keyboard.h"

namespace qirvane {
namespace {

// Tests the prefilled expenses from rules to screens: the subtitle and the merge as plain
// functions, then the list and form screens on a seeded business, then the mouse and keys on the
// card list. The screen tests save through the form or write the preferences directly, and read
// the result back with the loader used for the stored list. The list is also changed from outside
// while open, by a switch of business, a new stored list or a lost right, and must follow.
// Deletion goes through a question, so those tests wait for the dialog before answering.
db::ExpenseCategory namedCat(const QString& id, std::optional<QString> name, std::optional<QString> key) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::move(key),
                             std::nullopt, std::move(name), std::nullopt, std::nullopt, false, false, 0);
}

TEST(ExpenseTemplateRules, SubtitleAndMerge) {
  const Strings& s = stringsFor(AppLanguage::en);
  // One category with a padded name, one with only a key and one with neither. They give "Rent",
  // the key's own text "Tea" and the fallback "Other".
  const QHash<QString, db::ExpenseCategory> cats{{"c1", namedCat("c1", "  Rent ", std::nullopt)},
                                                 {"c2", namedCat("c2", std::nullopt, "tea")},
                                                 {"c3", namedCat("c3", std::nullopt, std::nullopt)}};
  // Both parts are trimmed and joined by a middle dot. A note of spaces counts as no note, so "c3"
  // gives "Other" without a trailing dot.
  struct Case {
    std::optional<QString> category;
    std::optional<QString> note;
    const char* subtitle;
  } cases[] = {
      {"c1", " June ", "Rent \u00B7 June"},
      {"c2", std::nullopt, "Tea"},
      {"c3", "  ", "Other"},
      {"gone", "x", "x"},  // a category the business no longer has: no part
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ExpenseTemplate t;
    t.categoryId = c.category;
    t.note = c.note;
    EXPECT_EQ(expenseTemplateSubtitle(s, t, cats), QString::fromUtf8(c.subtitle));
  }
  const auto tpl = [](const char* id, const char* name) {
    ExpenseTemplate t;
    t.id = id;
    t.name = name;
    return t;
  };
  const QList<ExpenseTemplate> list{tpl("a", "A"), tpl("b", "B")};
  // The merge goes by id: a known id replaces the entry where it stands, an unknown one is added
  // at the end.
  EXPECT_EQ(withExpenseTemplate(list, tpl("a", "A2")), (QList<ExpenseTemplate>{tpl("a", "A2"), tpl("b", "B")}));
  EXPECT_EQ(withExpenseTemplate(list, tpl("c", "C")), (QList<ExpenseTemplate>{tpl("a", "A"), tpl("b", "B"), tpl("c", "C")}));
}

class ExpenseTemplateScreensTest : public test::WalletFixture {
 protected:
  // The base goes first, as it provides the database and container used here. The seeded
  // categories are the ones cat() names by key.
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    bank("wb", "Meezan", 100'000'000);
  }
  QString cat(const char* key) { return expCatIdFor("biz", key); }
  UserPrefs& prefs() { return container->read(userPrefsProvider); }
  // Reads by way of the loader, so an entry stored without an id gets one here too.
  QList<ExpenseTemplate> stored() { return loadExpenseTemplates(*db, prefs(), QStringLiteral("biz")); }
  // Returns the list only after its templates have loaded and been drawn, so a test can read the
  // rows at once. The size is that of a phone.
  std::unique_ptr<ExpenseTemplatesScreen> list() {
    auto s = std::make_unique<ExpenseTemplatesScreen>(*container);
    s->resize(390, 844);
    s->show();
    settle();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    s->renderNow();
    return s;
  }
  // Without an id the form makes a new template; with one it opens the stored template of that id.
  std::unique_ptr<ExpenseTemplateFormScreen> form(std::optional<QString> id) {
    auto s = std::make_unique<ExpenseTemplateFormScreen>(*container, id);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
};

TEST_F(ExpenseTemplateScreensTest, NewEditKeepsPlaceAndEmptyAmount) {
  {
    auto f = form(std::nullopt);
    EXPECT_EQ(f->title(), "New prefilled expense");
    EXPECT_EQ(f->form()->name()->icon(), "outlined/bookmark_border");
    // Saving without a name marks the field and stores nothing; the form stays usable and the next
    // save succeeds.
    f->save();
    EXPECT_EQ(f->form()->name()->error(), "Write a name");
    EXPECT_TRUE(stored().isEmpty());
    f->form()->name()->edit()->setText("  Chai ");
    f->save();
    EXPECT_TRUE(f->saved());
  }
  {
    auto f = form(std::nullopt);
    f->form()->name()->edit()->setText("Rent");
    // The field takes whole units and the store keeps paisa: 1250 typed becomes 125000.
    f->form()->amount()->setText("1250");
    f->form()->setCategory(cat("rent"));
    // The leg's amount is 0 because a template keeps only the leg's account, as walletId; its own
    // amount comes from the amount field.
    f->form()->setSplit(PaymentSplit{{PaymentLeg{repo().getWallet("wb"), 0}}});
    f->form()->note()->setPlainText(" shop ");
    f->save();
  }
  auto list0 = stored();
  // The order of saving is the order of the list, so index 0 is Chai and index 1 is Rent in all
  // checks below.
  ASSERT_EQ(list0.size(), 2);
  EXPECT_EQ(list0[0].name, "Chai");
  EXPECT_EQ(list0[0].amountPaisa, 0);  // no amount typed
  EXPECT_FALSE(list0[0].walletId);     // no account chosen
  EXPECT_EQ(list0[1].amountPaisa, 125000);
  EXPECT_EQ(list0[1].walletId, "wb");
  EXPECT_EQ(list0[1].note, "shop");

  // Editing fills the form (the account too), keeps the place, an empty amount stays empty.
  auto e = form(list0[1].id);
  EXPECT_EQ(e->title(), "Edit prefilled expense");
  EXPECT_EQ(e->form()->name()->edit()->text(), "Rent");
  // The stored 125000 comes back with two decimals, not as the text that was typed.
  EXPECT_EQ(e->form()->amount()->text(), "1250.00");
  EXPECT_EQ(e->form()->categoryId(), cat("rent"));
  ASSERT_EQ(e->form()->split().legs.size(), 1);
  EXPECT_EQ(e->form()->split().legs.first().account->id(), "wb");
  e->form()->name()->edit()->setText("Shop rent");
  // Clearing the amount hides the card but keeps the account chosen.
  e->form()->amount()->setText("");
  e->save();
  const auto list1 = stored();
  ASSERT_EQ(list1.size(), 2);
  // The unchanged id is what makes the save replace the second entry; with a new id there would be
  // three.
  EXPECT_EQ(list1[1].id, list0[1].id);
  EXPECT_EQ(list1[1].name, "Shop rent");
  EXPECT_EQ(list1[1].amountPaisa, 0);
  EXPECT_EQ(list1[1].walletId, "wb");
  // A stored 0 means no amount, so the field opens empty and not as 0.00.
  auto chai = form(list0[0].id);
  EXPECT_EQ(chai->form()->amount()->text(), "");
}

TEST_F(ExpenseTemplateScreensTest, StoredWithoutIdOpensFilledAndSavesInPlace) {
  // The first entry has no id and the second has one, so the save below can be checked for both
  // place and an untouched neighbour.
  prefs().set(expenseTemplatesKey("biz"), R"([{"name":"Tea","amount_paisa":500},{"id":"k","name":"Milk"}])");
  auto l = list();
  ASSERT_EQ(l->templates().size(), 2);
  // The list's load gave this id. The form loads on its own and finds the entry only because the
  // id was stored, not made anew for each load.
  const QString id = l->templates()[0].id;
  ASSERT_FALSE(id.isEmpty());
  // Opening it from the list shows its values; saving edits it instead of adding a copy.
  auto f = form(id);
  EXPECT_EQ(f->form()->name()->edit()->text(), "Tea");
  EXPECT_EQ(f->form()->amount()->text(), "5.00");
  // 6 typed is stored as 600 paisa, in place of the 500 it opened with.
  f->form()->amount()->setText("6");
  f->save();
  const auto after = stored();
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].id, id);
  EXPECT_EQ(after[0].amountPaisa, 600);
  EXPECT_EQ(after[1].id, "k");
}

TEST_F(ExpenseTemplateScreensTest, ListSubtitleDeleteAndRights) {
  ExpenseTemplate a;
  a.id = "a";
  a.name = "Rent";
  a.amountPaisa = 2500000;
  a.categoryId = cat("rent");
  a.note = "June";
  ExpenseTemplate b;
  b.id = "b";
  b.name = "Chai";
  saveExpenseTemplates(prefs(), QStringLiteral("biz"), {a, b});
  auto l = list();
  // The subtitle needs the category's name as well as the template, so the test waits for the text
  // and not just for the rows.
  ASSERT_TRUE(test::waitFor([&] { return l->subtitleOf(0) == "Rent \u00B7 June"; }));
  EXPECT_EQ(l->subtitleOf(1), "");
  EXPECT_TRUE(l->listView()->isVisibleTo(l.get()));
  EXPECT_TRUE(l->addButton()->isVisibleTo(l.get()));

  // This only opens the question; the stored list changes after the answer yes. The test answers
  // no first and expects both templates still there.
  l->deleteTemplate(l->templates()[0]);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Delete this prefilled expense?");
  EXPECT_EQ(dialogText("confirmMessage"), "Rent");
  ASSERT_TRUE(answer(false));
  EXPECT_EQ(stored().size(), 2);
  // The first question is closed by now, so the wait below can only be met by a new one.
  l->deleteTemplate(l->templates()[0]);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return l->templates().size() == 1; }));
  EXPECT_EQ(stored().size(), 1);
  EXPECT_EQ(stored()[0].id, "b");

  // Emptied from outside, then reloaded and drawn at once so that the empty message can be read on
  // the next line.
  saveExpenseTemplates(prefs(), QStringLiteral("biz"), {});
  l->reload();
  l->renderNow();
  EXPECT_TRUE(l->message()->text().startsWith("No prefilled expenses yet."));

  // Staff who may view expenses but not manage them: the list gives way to the message, and the
  // add button goes too.
  asStaff({{"view_expenses", "true"}});
  l->renderNow();
  EXPECT_EQ(l->message()->text(), "You don't have access to this");
  EXPECT_FALSE(l->addButton()->isVisibleTo(l.get()));
  // Even when opened directly by id the form must not show its fields without the right.
  auto f = form("b");
  EXPECT_FALSE(f->formShown());
  EXPECT_EQ(f->title(), "New prefilled expense");
}

TEST_F(ExpenseTemplateScreensTest, Looks) {
  ExpenseTemplate a;
  a.id = "a";
  // A long name together with amount, category and note puts the row under strain; the second
  // template has no amount and no note.
  a.name = "Shop rent for the whole month of June";
  a.amountPaisa = 2500000;
  a.categoryId = cat("rent");
  a.note = "Paid to Haji sahib";
  ExpenseTemplate b;
  b.id = "b";
  b.name = "Chai";
  b.categoryId = cat("tea");
  saveExpenseTemplates(prefs(), QStringLiteral("biz"), {a, b});
  auto l = list();
  auto f = form("a");
  eachLook([&](QString suffix, QSize size) {
    // The wide look is taken at 1280 by 800 in place of 1100, and the file's name is changed to
    // match. The suffix is taken by value because it is edited here.
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_1280"));
    const QSize at = size.width() == 1100 ? QSize(1280, 800) : size;
    // The casts give both entries one type, which a braced list in a range-for needs.
    for (Screen* s : {static_cast<Screen*>(l.get()), static_cast<Screen*>(f.get())}) {
      s->resize(at);
      settle();
      s->scheduleRender();
      s->renderNow();
      settle();
      // Widgets replaced by the redraw go now, as the running app's loop would do.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Only checks that a picture was written; how it looks is not compared with anything.
    EXPECT_GT(QFileInfo(test::savePng(l.get(), "expense_templates" + suffix)).size(), 0);
    EXPECT_GT(QFileInfo(test::savePng(f.get(), "expense_template_form" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// Keeps the list's order, so comparing the result checks the order as well as the ids.
QStringList idsOf(const QList<ExpenseTemplate>& list) {
  QStringList out;
  for (const auto& t : list) out << t.id;
  return out;
}
ExpenseTemplate named(const char* id, const char* name) {
  ExpenseTemplate t;
  t.id = QString::fromLatin1(id);
  t.name = QString::fromLatin1(name);
  return t;
}

// The list open while the shop is switched shows the new shop's prefilled expenses, and
// one added there meanwhile shows too; back on the first shop, its own again.
TEST_F(ExpenseTemplateScreensTest, TheListFollowsASwitchOfTheShop) {
  saveExpenseTemplates(prefs(), QStringLiteral("biz"), {named("a", "Rent")});
  saveExpenseTemplates(prefs(), QStringLiteral("biz2"), {named("b", "Chai")});
  auto l = list();
  ASSERT_EQ(idsOf(l->templates()), QStringList{"a"});
  // No reload is called on the list: it has to notice the new business by itself.
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
  ASSERT_TRUE(test::waitFor([&] { return idsOf(l->templates()) == QStringList{"b"}; }));
  // Stored while the list is open on biz2. A list that had read the new business just once would
  // stay at one entry.
  saveExpenseTemplates(prefs(), QStringLiteral("biz2"), {named("b", "Chai"), named("c", "Milk")});
  ASSERT_TRUE(test::waitFor([&] { return l->templates().size() == 2; })) << "the new shop's stored list is watched";
  // The way back must bring biz's own entry, with nothing left over from biz2.
  container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  ASSERT_TRUE(test::waitFor([&] { return idsOf(l->templates()) == QStringList{"a"}; }));
}

// The right to manage expenses taken away while the delete question stands: the answer
// yes deletes nothing and says so.
TEST_F(ExpenseTemplateScreensTest, ADeleteAfterTheRightWentDeletesNothing) {
  saveExpenseTemplates(prefs(), QStringLiteral("biz"), {named("a", "Rent"), named("b", "Chai")});
  auto l = list();
  // The order matters: the question opens while the right is held, the right goes, then the answer
  // comes. A check made only before asking would let the delete through.
  l->deleteTemplate(l->templates()[0]);
  ASSERT_TRUE(test::waitFor([&] { return !dialogText("confirmTitle").isEmpty(); }));
  asStaff({{"view_expenses", "true"}});
  ASSERT_TRUE(answer(true));
  EXPECT_EQ(stored().size(), 2) << "nothing deleted";
  auto* host = SnackBarHost::of(l.get());
  // An ASSERT, since the lines below use the current message and would follow a null pointer if
  // none was shown.
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), "You don't have access to this");
  EXPECT_TRUE(host->current()->isError());
}

// The prefilled and repeating lists: a row opens by a click on it and, with the keys on
// the list, by Enter, keypad Enter and Space on its current row; its action icon only by
// a click on the icon.
TEST(ExpenseCardList, ARowOpensByAClickAndByTheKeys) {
  // Set up before any key is sent, so each way of opening is tried with the app's keyboard rules
  // in force.
  installKeyboardRules();
  for (const test::RowOpening& way : test::kRowOpenings) {
    SCOPED_TRACE(way.name);
    // Window, list and model are built anew for each way, so no focus, current row or recorded tap
    // carries over.
    QWidget window;
    QList<int> taps, actions;
    // Each row gets an action icon, which makes the empty actions list below a real check: opening
    // a row must not set off its icon.
    QListView* list = newExpenseCardList(
        &window, [](int row) { return ExpenseCardLook{{}, {}, QStringLiteral("Rent %1").arg(row), {}, {}, {}, {}, QStringLiteral("round/pause")}; },
        [&taps](int row) { taps << row; }, [&actions](int row) { actions << row; });
    QStringListModel model({QStringLiteral("a"), QStringLiteral("b")});
    list->setModel(&model);
    list->setGeometry(0, 0, 600, 400);
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    // Key presses need an active window, so the test stops here if the window doesn't become
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The second row, because row 0 could also be reported by code that ignores which row was
    // meant.
    const QModelIndex second = model.index(1, 0);
    test::openRow(list, second, way, QPoint(40, 20));
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();  // the tap runs after the release
    // Comparing the whole list also catches a row that opens twice for one click or key press.
    EXPECT_EQ(taps, QList<int>{1});
    EXPECT_TRUE(actions.isEmpty());
  }
}

}  // namespace
}  // namespace qirvane
