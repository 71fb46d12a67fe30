// What the wallet screens read: the viewer's groups and balances, display texts, the
// stored filter, the provider lists, and the payment split with its leg resolver.
#include "money_fixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_providers.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Every row is of kind "bank", so when a test expects a drawer or a cash wallet, that can only
// come from the id or the cash flag.
db::Wallet walletRow(const QString& id, const QString& business, const QString& name, bool cashDefault = false,
                     std::optional<QString> provider = std::nullopt, std::optional<QString> last4 = std::nullopt) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, business, "bank", name, provider,
                    last4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0, std::nullopt, 0,
                    cashDefault, 0, false);
}

TEST(WalletViewerTest, GroupsBalancesAndPickedWallets) {
  const auto drawer = walletRow(drawerWalletIdFor("b"), "b", "Drawer");
  const auto hand = walletRow(cashWalletIdFor("b"), "b", "Cash");  // not flagged, still the hand group
  const auto bank = walletRow("bank", "b", "HBL");
  // A viewer built with no arguments is not staff: he sees all three wallets, and no permission is
  // looked up for him.
  const WalletViewer owner;
  EXPECT_EQ(visibleWallets({drawer, hand, bank}, "b", owner).size(), 3);
  EXPECT_EQ(walletBalancePermsOf(owner), WalletGroupPerms{});
  // Only the drawer's key is "true". The bank wallet has no key of its own group here and is
  // hidden, so for staff a missing permission means no.
  WalletViewer staff{true, {{"view_wallet_drawer", "true"}, {"view_wallet_cash", "false"}}};
  const auto seen = visibleWallets({drawer, hand, bank}, "b", staff);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen.first().id(), drawer.id());
  // The picked ids are split at the commas, trimmed, and blanks dropped. Both tests must pass,
  // group and pick: "bank" does, while "x" matches no wallet.
  staff.permissions = {{"view_wallet_other_accounts", "true"}, {"wallet_scope", "picked"}, {"wallet_ids", " bank , ,x "}};
  EXPECT_EQ(staff.allowedWalletIds(), (QSet<QString>{"bank", "x"}));
  EXPECT_EQ(visibleWallets({drawer, hand, bank}, "b", staff).size(), 1);
  // The older single key gives the same balances as an owner has. Once a key for one group is
  // present the groups are worked out separately, and turning cash off leaves only one of the
  // three on.
  WalletViewer old{true, {{"view_wallet_balances", "true"}}};
  EXPECT_EQ(walletBalancePermsOf(old), WalletGroupPerms{});
  old.permissions.insert("view_wallet_cash_balance", "false");
  EXPECT_EQ(walletBalancePermsOf(old), (WalletGroupPerms{false, false, true}));
  // With a set of allowed entries, one that has no id cannot be in it and stays hidden. Without a
  // set there is no such limit.
  EXPECT_FALSE(entryLegIdentityVisible(QSet<QString>{"e"}, std::nullopt, false));
  EXPECT_TRUE(entryLegIdentityVisible(std::nullopt, std::nullopt, true));
  EXPECT_TRUE(entryLegIdentityVisible(QSet<QString>{"e"}, QString("e"), false));
}

TEST(WalletTextsTest, NamesAndLines) {
  const Strings& s = stringsFor(AppLanguage::en);
  // Flagged as the cash wallet yet given a provider and card digits, to show that for cash neither
  // is printed and the fixed name wins.
  const auto hand = walletRow("h", "b", "Cash", true, QString("HBL"), QString("1234"));
  EXPECT_EQ(walletDisplayName(s, hand), "Cash in hand");
  EXPECT_FALSE(walletMaskOf(hand));
  EXPECT_FALSE(walletSubHead(s, hand));
  // The drawer is known by its id, and its stored name gives way to the fixed one. The wallet on
  // the next line has the cash id but no flag, and it keeps the name it was given.
  EXPECT_EQ(walletDisplayName(s, walletRow(drawerWalletIdFor("b"), "b", "Galla")), "Cash in drawer");
  EXPECT_EQ(walletDisplayName(s, walletRow(cashWalletIdFor("b"), "b", "Cash box")), "Cash box");
  const auto bank = walletRow("x", "b", "HBL", false, QString("HBL"), QString("1234"));
  // The name and the provider are the same word here, so it is printed once, followed by the
  // masked digits.
  EXPECT_EQ(walletOneLine(s, bank), QString::fromUtf8("HBL \u00B7 \u2022\u2022\u2022\u2022 1234"));
  const auto meezan = walletRow("y", "b", "Shop account", false, QString(" Meezan "), std::nullopt);
  // The provider differs from the name, so it gets the line below, trimmed.
  EXPECT_EQ(walletSubLine(s, meezan), QString("Meezan"));
  // A blank name counts as missing and the phone is used, trimmed. JSON that is not an object, or
  // text that is not JSON, gives no name and does not throw.
  EXPECT_EQ(walletEmployeeName(R"({"_name":"  ","_phone":" 0300 "})"), QString("0300"));
  EXPECT_FALSE(walletEmployeeName("[1]"));
  EXPECT_FALSE(walletEmployeeName("not json"));
}

class WalletProvidersTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    // The shared pointer gets a deleter that does nothing, because the fixture already owns the
    // database and would otherwise see it freed twice.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  void TearDown() override {
    // The container goes first: its providers hold the database without owning it, so it must not
    // outlive the one the base class takes down.
    container.reset();
    MoneyFixture::TearDown();
  }
  // The caller chooses the id, which lets the tests name wallets directly in SQL and in the
  // expected lists.
  QString make(const QString& id, const QString& name) {
    NewWallet w;
    w.actorUserId = "u";
    w.businessId = "biz";
    w.kind = "bank";
    w.name = name;
    w.id = id;
    return container->read(walletRepoProvider).createWallet(w);
  }
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(WalletProvidersTest, StoredFilter) {
  UserPrefs& prefs = container->read(userPrefsProvider);
  WalletTxFilter f;
  f.sort = "oldest";
  saveWalletFilter(prefs, "cb_filter_tx", f);
  EXPECT_EQ(loadWalletFilter(prefs, "cb_filter_tx").sort, "oldest");
  // Saving a filter equal to the default removes the key, so a missing key and an untouched filter
  // mean the same.
  saveWalletFilter(prefs, "cb_filter_tx", WalletTxFilter{});
  EXPECT_FALSE(prefs.get("cb_filter_tx"));
  // Stored text is cleaned on reading: a source of blanks becomes none while the rest is kept.
  // JSON of the wrong shape falls back to the default filter as a whole.
  prefs.set("cb_filter_list", QString(R"({"sort":"oldest","source":"  "})"));
  const auto loaded = loadWalletFilter(prefs, "cb_filter_list");
  EXPECT_EQ(loaded.sort, "oldest");
  EXPECT_FALSE(loaded.source);
  prefs.set("cb_filter_list", QString("[1,2]"));
  EXPECT_EQ(loadWalletFilter(prefs, "cb_filter_list"), WalletTxFilter{});
}

TEST_F(WalletProvidersTest, ListsInPositionThenNameOrder) {
  // The three are made out of name order and none is given a position, so the names have to
  // decide.
  make("z", "zeta");
  make("a", "Alpha");
  make("m", "beta");
  auto& cell = container->read(businessWalletsProvider("biz"));
  QObject ctx;
  container->listen(businessWalletsProvider("biz"), &ctx, [](AsyncCell<QList<db::Wallet>>&) {});
  // The list is read only after the waiting events have run, and the ASSERT below keeps value()
  // from being called on a cell that is still empty.
  QCoreApplication::processEvents();
  ASSERT_TRUE(cell.value().hasValue());
  QStringList names;
  for (const auto& w : cell.value().value()) names << w.name();
  EXPECT_EQ(names, (QStringList{"Alpha", "beta", "zeta"}));
}

