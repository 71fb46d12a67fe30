// The accounts screen: access, the total card rule, cards and the add-drawer tile,
// the stored filter and its figures, search over accounts and entries, and the
// pieces it shares (source labels, icons, the filter page's rules).
#include "wallet_fixture.h"

#include <algorithm>

#include <QFileInfo>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>

#include "core/prefs/user_prefs.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_filter_page.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/wallets/wallet_transfer_screen.h"
#include "features/wallets/wallets_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::WalletFixture;

// Tests the accounts list and the money pages around it at two levels. The plain tests call the
// shared rule functions with wallets made by row(), which uses the id as the name too and needs no
// database. The fixture tests write accounts through the repo, draw a screen and search its
// content for cards, tiles and result rows. After a change of data, viewer, filter or search text
// they run show() before reading the widgets again. Amounts are in paisa, and a default
// WalletViewer is the owner.
db::Wallet row(const QString& id, const QString& kind = "bank", qint64 balance = 0) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", kind, id, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0,
                    std::nullopt, balance, false, 0, false);
}

TEST(WalletsPiecesTest, TotalCardRule) {
  // The drawer's id is derived from the business id. In drawerOnly the first flag opens this
  // account while the bank stays hidden.
  const auto drawer = row(drawerWalletIdFor("biz"), "cash");
  const auto bank = row("bank");
  const WalletGroupPerms all;
  const WalletGroupPerms none{false, false, false};
  const WalletGroupPerms drawerOnly{true, false, false};
  struct Case {
    const char* what;
    QList<db::Wallet> wallets;
    WalletGroupPerms perms;
    bool total, shown;
  };
  // The total may show only where it gives no hidden balance away. With a single hidden account
  // the total is that balance; with a visible drawer of 100 and a total of 300, the bank's 200
  // follows by subtraction. With both hidden the sum tells neither one apart. Without the right to
  // the total the card stays away even when every balance is visible.
  const std::vector<Case> cases{
      {"empty list", {}, none, true, true},
      {"every balance", {drawer, bank}, all, true, true},
      {"two hidden", {drawer, bank}, none, true, true},
      {"one hidden", {bank}, none, true, false},
      {"some hidden", {drawer, bank}, drawerOnly, true, false},
      {"no total right", {drawer, bank}, all, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(walletTotalCardShown(c.wallets, "biz", c.perms, c.total), c.shown) << c.what;
  // A negative balance lowers the total: 500 - 200 = 300.
  EXPECT_EQ(walletTotalBalance({row("a", "bank", 500), row("b", "bank", -200)}), 300);
}

TEST(WalletsPiecesTest, LabelsIconsAndMatching) {
  const Strings& s = stringsFor(AppLanguage::en);
  EXPECT_EQ(walletSourceLabel(s, "manual"), "By hand");
  EXPECT_EQ(walletSourceLabel(s, "transfer"), "Transfer");
  EXPECT_EQ(walletSourceLabel(s, "loan"), "Loan");
  // A source without a label of its own is shown as the stored word, so the line doesn't end up
  // with an empty name.
  EXPECT_EQ(walletSourceLabel(s, "mystery"), "mystery");
  // This row and the next are both of the kind cash and differ in their id, so the drawer has to
  // be recognised before the kind is looked at.
  EXPECT_EQ(walletIconName(row(drawerWalletIdFor("biz"), "cash")), "point_of_sale");  // not the banknotes
  EXPECT_EQ(walletIconName(row("c", "cash")), "payments");
  EXPECT_EQ(walletIconName(row("m", "mobile_wallet")), "smartphone");
  EXPECT_EQ(walletIconName(row("o", "other")), "wallet");
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // A wallet with two custom fields, a photo and a text. The search takes in the provider, the
  // last digits, the labels and a text field's value; "cheque" finds "Cheque", so case doesn't
  // count.
  const db::Wallet w("x", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "bank", "Shop",
                     QString("meezan"), QString("4321"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt,
                     R"([{"label":"Cheque","value":"k/photo1","type":"photo"},{"label":"Card","value":"9988","type":"text"}])",
                     0, std::nullopt, 0, false, 0, false);
  EXPECT_TRUE(walletMatchesQuery(s, w, "meezan"));
  EXPECT_TRUE(walletMatchesQuery(s, w, "4321"));
  EXPECT_TRUE(walletMatchesQuery(s, w, "cheque"));      // a photo field's label
  EXPECT_FALSE(walletMatchesQuery(s, w, "k/photo1"));   // never its stored value
  EXPECT_TRUE(walletMatchesQuery(s, w, "9988"));
}

TEST(WalletsPiecesTest, ReorderRule) {
  // The second position is a gap in the list as it stands before the move. Taking a from 0 to 3
  // puts it in front of d, giving bcad; taking d from 3 to 1 puts it in front of b, giving adbc.
  const QList<db::Wallet> list{row("a"), row("b"), row("c"), row("d")};
  const auto ids = [](const QList<db::Wallet>& l) {
    QStringList out;
    for (const auto& w : l) out << w.id();
    return out.join("");
  };
  EXPECT_EQ(ids(walletReorder(list, 0, 3)), "bcad");  // moving down lands before the drop position
  EXPECT_EQ(ids(walletReorder(list, 3, 1)), "adbc");
  EXPECT_EQ(ids(walletReorder(list, 1, 9)), "abcd");  // out of range: unchanged
}

TEST(WalletsPiecesTest, FilterPageRules) {
  // The limits are typed the wrong way round, 500 as the least and 100 as the most. They come back
  // swapped and in paisa: 10000 to 50000.
  const WalletTxFilter f = walletApplyAmounts({}, "500", "100");
  EXPECT_EQ(f.minPaisa, 10000);
  EXPECT_EQ(f.maxPaisa, 50000);
  // Zero and a lone point both mean no limit. The filter passed in already holds two limits, so
  // this also shows that they are cleared and not kept.
  const WalletTxFilter zero = walletApplyAmounts(f, "0", ".");
  EXPECT_FALSE(zero.minPaisa);
  EXPECT_FALSE(zero.maxPaisa);
  // An id missing from the member list gives a dash, a listed one its name, and the viewer's own
  // id gives "Me" even when the list is empty.
  WalletTxFilter by;
  by.createdBy = "gone";
  EXPECT_EQ(walletAddedByBadge(by, {{"m1", QString("Asad")}}, std::nullopt), QString::fromUtf8("\u2014"));
  by.createdBy = "m1";
  EXPECT_EQ(walletAddedByBadge(by, {{"m1", QString("Asad")}}, std::nullopt), "Asad");
  by.createdBy = "u1";
  EXPECT_EQ(walletAddedByBadge(by, {}, QString("u1")), "Me");
  WalletTxFilter dates;
  dates.from = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
  // With only a start set, the summary reads as an open range and names no end.
  EXPECT_EQ(walletDateSummary(dates), "From 5 Mar");
}

class WalletsScreenTest : public WalletFixture {
 protected:
  // Searches the content at any depth and also returns hidden cards; a caller that needs one on
  // show has to test isVisible() itself.
  QList<WalletCard*> cards(WalletsScreen& s) { return s.content()->findChildren<WalletCard*>(); }
  int liveCards(WalletsScreen& s) {
    int n = 0;
    for (auto* c : cards(s)) n += c->parent() ? 1 : 0;
    return n;
  }
  // Waits on both sides of the drawing: the first settle() lets pending changes arrive, the second
  // lets the layout finish before a test reads widgets. It doesn't put the screen on display, so
  // tests that need real geometry or isVisible() call screen.show() as well.
  void show(WalletsScreen& s) {
    settle();
    s.renderNow();
    settle();
  }
};

// The shop's currency changed on its row while the accounts, one account and the money
// forms are open shows on every amount at once, without reopening them.
TEST_F(WalletsScreenTest, AmountsFollowTheShopsCurrencyWhileOpen) {
  // PKR on the shop's row is what appears as "Rs" in the first wait below.
  db->connection().run(
      "INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 'PKR', 0, 0)");
  bank("a", "Alpha", 10000);
  bank("b", "Beta", 5000);
  WalletsScreen list(*container);
  WalletDetailScreen detail(*container, "a");
  WalletMoveScreen move(*container, "a", "in", std::nullopt, std::nullopt);
  WalletTransferScreen transfer(*container, QString("a"), std::nullopt, std::nullopt);
  // The amount field draws its currency in a label, so the texts of all its labels are collected
  // and searched for the code.
  const auto prefix = [](WalletAmountField* f) {
    QStringList shown;
    for (auto* l : f->findChildren<QLabel*>()) shown << l->text();
    return shown;
  };
  for (Screen* s : std::initializer_list<Screen*>{&list, &detail, &move, &transfer}) {
    s->resize(390, 844);
    s->show();
  }
  // What each page shows its amounts in, "" until it has drawn them.
  const auto shown = [&] {
    // Builds one string for each of the four pages. A page that hasn't drawn yet gives no text
    // with the code in it, so shows() stays false until all four are ready.
    QStringList out;
    const auto cards = list.content()->findChildren<WalletCard*>();
    QStringList balances;
    for (auto* c : cards) balances << c->balanceText();
    out << balances.join("|") << detail.header()->balanceText() << prefix(move.amountField()).join("|")
        << prefix(transfer.amountField()).join("|");
    return out;
  };
  const auto shows = [&](const QString& code) {
    const QStringList now = shown();
    return std::all_of(now.begin(), now.end(), [&](const QString& t) { return t.contains(code); });
  };
  // Waiting for "Rs" first fixes the starting state. Without it a page could draw for the first
  // time after the change, and "USD" would say nothing about following it.
  ASSERT_TRUE(test::waitFor([&] { return shows("Rs"); })) << shown().join(" / ").toStdString();
  // This is plain SQL, so announce() has to name the changed table to those listening. No
  // renderNow() follows: the open pages must draw again by themselves.
  db->connection().run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] { return shows("USD"); })) << shown().join(" / ").toStdString();
}

