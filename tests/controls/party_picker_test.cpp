/*
 * Opens the party picker over a small on-screen window and checks what it lists, how it reacts to
 * clicks and keys, and what its opener gets back. The fixture fills a database file with one shop
 * and five parties, builds a provider container over it, and replaces the permission check and the
 * new-party form with functions the tests control. A picker runs as a coroutine, so each opening
 * goes through keep(), which stores the answer where the test can look at it later. Tests then act
 * on the picker found in the window and call settle() before they check the effect. An answer that
 * is done but empty means the picker closed with no choice, while an answer that is not done means
 * it is still open.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/util/clock.h"
#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/control_seams.h"
#include "features/common/people/party_picker.h"
#include "support/memory_language.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::settle;

// Holds the outcome of a coroutine that may still be running. The flag is separate from the value
// because the pickers answer with an optional: done with an empty value is a dismissal, and not
// done is a picker still waiting.
template <typename T>
struct Got {
  bool done = false;
  T value;
};
// Awaits the task and copies its result into the shared holder. The holder is taken by value, so
// the suspended coroutine keeps its own share and can still write after the function that opened
// the picker has returned.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> t, std::shared_ptr<Got<T>> out) {
  // The value is stored before the flag is set, so a test that sees done can read the value.
  out->value = co_await t;
  out->done = true;
}

// The form's answer without a form: the coroutine finishes with no wait in it. The id is a
// by-value parameter, so a later change to newPartyId does not alter an answer already given.
QCoro::Task<std::optional<QString>> formAnswer(std::optional<QString> id) { co_return id; }

// A party form that stays open until the test answers it: a sheet over the picker that
// closes with the new party's id.
QCoro::Task<std::optional<QString>> openFormStandIn(QWidget* over) {
  auto sheet = showAppSheet(over, [] {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("partyFormStandIn"));
    return w;
  });
  // Suspends here until the sheet leaves its navigation stack. A sheet popped without a value
  // counts as closed without a new party, just like a cancelled one.
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// Shared set-up for the picker tests. Each test gets its own fixture object, so the permissions,
// the recorded kinds and the form's answer start from the values declared below.
class PartyPickerTest : public ::testing::Test {
 protected:
  // The rows go in before the first boot and before any picker opens. The last argument of party()
  // falls from 5 to 1, which makes p1 to p5 the newest-first order, and the balances cover a debt,
  // a settled zero and a credit (-2500).
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/picker.sqlite"), QStringLiteral("picker"));
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b1', 'u', 'Shop', 'PKR', 0, 0)"));
    party(QStringLiteral("p1"), QStringLiteral("Zahid Khan"), QStringLiteral("customer"), 150000, 5);
    party(QStringLiteral("p2"), QStringLiteral("Amna Bibi"), QStringLiteral("customer"), 0, 4);
    party(QStringLiteral("p3"), QStringLiteral("Bilal Guarantor"), QStringLiteral("guarantor"), -2500, 3);
    party(QStringLiteral("p4"), QStringLiteral("Chaudhry Supplies"), QStringLiteral("supplier"), 90000, 2);
    party(QStringLiteral("p5"), QStringLiteral("Danish Ali"), QStringLiteral("customer"), 3000, 1);
    boot();
    window.resize(390, 800);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
  }
  // A new boot over the same database (the one before, if any, closes).
  void boot() {
    // Closes the old container before the new one is built. Assigning alone would construct the
    // new one first, and two boots would be alive over the same database for a moment.
    container.reset();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
    auto& access = container->read(controlAccessSeamProvider);
    // Looks in perms at the time of each call, so a test can remove a right after the boot and the
    // next picker opened sees it gone.
    access.hasPerm = [this](const QString& p) { return perms.contains(p); };
    // Stands in for the new-party form. It records the kind asked for, then either opens a sheet
    // that waits for the test or answers at once with newPartyId; formWaits is read when the form
    // is opened, not at boot.
    container->read(partyCreateSeamProvider).openForm = [this](QWidget* over, QString kind) {
      createdKinds << kind;
      return formWaits ? openFormStandIn(over) : formAnswer(newPartyId);
    };
  }
  // Adds a party to shop b1. The balance is in paisa and may be negative for a party in credit;
  // the updated value is what the newest-first order goes by.
  void party(const QString& id, const QString& name, const QString& kind, qint64 balance, qint64 updated) {
    db->connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, balance_paisa, created_at, updated_at) "
                                        "VALUES (?, 'b1', ?, ?, ?, 0, ?)"),
                         id, kind, name, balance, updated);
  }
  // Looks the picker up afresh in the window and gives null when none is there, so tests use it
  // both to reach the picker and to check whether it is still open.
  RichPartyPicker* picker() { return window.findChild<RichPartyPicker*>(QStringLiteral("richPartyPicker")); }
  // Opens a single-choice picker and returns while it is still on screen. The holder is filled
  // later, when the test chooses a party or dismisses the picker.
  std::shared_ptr<Got<std::optional<db::Party>>> openSingle(const QString& kind, QSet<QString> exclude = {}) {
    auto got = std::make_shared<Got<std::optional<db::Party>>>();
    auto r = keep(showPartyPicker(anchor, *container, QStringLiteral("b1"), kind, exclude), got);
    settle();
    return got;
  }
  // Closes the picker by popping its navigation stack with no value, which the opener receives as
  // an empty answer. The picker has to be on top, since the pop takes whatever is there.
  void dismiss() {
    if (NavStack* nav = NavStack::of(picker())) nav->pop();
    settle();
  }
  // Members are destroyed in reverse order, so the order here matters: the window and any picker
  // still in it go before the container they read from, the container goes before this handle to
  // the database, and the virtual time goes last.
  ScopedVirtualTime time;
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QWidget window;
  QLabel* anchor = nullptr;
  QSet<QString> perms{QStringLiteral("add_customer"), QStringLiteral("view_balances")};
  QStringList createdKinds;
  std::optional<QString> newPartyId;
  bool formWaits = false;
};

TEST_F(PartyPickerTest, ListsSortsSearchesAndChoosesOneParty) {
  test::ThemeScope theme(false);
  // The exclusion is given an id that would otherwise be listed, as p5 is a customer like p1 and
  // p2. The supplier p4 is missing from the expected list because of its kind.
  auto got = openSingle(QStringLiteral("customer"), {QStringLiteral("p5")});
  ASSERT_TRUE(picker());
  EXPECT_EQ(picker()->title(), QStringLiteral("Select customer"));
  // Customers and guarantors, newest first; the excluded party is dropped.
  EXPECT_EQ(picker()->shownIds(), (QStringList{"p1", "p2", "p3"}));
  EXPECT_TRUE(picker()->showsCreateRow());
  // The create row is a row like the parties', its "+" where their avatars stand.
  auto* create = picker()->findChild<QPushButton*>(QStringLiteral("partyPickerCreate"));
  EXPECT_EQ(create->text(), QStringLiteral("Create new"));
  EXPECT_EQ(create->iconSize(), QSize(44, 44));
  EXPECT_FALSE(create->icon().isNull());
  test::savePng(&window, QStringLiteral("party_picker_390_light"));
  // By name the rows are Amna (p2), Bilal (p3) and Zahid (p1), which differs from the newest-first
  // order, so the check fails if the key is ignored.
  picker()->setSortKey(QStringLiteral("az"));
  settle();
  EXPECT_EQ(picker()->shownIds(), (QStringList{"p2", "p3", "p1"}));
  // Spaces only search like an empty search.
  picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"))->setText(QStringLiteral("   "));
  settle();
  EXPECT_EQ(picker()->shownIds(), (QStringList{"p2", "p3", "p1"}));
  // Only p2 has a balance of exactly zero. p3 stands at -2500 and must stay, so a test for "owes
  // nothing" in place of "is zero" would fail here.
  picker()->setHideSettled(true);
  settle();
  EXPECT_EQ(picker()->shownIds(), (QStringList{"p3", "p1"})) << "settled parties go, parties in credit stay";
  picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"))->setText(QStringLiteral("nobody"));
  settle();
  EXPECT_TRUE(picker()->showsEmptyText());
  {
    // A search typed in Urdu script is right-aligned, and a Latin one goes back to the start.
    QLineEdit* search = picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"));
    // There is no settle() between setting the text and reading the alignment: the direction has
    // to follow the text within the same call.
    search->setText(QStringLiteral("\u0632\u0627\u06C1\u062F"));
    EXPECT_TRUE(search->alignment() & Qt::AlignRight);
    search->setText(QStringLiteral("Zahid"));
    EXPECT_FALSE(search->alignment() & Qt::AlignRight);
  }
  picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"))->clear();
  settle();
  picker()->choose(QStringLiteral("p1"));
  settle();
  ASSERT_TRUE(got->done);
  ASSERT_TRUE(got->value);
  EXPECT_EQ(got->value->name(), QStringLiteral("Zahid Khan"));
}

// The keys pick a party from the search field as from the list: the arrows move the
// current row, Enter picks it.
TEST_F(PartyPickerTest, TheKeysPickFromTheSearchField) {
  // With no key before it, Enter picks row 0. The first Down lands on row 0 too, so two Downs end
  // on row 1, and three Downs and an Up go 0, 1, 2 and back to 1. Both Return and the keypad's
  // Enter are used.
  const struct {
    const char* name;
    QList<Qt::Key> keys;
    int row;  // of the rows shown
  } cases[] = {{"enter", {Qt::Key_Return}, 0},
               {"down, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, 1},
               {"down, down, down, up, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = openSingle(QStringLiteral("customer"));
    ASSERT_TRUE(picker());
    // Copied before the keys are sent, because the picker closes on the choice and can no longer
    // be asked. The size check keeps the row lookup below within range.
    const QStringList shown = picker()->shownIds();
    ASSERT_GE(shown.size(), 3);
    auto* search = picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"));
    ASSERT_TRUE(search);
    for (const Qt::Key key : c.keys) {
      // The keys go to the search field, not the list, since the field has to pass them on.
      QTest::keyClick(search, key);
      settle();
    }
    ASSERT_TRUE(got->done) << "the keys picked nothing";
    ASSERT_TRUE(got->value);
    EXPECT_EQ(got->value->id(), shown[c.row]);
    settle();
    // Destroys objects waiting on deleteLater(), so that picker() in the next round cannot find
    // the one just closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The order sheet: a row per order with its icon, a check on the current one; a row
// chosen becomes the order.
TEST_F(PartyPickerTest, TheOrderSheetShowsIconsAndMarksTheCurrentOrder) {
  auto got = openSingle(QStringLiteral("customer"));
  ASSERT_TRUE(picker());
  // Read from the picker, so the test does not depend on which order is the default.
  const QString current = picker()->sortKey();
  picker()->pickSort();
  settle();
  QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("partySortSheet"));
  ASSERT_TRUE(sheet);
  const std::pair<const char*, const char*> orders[] = {{"recent", "outlined/schedule"},
                                                       {"overdue", "outlined/warning_amber"},
                                                       {"az", "outlined/sort_by_alpha"},
                                                       {"khatas", "outlined/book"}};
  for (const auto& [k, icon] : orders) {
    const QString key = QString::fromLatin1(k);
    SCOPED_TRACE(key.toStdString());
    auto* row = sheet->findChild<QPushButton*>("sort_" + key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("iconName").toString(), QString::fromLatin1(icon));
    EXPECT_FALSE(row->icon().isNull());
    // The mark on the current order is a child label of its own; the row's text must not carry a
    // check mark in front.
    EXPECT_FALSE(row->text().startsWith(QChar(0x2713)));
    // Holds both ways: the current order's row has the mark and the other rows do not.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("sortCurrent")) != nullptr, key == current);
  }
  test::savePng(&window, QStringLiteral("party_picker_sort_390"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("sort_az")), Qt::LeftButton);
  settle();
  EXPECT_EQ(picker()->sortKey(), QStringLiteral("az"));
  dismiss();
}

// The row's eye icon and a right click open the customer's quick view over the picker,
// which stays open with nothing chosen; a click elsewhere on the row chooses it.
TEST_F(PartyPickerTest, TheEyeAndARightClickPeekWithoutChoosing) {
  auto got = openSingle(QStringLiteral("customer"));
  ASSERT_TRUE(picker());
  auto* list = picker()->findChild<QListView*>();
  ASSERT_TRUE(list);
  // Rows are found by their rectangles in the list, because they are drawn by the view and are not
  // widgets that could be looked up by name.
  const QRect first = list->visualRect(list->model()->index(0, 0));
  const QRect second = list->visualRect(list->model()->index(1, 0));
  const auto quickViews = [&] { return window.findChildren<QWidget*>(QStringLiteral("customerQuickView")).size(); };
  struct Case {
    const char* what;
    QPoint at;
    // The eye is hit 29 pixels in from the row's right edge (6 + 8 + 15), halfway down. A change
    // to the row's padding or icon size has to be followed here, or the click chooses the party
    // instead.
    Qt::MouseButton button;
  } cases[] = {{"the eye", QPoint(first.right() - 6 - 8 - 15, first.center().y()), Qt::LeftButton},
               {"a right click", second.center(), Qt::RightButton}};
  qsizetype shown = quickViews();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTest::mouseClick(list->viewport(), c.button, {}, c.at);
    settle();
    // Quick views are not closed between the cases, so the count has to grow by one each time: one
    // after the eye, two after the right click. QTest hands the click straight to the list, even
    // with a view over it.
    EXPECT_EQ(quickViews(), ++shown);
    EXPECT_FALSE(got->done);
    EXPECT_TRUE(picker());
  }
  for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("customerQuickView")))
    if (NavStack* nav = NavStack::of(w)) nav->pop();
  settle();
  // The pops above must have taken just the quick views and left the picker under them.
  ASSERT_TRUE(picker());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
  settle();
  ASSERT_TRUE(got->done);
  ASSERT_TRUE(got->value);
  EXPECT_EQ(got->value->id(), QStringLiteral("p1"));
}

// "Create new" in a supplier picker makes a supplier; the new party is the choice.
TEST_F(PartyPickerTest, CreateNewMakesThePickersKindAndReturnsIt) {
  struct Case {
    const char* picker;
    const char* made;
  };
  for (const Case& c : {Case{"customer", "customer"}, Case{"guarantor", "guarantor"}, Case{"supplier", "supplier"}}) {
    EXPECT_EQ(partyKindToCreate(QString::fromLatin1(c.picker)), QString::fromLatin1(c.made));
  }
  auto got = openSingle(QStringLiteral("supplier"));
  ASSERT_TRUE(picker());
  EXPECT_EQ(picker()->shownIds(), QStringList{"p4"});
  party(QStringLiteral("p9"), QStringLiteral("New Supplier"), QStringLiteral("supplier"), 0, 9);
  newPartyId = QStringLiteral("p9");
  test::click(picker()->findChild<QPushButton*>(QStringLiteral("partyPickerCreate")));
  settle();
  EXPECT_EQ(createdKinds, QStringList{"supplier"});
  ASSERT_TRUE(got->done);
  ASSERT_TRUE(got->value);
  EXPECT_EQ(got->value->id(), QStringLiteral("p9"));

  // A form closed without an id leaves the picker open.
  auto again = openSingle(QStringLiteral("guarantor"));
  EXPECT_EQ(picker()->title(), QStringLiteral("Select guarantors"));
  // With no id set, the form answers empty at once, as if the user had closed it without saving.
  newPartyId.reset();
  test::click(picker()->findChild<QPushButton*>(QStringLiteral("partyPickerCreate")));
  settle();
  EXPECT_TRUE(picker());
  EXPECT_FALSE(again->done);
  EXPECT_EQ(createdKinds.last(), QStringLiteral("guarantor"));
  dismiss();
  EXPECT_TRUE(again->done);
  EXPECT_FALSE(again->value);
}

TEST_F(PartyPickerTest, WithoutAddCustomerThereIsNoCreateRow) {
  // Taken away before the picker opens, so this covers the first build of the picker; a right that
  // changes later is covered by the next test.
  perms.remove(QStringLiteral("add_customer"));
  auto got = openSingle(QStringLiteral("customer"));
  ASSERT_TRUE(picker());
  EXPECT_FALSE(picker()->showsCreateRow());
  dismiss();
}

// Rights given or taken while the picker is open show at once: the create row goes
// and comes with "add_customer", the amounts with "view_balances".
TEST_F(PartyPickerTest, RightsChangedWhileOpenShowAtOnce) {
  QSet<QString> granted{QStringLiteral("add_customer"), QStringLiteral("view_balances")};
  // Replaces the container from boot() with one whose permission provider reads the local set, and
  // binds the access seam to it. The fixed lambda from boot() could not tell an open picker that a
  // right had changed.
  container = std::make_unique<ProviderContainer>(std::vector<Override>{
      dbProvider.overrideWithValue(db),
      hasPermProvider.overrideWith([&granted](Ref&, const QString& key) { return std::make_shared<bool>(granted.contains(key)); })});
  bindControlAccessSeam(*container);
  auto got = openSingle(QStringLiteral("customer"));
  ASSERT_TRUE(picker());
  auto* list = picker()->findChild<QListView*>(QStringLiteral("partyPickerList"));
  auto* create = picker()->findChild<QPushButton*>(QStringLiteral("partyPickerCreate"));
  // The amounts are painted by the list, so they have no label to read; a picture of the list is
  // compared instead.
  const QImage withAmounts = list->viewport()->grab().toImage();
  EXPECT_TRUE(create->isVisibleTo(picker()));
  const auto change = [&](const QString& key, bool on) {
    if (on) granted.insert(key);
    else granted.remove(key);
    // Editing the set tells nobody. Invalidating the provider for that one key makes it compute
    // again and notify the picker that watches it.
    container->invalidate(hasPermProvider(key));
    settle();
  };
  change(QStringLiteral("add_customer"), false);
  EXPECT_FALSE(create->isVisibleTo(picker()));
  change(QStringLiteral("view_balances"), false);
  EXPECT_NE(list->viewport()->grab().toImage(), withAmounts) << "the amounts go";
  change(QStringLiteral("view_balances"), true);
  // Both rights are restored before the pictures are compared, as the first one was taken with
  // both granted.
  change(QStringLiteral("add_customer"), true);
  EXPECT_TRUE(create->isVisibleTo(picker()));
  EXPECT_EQ(list->viewport()->grab().toImage(), withAmounts) << "and come back";
  // p1, p2, p3 and p5: hiding the amounts must not drop rows, and nothing is excluded here.
  EXPECT_EQ(picker()->shownIds().size(), 4) << "the rows stay";
  dismiss();
}

// The shop's currency changed on another device while the picker is open: the amounts follow.
TEST_F(PartyPickerTest, ACurrencyChangedWhileOpenShowsOnTheAmounts) {
  auto got = openSingle(QStringLiteral("customer"));
  ASSERT_TRUE(picker());
  auto* list = picker()->findChild<QListView*>(QStringLiteral("partyPickerList"));
  EXPECT_EQ(picker()->currency(), u"PKR");
  const QImage inRupees = list->viewport()->grab().toImage();
  db->transaction([&] { db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'INR' WHERE id = 'b1'")); });
  // The new currency reaches the picker by way of the database, so the test waits for it to
  // arrive. The picture is compared as well, since the picker could know the new currency and
  // still show the old amounts.
  EXPECT_TRUE(test::waitFor([&] { return picker()->currency() == u"INR"; }));
  settle();
  EXPECT_NE(list->viewport()->grab().toImage(), inRupees);
  dismiss();
}

// A language changed while the picker is open shows in its title, search hint, chips,
// create row, empty text and save button.
TEST_F(PartyPickerTest, ALanguageChangedWhileOpenShowsInItsTexts) {
  // Points the global current language at this container's notifier and clears it when the test
  // ends. The container outlives this local, so the global never points at a destroyed notifier.
  struct LanguageScope {
    explicit LanguageScope(LanguageNotifier& n) { setCurrentLanguage(&n); }
    ~LanguageScope() { setCurrentLanguage(nullptr); }
  } language(container->read(languageProvider));
  auto got = std::make_shared<Got<std::optional<QStringList>>>();
  auto r = keep(showRichPartyPickerMulti(anchor, *container, QStringLiteral("b1"), {}), got);
  settle();
  ASSERT_TRUE(picker());
  // Reads a widget's text by object name, and for the search field its hint. Hidden widgets are
  // found too, which the table below needs: a multiple choice shows no create row, and the empty
  // text has no place while parties are listed.
  const auto text = [this](const char* name) -> QString {
    QWidget* w = picker()->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->placeholderText();
    return QStringLiteral("<none>");
  };
  EXPECT_EQ(text("partyPickerTitle"), QStringLiteral("Select customer"));
  container->read(languageProvider).setValue(AppLanguage::ur);
  settle();
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"partyPickerTitle", "Customer chunein"},
      {"partyPickerSearch", "Naam ya phone\u2026"},
      {"partyPickerSort", "Haal hi mein active"},
      {"partyPickerHideSettled", "Settled (Rs 0) chhupayein"},
      {"partyPickerCreate", "Naya banayein"},
      {"partyPickerEmpty", "Abhi koi customer nahi"},
      {"partyPickerSave", "Save karein (0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.name), QString::fromUtf8(c.want)) << c.name;
  container->read(languageProvider).setValue(AppLanguage::en);
  dismiss();
}

// The world moves while a picker is open: the page that opened it closes, the boot closes
// (a sign-out) or another shop is made active. Whatever the picker is answered with then
// (a row, "Save", the new party's form), the opener gets nothing: no read of a closed
// boot, no party of the shop left behind.
TEST_F(PartyPickerTest, AnAnswerAfterThePageTheBootOrTheShopWentGivesNothing) {
  // The nine cases pair each way the world can move with each way of answering. All of them must
  // end the same: the task finishes and its value is empty.
  enum class Move { closePage, closeBoot, switchShop };
  enum class Answer { row, save, newParty };
  struct Case {
    const char* name;
    Move move;
    Answer answer;
  };
  const Case cases[] = {
      {"page closed, a row chosen", Move::closePage, Answer::row},
      {"page closed, several saved", Move::closePage, Answer::save},
      {"page closed, the new party's form answers", Move::closePage, Answer::newParty},
      {"boot closed, a row chosen", Move::closeBoot, Answer::row},
      {"boot closed, several saved", Move::closeBoot, Answer::save},
      {"boot closed, the new party's form answers", Move::closeBoot, Answer::newParty},
      {"shop switched, a row chosen", Move::switchShop, Answer::row},
      {"shop switched, several saved", Move::switchShop, Answer::save},
      {"shop switched, the new party's form answers", Move::switchShop, Answer::newParty},
  };
  formWaits = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new boot, since the one before may have closed its container or
    // switched its shop.
    boot();
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    auto* page = new QLabel(QStringLiteral("page"), &window);
    page->show();
    auto single = std::make_shared<Got<std::optional<db::Party>>>();
    auto several = std::make_shared<Got<std::optional<QStringList>>>();
    // p2 is picked from the start, so "Save" has something to return. That way an empty answer can
    // only mean that the picker's result was withheld.
    auto r = c.answer == Answer::save
                 ? keep(showRichPartyPickerMulti(page, *container, QStringLiteral("b1"), {QStringLiteral("p2")}), several)
                 : keep(showRichPartyPickerSingle(page, *container, QStringLiteral("b1"), QStringLiteral("customer")), single);
    settle();
    ASSERT_TRUE(picker());
    if (c.answer == Answer::newParty) {
      test::click(picker()->findChild<QPushButton*>(QStringLiteral("partyPickerCreate")));
      settle();
      ASSERT_TRUE(window.findChild<QWidget*>(QStringLiteral("partyFormStandIn")));
    }
    switch (c.move) {
      case Move::closePage: delete page; break;
      case Move::closeBoot: container.reset(); break;
      // No shop b2 is in the database; the active id differing from the picker's shop is what
      // counts.
      case Move::switchShop: container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b2")); break;
    }
    settle();
    // Answered as the user would, with whatever is still on the screen.
    if (c.answer == Answer::newParty) {
      if (QWidget* form = window.findChild<QWidget*>(QStringLiteral("partyFormStandIn")))
        if (NavStack* nav = NavStack::of(form)) nav->pop(QVariant(QStringLiteral("p1")));
      // p1 exists in the database, so a lookup by the form's id would succeed; the opener must
      // still get nothing.
      settle();
    } else if (picker()) {
      if (c.answer == Answer::save) picker()->save();
      else picker()->choose(QStringLiteral("p1"));
      settle();
    }
    // Whether the picker closes by itself depends on the case. One that is still open is dismissed
    // here, so that the next round does not find it.
    if (picker()) dismiss();
    const bool done = c.answer == Answer::save ? several->done : single->done;
    const bool answered = c.answer == Answer::save ? bool(several->value) : bool(single->value);
    EXPECT_TRUE(done);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(picker());
    // In the closePage cases the page is already deleted, and deleting it again would be a double
    // free.
    if (c.move != Move::closePage) delete page;
  }
}

TEST_F(PartyPickerTest, MultipleChoiceTogglesSavesAndDismisses) {
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    window.resize(dark ? 1200 : 390, 800);
    settle();
    auto got = std::make_shared<Got<std::optional<QStringList>>>();
    auto r = keep(showRichPartyPickerMulti(anchor, *container, QStringLiteral("b1"), {QStringLiteral("p2")}), got);
    settle();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->title(), QStringLiteral("Select customer"));
    EXPECT_FALSE(picker()->showsCreateRow());
    // Choosing toggles: p1 is added and p2, picked from the start, is taken out. One party is
    // left, which gives "Save (1)".
    picker()->choose(QStringLiteral("p1"));
    picker()->choose(QStringLiteral("p2"));
    settle();
    EXPECT_EQ(picker()->picked(), QStringList{"p1"});
    EXPECT_EQ(picker()->findChild<QPushButton*>(QStringLiteral("partyPickerSave"))->text(), QStringLiteral("Save (1)"));
    test::savePng(&window, dark ? QStringLiteral("party_picker_multi_1200_dark") : QStringLiteral("party_picker_multi_390_light"));
    if (!dark) {
      picker()->save();
      settle();
      ASSERT_TRUE(got->done);
      EXPECT_EQ(got->value, QStringList{"p1"});
    } else {
      // A second choice of p1 takes it out again, so nothing is picked when the save comes. The
      // answer must then be a present but empty list, unlike the dismissal at the end of this
      // test, which gives no list.
      picker()->choose(QStringLiteral("p1"));
      picker()->save();
      settle();
      ASSERT_TRUE(got->done);
      ASSERT_TRUE(got->value) << "saving nothing is an empty set, not a dismissal";
      EXPECT_TRUE(got->value->isEmpty());
    }
  }
  auto dismissed = std::make_shared<Got<std::optional<QStringList>>>();
  auto r = keep(showRichPartyPickerMulti(anchor, *container, QStringLiteral("b1"), {}), dismissed);
  settle();
  dismiss();
  ASSERT_TRUE(dismissed->done);
  EXPECT_FALSE(dismissed->value);
}

TEST_F(PartyPickerTest, ShowsTheCurrentLanguage) {
  for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    // Sets the language for one round only. The expected texts come from the same string table, so
    // this checks which entry is used and not its wording.
    test::MemoryLanguage language(lang);
    auto got = openSingle(QStringLiteral("customer"));
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->title(), currentStrings()[Txt::selectCustomer]);
    EXPECT_EQ(picker()->findChild<QLineEdit*>(QStringLiteral("partyPickerSearch"))->placeholderText(),
              currentStrings()[Txt::searchNamePhoneBill]);
    test::savePng(&window, QStringLiteral("party_picker_390_") + QString::number(int(lang)));
    dismiss();
  }
}

}  // namespace
}  // namespace qirvane