TEST_F(WalletProvidersTest, SplitModelAndResolver) {
  const QString a = make("A", "A");
  const QString b = make("B", "B");
  const auto wa = *container->read(walletRepoProvider).getWallet(a);
  const auto wb = *container->read(walletRepoProvider).getWallet(b);
  // A single leg with amount 0 means "the whole total", so it is complete whatever the total is.
  // With two or more legs each needs its own amount above 0, and they must sum to the total
  // exactly: 300 + 201 and 500 + 0 both fail.
  EXPECT_TRUE((PaymentSplit{{PaymentLeg{std::nullopt, 0}}}.isCompleteFor(500)));
  EXPECT_FALSE((PaymentSplit{{PaymentLeg{wa, 300}, PaymentLeg{wb, 201}}}.isCompleteFor(500)));
  EXPECT_FALSE((PaymentSplit{{PaymentLeg{wa, 500}, PaymentLeg{wb, 0}}}.isCompleteFor(500)));
  EXPECT_TRUE((PaymentSplit{{PaymentLeg{wa, 300}, PaymentLeg{wb, 200}}}.isCompleteFor(500)));
  // The larger amount wins. On a tie the smaller id does, so the answer does not depend on the
  // order of the legs.
  EXPECT_EQ(primaryLegId({{"b", 500}, {"a", 500}}), QString("a"));
  EXPECT_EQ(primaryLegId({{"a", 400}, {"b", 500}}), QString("b"));
  // A total of 0 resolves to nothing to write and makes no cash wallet.
  const PaymentSplit cash{{PaymentLeg{std::nullopt, 0}}};
  // An empty list is a valid answer, unlike the empty optional expected below, which means the
  // legs could not be resolved.
  EXPECT_EQ(resolveSplitLegs(*container, "u", "biz", cash, 0), QList<WalletLeg>{});
  // Never pulled: the cash chip cannot become a wallet.
  EXPECT_FALSE(resolveSplitLegs(*container, "u", "biz", cash, 500));
  // The cursor marks the wallets as pulled once. From here on the cash leg may become a wallet,
  // and its amount of 0 is filled with the full 500.
  db->setCursor("wallets", QDateTime::currentDateTime());
  EXPECT_EQ(resolveSplitLegs(*container, "u", "biz", cash, 500), (QList<WalletLeg>{{cashWalletIdFor("biz"), 500}}));
  const QString drawer = container->read(walletRepoProvider).ensureDrawerWallet("biz", "u");
  // Once a drawer exists the same cash leg goes to it and no longer to the cash wallet, though the
  // split itself has not changed.
  EXPECT_EQ(resolveSplitLegs(*container, "u", "biz", cash, 500), (QList<WalletLeg>{{drawer, 500}}));
  const PaymentSplit typed{{PaymentLeg{wa, 300}, PaymentLeg{std::nullopt, 0}, PaymentLeg{wb, 200}}};
  // A leg left at 0 among others is dropped, and the rest keep their order.
  EXPECT_EQ(resolveSplitLegs(*container, "u", "biz", typed, 500), (QList<WalletLeg>{{a, 300}, {b, 200}}));
  const PaymentSplit twice{{PaymentLeg{std::nullopt, 100}, PaymentLeg{std::nullopt, 400}}};
  // Two cash legs end up on the same wallet but stay two legs and are not added together.
  EXPECT_EQ(resolveSplitLegs(*container, "u", "biz", twice, 500), (QList<WalletLeg>{{drawer, 100}, {drawer, 400}}));
  // Hydrating: one leg on the drawer comes back as the cash chip with amount 0.
  db->transaction([&] {
    // The kind "expense" and the id "x1" given here are what the hydrate calls below look the legs
    // up by.
    container->read(walletRepoProvider).ops().addSplitInTx(
        {"u", "biz", "out", {{drawer, 700}}, std::nullopt, "expense", "x1", 700, day(2024, 3, 5)});
  });
  EXPECT_EQ(hydrateSplit(*container, std::nullopt, "expense", "x1"), (PaymentSplit{{PaymentLeg{std::nullopt, 0}}}));
  // Nothing was written for this entry, so the wallet passed in becomes the single leg. With no
  // wallet either, the split comes back empty.
  EXPECT_EQ(hydrateSplit(*container, a, "expense", "none"), (PaymentSplit{{PaymentLeg{wa, 0}}}));
  EXPECT_EQ(hydrateSplit(*container, std::nullopt, "expense", "none"), PaymentSplit::empty());
}

TEST_F(WalletProvidersTest, CardInputsFromProviders) {
  db->connection().run("INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', "
                       "'Shop', 'u', 'INR', 0, 0)");
  make("A", "Alpha");
  make("Z", "Zed");
  // Archived straight in the table, to show that an archived wallet is left out of the choices
  // while the drawer stays among them.
  db->connection().run("UPDATE wallets SET is_archived = 1 WHERE id = 'Z'");
  const QString drawer = container->read(walletRepoProvider).ensureDrawerWallet("biz", "u");
  PaymentSplitCardInputs in;
  in.businessId = "biz";
  fillPaymentInputsFrom(*container, in);
  QStringList ids;
  for (const auto& w : in.wallets) ids << w.id();
  EXPECT_EQ(ids, (QStringList{"A", drawer}));
  EXPECT_EQ(in.cashChipId, drawer);
  EXPECT_TRUE(in.hasDrawer);
  // Taken from the business row inserted above, so the card needs no currency passed in.
  EXPECT_EQ(in.currency, "INR");
}