TEST_F(WalletsScreenTest, EmptyCardsDrawerTileAndButtons) {
  asStaff({{"view_wallets", "true"}, {"view_wallet_drawer", "true"}, {"view_wallet_cash", "true"},
           {"view_wallet_other_accounts", "true"}});
  {
    WalletsScreen screen(*container);
    show(screen);
    // isVisibleTo() tells whether a widget would be visible if the screen were, which is what's
    // needed here, as this screen is never put on display; isVisible() would be false throughout.
    EXPECT_TRUE(screen.message()->isVisibleTo(&screen));
    EXPECT_EQ(screen.message()->text(), "No accounts yet");
    EXPECT_FALSE(screen.addButton()->isVisibleTo(&screen));
  }
  // Back to the owner. The inner block has already ended the staff member's screen, so no screen
  // is open while the viewer changes.
  container->read(walletViewerProvider).set(WalletViewer{});
  bank("a", "Alpha", 10000);
  WalletsScreen screen(*container);
  show(screen);
  EXPECT_EQ(screen.content()->findChildren<WalletCard*>().size(), 1);
  EXPECT_FALSE(screen.transferButton()->isVisibleTo(&screen));  // one account: nothing to move between
  // The second account arrives while the screen exists, and the same object has to pick it up on
  // the next drawing. The tile that offers a drawer counts apart from the cards and stays as long
  // as the shop has none.
  bank("b", "Beta");
  show(screen);
  EXPECT_EQ(screen.content()->findChildren<WalletCard*>().size(), 2);
  EXPECT_EQ(screen.content()->findChildren<WalletAddDrawerTile*>().size(), 1);
  EXPECT_TRUE(screen.transferButton()->isVisibleTo(&screen));
  // The buttons read the text table's words and carry the swap and plus icons.
  for (const auto& [lang, transfer] : {std::pair{AppLanguage::en, "Transfer"}, {AppLanguage::ur, "Muntaqili"}, {AppLanguage::hi, "Transfer"}}) {
    Language scope(*container, lang);
    // The same screen is drawn again in each language, so its buttons have to change their words
    // and not keep those they were built with. The Hindi table has the English word here.
    show(screen);
    EXPECT_EQ(screen.transferButton()->text(), QString::fromLatin1(transfer));
    EXPECT_FALSE(screen.transferButton()->icon().isNull());
    EXPECT_FALSE(screen.addButton()->icon().isNull());
    EXPECT_FALSE(screen.addButton()->text().startsWith(u'+'));
  }
  // Once the drawer exists, the tile offering one has to go. The total card is there because the
  // owner may see every balance.
  repo().ensureDrawerWallet("biz", "u1");
  show(screen);
  EXPECT_EQ(screen.content()->findChildren<WalletAddDrawerTile*>().size(), 0);
  EXPECT_EQ(screen.content()->findChildren<WalletTotalCard*>().size(), 1);
}