// An open form's card follows the business's wallets without the form drawing it again:
// an account added or trashed elsewhere brings or takes the Split door, a drawer made
// turns the cash chip into the drawer; and an account made from the picker, which builds
// the chip row anew before the picker answers, still reaches the form.
TEST_F(WalletProvidersTest, OpenCardFollowsTheWallets) {
  db->connection().run("INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', "
                       "'Shop', 'u', 'PKR', 0, 0)");
  // The callbacks below capture these by reference. They are declared before the page so that the
  // page, and the card it owns, is destroyed first.
  PaymentSplit chosen;
  std::function<void(std::optional<db::Wallet>)> answer;
  // Turns null by itself when the chip is deleted, which is how the test sees that the row the
  // picker opened from is gone.
  QPointer<QWidget> askedFrom;
  PaymentSplitCardInputs in;
  in.businessId = "biz";
  fillPaymentInputsFrom(*container, in);
  in.totalPaisa = 50000;
  in.value = PaymentSplit{{PaymentLeg{std::nullopt, 0}}};
  in.onChanged = [&](const PaymentSplit& s) { chosen = s; };
  // The answer is stored and not given at once, so that wallets can change while the picker is
  // still open.
  in.picker = [&](QWidget* anchor, const QString&, const QList<db::Wallet>&, const std::optional<QString>&, bool,
                  std::function<void(std::optional<db::Wallet>)> done) {
    askedFrom = anchor;
    answer = std::move(done);
  };
  QWidget page;
  auto* lay = new QVBoxLayout(&page);
  auto* card = new PaymentSplitCard(in);
  lay->addWidget(card);
  page.resize(420, 200);
  // The cash label below is read from visible chips only, and a widget in a window that was not
  // shown does not count as visible.
  page.show();
  // Looked up again on every call: the card builds its chips anew when the wallets change, so a
  // pointer kept from before could be dangling.
  auto door = [&] { return card->findChild<PayChip*>("paySplitOpen"); };
  auto cashLabel = [&] {
    const auto chips = card->findChildren<PaymentAccountChips*>();
    // A replaced row can still be among the children until it is deleted, so the first visible one
    // is taken.
    for (auto* c : chips)
      if (c->isVisible()) return c->cashChip()->look().label;
    return QString();
  };
  // With no account at all there is nothing to split between, so the door is missing until "Alpha"
  // is made.
  EXPECT_FALSE(door());
  make("A", "Alpha");
  EXPECT_TRUE(test::runEventsUntil([&] { return door() != nullptr; }, 5000));
  ASSERT_TRUE(container->read(walletRepoProvider).trashWallet("A", "u"));
  EXPECT_TRUE(test::runEventsUntil([&] { return door() == nullptr; }, 5000));
  EXPECT_EQ(cashLabel(), "Cash");
  container->read(walletRepoProvider).ensureDrawerWallet("biz", "u");
  EXPECT_TRUE(test::runEventsUntil([&] { return cashLabel() == "Drawer"; }, 5000)) << cashLabel().toStdString();

  auto* accountChip = card->findChild<PaymentAccountChips*>()->accountChip();
  QTest::mouseClick(accountChip, Qt::LeftButton);
  // Calling an empty std::function throws, so the test stops here if the click did not reach the
  // picker.
  ASSERT_TRUE(answer);
  make("B", "Bank B");
  EXPECT_TRUE(test::runEventsUntil(
      [&] {
        // Processing events from inside a test function does not by itself carry out deleteLater,
        // so the deferred deletes are sent by hand. Without this the old chip would live on and
        // the wait would run out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return door() != nullptr && !askedFrom;
      },
      5000));
  // The chip that opened the picker no longer exists at this point. The answer must still reach
  // onChanged, as one leg on the new account.
  answer(container->read(walletRepoProvider).getWallet("B"));
  ASSERT_EQ(chosen.legs.size(), 1);
  ASSERT_TRUE(chosen.legs[0].account);
  EXPECT_EQ(chosen.legs[0].account->id(), "B");

  // The language changed while a split is open: its buttons read the new words.
  struct LanguageScope {
    // Tied to a scope so that the notifier is taken back even when an ASSERT leaves the test
    // early. The container that owns it is destroyed soon after, and the global pointer would
    // otherwise outlive it.
    explicit LanguageScope(LanguageNotifier& n) { setCurrentLanguage(&n); }
    ~LanguageScope() { setCurrentLanguage(nullptr); }
  } language(container->read(languageProvider));
  // Two legs put the card into its split form, the one that has these buttons.
  in.value = PaymentSplit{{PaymentLeg{std::nullopt, 20000}, chosen.legs[0]}};
  card->setInputs(in);
  auto* one = card->findChild<QPushButton*>("paySplitOne");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->text(), "One account");
  container->read(languageProvider).setValue(AppLanguage::ur);
  EXPECT_TRUE(test::runEventsUntil(
      [&] {
        // The buttons are searched for anew on each pass and checked for null, since the card may
        // replace them while it takes up the new language.
        auto* b = card->findChild<QPushButton*>("paySplitOne");
        auto* add = card->findChild<QPushButton*>("paySplitAdd");
        return b && add && b->text() == "Aik account" && add->text() == "Aik aur account shamil karein";
      },
      5000));
  container->read(languageProvider).setValue(AppLanguage::en);
}

}  // namespace
}  // namespace qirvane