TEST_F(WalletsScreenTest, DraggingACardOnANarrowWindowStoresTheOrder) {
  bank("a", "Alpha");
  bank("b", "Beta");
  bank("c", "Gamma");
  WalletsScreen screen(*container);
  screen.resize(390, 800);
  screen.show();
  show(screen);
  // Calls the move directly, without a pointer. Position 3 is the gap after the last of three
  // cards, so Alpha goes to the end.
  screen.moveWallet(0, 3);
  show(screen);
  QStringList names;
  // Read from the repo and not from the page, so the new order must have been stored and not just
  // drawn.
  for (const auto& w : repo().listWallets("biz")) names << w.name();
  EXPECT_EQ(names, (QStringList{"Beta", "Gamma", "Alpha"}));
  // The added-by label names staff by their stored name.
  db->connection().exec(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) VALUES "
      "('m', 'biz', 'staff1', 'employee', '{\"_name\":\"Asad\"}', 0, 0)");
  // The name comes from the _name key inside the member's permissions_json. The viewer's own id
  // gives "Me", and an id without a member row gives a dash.
  const Strings& s = stringsFor(AppLanguage::en);
  EXPECT_EQ(walletAddedByLabel(*db, s, QString("biz"), "staff1"), "Asad");
  EXPECT_EQ(walletAddedByLabel(*db, s, QString("biz"), "u1"), "Me");
  EXPECT_EQ(walletAddedByLabel(*db, s, QString("biz"), "gone"), QString::fromUtf8("\u2014"));
}

// On a narrow window each card carries a drag handle at its end, and only the handle
// moves it: released over the lower half of another card it lands below that card. A card
// pressed and let go over another moves nothing; wide windows and staff without the right
// to manage accounts get no handles.
TEST_F(WalletsScreenTest, NarrowCardsMoveByTheirDragHandles) {
  bank("a", "Alpha");
  bank("b", "Beta");
  bank("c", "Gamma");
  WalletsScreen screen(*container);
  screen.resize(390, 800);
  screen.show();
  show(screen);
  // A handle that exists but is hidden counts as none, so the checks hold whether the page hides
  // its handles or removes them.
  const auto handle = [&](const char* id) {
    QLabel* h = screen.content()->findChild<QLabel*>(QString("walletDragHandle_") + id);
    return h && h->isVisible() ? h : nullptr;
  };
  const auto card = [&](const QString& id) -> WalletCard* {
    for (auto* c : cards(screen))
      if (c->isVisible() && c->wallet().id() == id) return c;
    return nullptr;
  };
  const auto names = [&] {
    QStringList out;
    for (const auto& w : repo().listWallets("biz")) out << w.name();
    return out;
  };
  // Plays a drag as Qt delivers it: the pressed widget keeps getting the move and the release,
  // even over another card. The target point is therefore taken through global coordinates into
  // those of the pressed widget. The closing show() may rebuild the page, so handles and cards are
  // looked up again after each drop.
  const auto drop = [&](QWidget* from, QPoint start, WalletCard* onto, QPoint at) {
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    QTest::mouseMove(from, from->mapFromGlobal(onto->mapToGlobal(at)));
    QTest::mouseRelease(from, Qt::LeftButton, {}, from->mapFromGlobal(onto->mapToGlobal(at)));
    show(screen);
  };
  for (const char* id : {"a", "b", "c"}) EXPECT_NE(handle(id), nullptr) << id;
  // The card's body is for opening it, not for dragging.
  WalletCard* alpha = card("a");
  ASSERT_TRUE(alpha);
  drop(alpha, alpha->rect().center(), card("c"), QPoint(10, card("c")->height() - 4));
  EXPECT_EQ(names(), (QStringList{"Alpha", "Beta", "Gamma"}));
  QLabel* h = handle("a");
  ASSERT_TRUE(h);
  // Four pixels above Gamma's lower edge lies in its lower half, so Alpha lands below Gamma, at
  // the end.
  drop(h, h->rect().center(), card("c"), QPoint(10, card("c")->height() - 4));
  EXPECT_EQ(names(), (QStringList{"Beta", "Gamma", "Alpha"}));
  h = handle("a");
  ASSERT_TRUE(h);
  drop(h, h->rect().center(), card("b"), QPoint(10, 4));  // the upper half: above it
  EXPECT_EQ(names(), (QStringList{"Alpha", "Beta", "Gamma"}));
  test::savePng(&screen, "wallets_handles_light_en_390");

  // One open screen is taken across the width limit and back, so the handles have to follow a
  // resize and not just the width at the start.
  screen.resize(900, 800);
  show(screen);
  EXPECT_EQ(handle("a"), nullptr);
  screen.resize(390, 800);
  show(screen);
  EXPECT_NE(handle("a"), nullptr);
  asStaff({{"view_wallets", "true"}, {"view_wallet_other_accounts", "true"}});
  WalletsScreen staff(*container);
  staff.resize(390, 800);
  staff.show();
  show(staff);
  // The cards must be there first, or a missing handle would prove nothing. The next check uses
  // findChild() directly and is stricter than handle(): for this viewer not even a hidden handle
  // may exist.
  EXPECT_FALSE(staff.content()->findChildren<WalletCard*>().isEmpty());
  EXPECT_EQ(staff.content()->findChild<QLabel*>("walletDragHandle_a"), nullptr);
}

TEST_F(WalletsScreenTest, NoAccessWithoutTheRight) {
  asStaff({{"view_wallets", "false"}});
  WalletsScreen screen(*container);
  show(screen);
  // With view_wallets refused the message takes the place of the list, and the search field goes
  // as well, so accounts can't be looked up that way either.
  EXPECT_EQ(screen.message()->text(), "You don't have access to this");
  EXPECT_FALSE(screen.searchField()->isVisibleTo(&screen));
}

TEST_F(WalletsScreenTest, StoredFilterDrivesTheFigures) {
  bank("a", "Alpha");
  // In March 7000 came in and 2000 went out. The 5000 of January falls outside the filter and
  // counts only once it is lifted: 5000 + 7000 = 12000.
  repo().addManual("u1", 5000, "biz", "in", QString("old"), QDateTime(QDate(2025, 1, 10), QTime(10, 0)), "a");
  repo().addManual("u1", 7000, "biz", "in", QString("new"), QDateTime(QDate(2025, 3, 10), QTime(10, 0)), "a");
  repo().addManual("u1", 2000, "biz", "out", QString("tea"), QDateTime(QDate(2025, 3, 11), QTime(10, 0)), "a");
  WalletTxFilter march;
  march.from = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
  march.to = QDateTime(QDate(2025, 3, 31), QTime(23, 59));
  // Stored before the screen is built, because the screen takes its first filter from the
  // preferences under this key.
  saveWalletFilter(container->read(userPrefsProvider), "cb_filter_list", march);
  WalletsScreen screen(*container);
  show(screen);
  EXPECT_EQ(screen.filter(), march);
  ASSERT_TRUE(screen.totals());
  // The pair holds money in first, then money out.
  EXPECT_EQ(*screen.totals(), std::make_pair(qint64(7000), qint64(2000)));
  screen.setFilter(WalletTxFilter{});
  show(screen);
  EXPECT_EQ(*screen.totals(), std::make_pair(qint64(12000), qint64(2000)));
  EXPECT_FALSE(container->read(userPrefsProvider).get("cb_filter_list"));  // the default clears it
}

TEST_F(WalletsScreenTest, SearchFindsAccountsAndEntriesWithMasks) {
  bank("a", "Alpha");
  bank("m", "Meezan shop");
  // The word "shop" stands in this entry's note and also in the name of the other account, while
  // the entry itself belongs to Alpha.
  repo().addManual("u1", 5000, "biz", "in", QString("rent from shop"), QDateTime(QDate(2025, 3, 10), QTime(10, 0)), "a");
  WalletsScreen screen(*container);
  show(screen);
  screen.searchField()->setText("   ");
  show(screen);
  EXPECT_EQ(screen.content()->findChildren<WalletCard*>().size(), 2);  // spaces only: the account list
  // Spaces around the word and capitals don't count, so " SHOP " finds "rent from shop". The text
  // stays in the field when the viewer changes below, so the same search is then judged under the
  // new rights.
  screen.searchField()->setText(" SHOP ");
  show(screen);
  ASSERT_EQ(screen.shownHits().size(), 1);
  auto rows = screen.content()->findChildren<WalletResultRow*>();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]->title(), "rent from shop");
  EXPECT_EQ(rows[0]->amount(), QString("+ Rs 50"));
  // Without the entries right only accounts match; nothing at all reads "Nothing matched".
  asStaff({{"view_wallets", "true"}, {"view_wallet_drawer", "true"}, {"view_wallet_cash", "true"},
           {"view_wallet_other_accounts", "true"}});
  show(screen);
  EXPECT_TRUE(screen.content()->findChildren<WalletResultRow*>().isEmpty());
  screen.searchField()->setText("zzz");
  show(screen);
  EXPECT_EQ(screen.message()->text(), "Nothing matched");
}

TEST(WalletsPiecesTest, EntryTitlesUnderMasks) {
  const Strings& s = stringsFor(AppLanguage::en);
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // An expense with the note "dinner", which must not reach the title while a mask applies.
  const db::WalletTransaction expense("t1", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "a",
                                      "out", 100, t, "expense", QString("x1"), std::nullopt, QString("dinner"));
  // With the first argument true there is no mask. With false the set of personal ids decides: no
  // set at all leaves it unknown, and a set holding x1 makes it personal.
  EXPECT_EQ(zaatiMaskOf(false, std::nullopt, expense.source(), expense.sourceId()), ZaatiMask::unknown);
  EXPECT_EQ(zaatiMaskOf(false, QSet<QString>{"x1"}, expense.source(), expense.sourceId()), ZaatiMask::personal);
  EXPECT_EQ(zaatiMaskOf(true, std::nullopt, expense.source(), expense.sourceId()), ZaatiMask::none);
  // Neither title contains the note. A known personal expense is named as one, an unknown one just
  // as an expense.
  EXPECT_EQ(walletEntryTitle(s, expense, ZaatiMask::personal, false), "Personal expense");
  EXPECT_EQ(walletEntryTitle(s, expense, ZaatiMask::unknown, false), "Expense");
  const db::WalletTransaction entry("t2", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "a", "in",
                                    100, t, "entry", QString("e1"), std::nullopt, QString("Ali paid"));
  // The set holds the entry ids open to this member: e1 isn't in {e2}, so the line is restricted,
  // and with {e1} it is not. Without a member id and a set nothing is restricted.
  EXPECT_TRUE(walletEntryRestricted(entry, QString("m1"), QSet<QString>{"e2"}));
  EXPECT_FALSE(walletEntryRestricted(entry, QString("m1"), QSet<QString>{"e1"}));
  EXPECT_FALSE(walletEntryRestricted(entry, std::nullopt, std::nullopt));
  // The restricted title stands in for the note "Ali paid", which would have named the customer.
  EXPECT_EQ(walletEntryTitle(s, entry, ZaatiMask::none, true), "Khata entry");
}

TEST_F(WalletsScreenTest, Pictures) {
  bank("a", "Ali Traders", 1250000);
  db->connection().exec("UPDATE wallets SET provider_name = 'HBL', account_no_last4 = '4321' WHERE id = 'a'");
  // Together with the bank account these give the pictures a zero balance and a negative one, each
  // with another kind of account.
  bank("j", "JazzCash", 0, "mobile_wallet");
  bank("o", "Committee", -50000, "other");
  repo().addManual("u1", 500000, "biz", "in", QString("Rent from shop"), QDateTime(QDate(2025, 3, 10), QTime(10, 0)), "a");
  eachLook([&](const QString& suffix, QSize size) {
    WalletsScreen screen(*container);
    screen.resize(size);
    screen.show();
    show(screen);
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallets" + suffix)).size(), 0);
    // The second picture shows the search results; "shop" matches the entry's note whatever its
    // capitals.
    screen.searchField()->setText("shop");
    show(screen);
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallets_search" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The search field of the accounts page and of one account's page lets go of the focus
// when its clear mark empties it and when a press lands on the page outside it; the
// account page's field carries its search icon.
TEST_F(WalletFixture, TheSearchLetsGoOnClearAndOnAPressOutside) {
  bank("a", "Alpha", 10000);
  // Both pages share one window, since a widget has the focus only in the active window. If the
  // window can't become active the test stops here, before the focus checks could mislead.
  QWidget window;
  window.resize(420, 800);
  auto* l = new QVBoxLayout(&window);
  auto* list = new WalletsScreen(*container);
  auto* detail = new WalletDetailScreen(*container, "a");
  l->addWidget(list);
  l->addWidget(detail);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  settle();
  list->renderNow();
  detail->renderNow();
  settle();
  for (auto [screen, key] : {std::pair<QWidget*, const char*>{list, "walletsSearch"}, {detail, "walletDetailSearch"}}) {
    SCOPED_TRACE(key);
    auto* search = screen->findChild<QLineEdit*>(key);
    ASSERT_TRUE(search && search->isVisible());
    search->setFocus();
    // Typing is needed for the next step, as an empty field shows no clear mark.
    QTest::keyClicks(search, "zz");
    settle();
    ASSERT_TRUE(search->hasFocus());
    // This is the object name Qt itself gives the clear action inside a QLineEdit. It is internal
    // to Qt, so a release that renames it would stop the test at the next line.
    auto* clear = search->findChild<QAction*>("_q_qlineeditclearaction");
    ASSERT_TRUE(clear);
    // The mark the field shows at its end, pressed as the pointer does.
    QToolButton* mark = nullptr;
    // A QLineEdit shows its actions as small tool buttons, and the one whose default action is
    // clear is the mark. Clicking it, and not just triggering the action, sends a real press
    // through the button.
    for (QToolButton* b : search->findChildren<QToolButton*>())
      if (b->defaultAction() == clear) mark = b;
    ASSERT_TRUE(mark && mark->isVisible());
    QTest::mouseClick(mark, Qt::LeftButton);
    settle();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(search->hasFocus()) << "the clear mark lets the field go";
    // The clear mark has just taken the focus away, so it is given back and confirmed; otherwise
    // the press outside would pass without having done anything.
    search->setFocus();
    settle();
    ASSERT_TRUE(search->hasFocus());
    // A point two pixels in from the page's corner, sent to the page itself and not to the field.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_FALSE(search->hasFocus()) << "a press outside lets the field go";
  }
  auto* icon = detail->findChild<QAction*>("walletDetailSearchIcon");
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->icon().isNull());
}

}  // namespace
}  // namespace qirvane
