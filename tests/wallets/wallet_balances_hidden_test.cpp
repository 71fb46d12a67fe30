// The hide-balances switch on the accounts screen and on one account's page: the
// total card and the account's balance are masked while it is on, and the total
// card's eye flips it.
#include "wallet_fixture.h"

#include "core/format/money_format.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_cards.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallets_screen.h"

namespace qirvane {
namespace {

class WalletBalancesHiddenTest : public test::WalletFixture {
 protected:
  // Reads the switch from the container the screens are built with, so setting it here reaches a
  // screen already open.
  BalancesHiddenNotifier& hiddenSwitch() { return container->read(balancesHiddenProvider); }
  template <typename S>
  void walletHiddenShow(S& s) {
    // Repeated so that work set off by one render is run and drawn by a later round.
    for (int i = 0; i < 3; ++i) {
      settle();
      s.renderNow();
    }
  }
};

TEST_F(WalletBalancesHiddenTest, TotalCardMasksAndItsEyeFlipsTheSwitch) {
  bank("a", "Alpha", 100000);
  bank("b", "Beta", 50000);
  WalletsScreen screen(*container);
  screen.resize(390, 800);
  screen.show();
  walletHiddenShow(screen);
  // Looked up afresh on each call, since a render may replace the card and leave a kept pointer
  // dangling.
  const auto total = [&] { return screen.content()->findChild<WalletTotalCard*>(); };
  ASSERT_NE(total(), nullptr);
  // The two starting balances added: 100000 + 50000 = 150000 paisa.
  EXPECT_EQ(total()->totalText(), formatPaisa(150000, u"PKR"));
  QStringList balances;
  for (WalletCard* card : screen.content()->findChildren<WalletCard*>()) balances << card->balanceText();
  EXPECT_TRUE(balances.contains(formatPaisa(100000, u"PKR")));
  hiddenSwitch().set(true);
  walletHiddenShow(screen);
  ASSERT_NE(total(), nullptr);
  EXPECT_EQ(total()->totalText(), walletMaskedAmount());
  for (WalletCard* card : screen.content()->findChildren<WalletCard*>())
    if (card->parent()) {
      EXPECT_EQ(card->balanceText(), walletMaskedAmount());
    }
  // Either the mask or a dash passes here; a readable figure does not.
  EXPECT_TRUE(total()->inText() == walletMaskedAmount() || total()->inText() == QStringLiteral("\u2014"));
  // No app lock PIN: the eye shows them again at once.
  ASSERT_FALSE(total()->eyeRect().isEmpty());
  // The click goes to the centre of the eye's own rectangle, which is why an empty one stops the
  // test first.
  QTest::mouseClick(total(), Qt::LeftButton, {}, total()->eyeRect().center().toPoint());
  settle();
  // Checked before the next render, so this tests the switch itself and the total below tests the
  // drawing.
  EXPECT_FALSE(hiddenSwitch().value());
  walletHiddenShow(screen);
  EXPECT_EQ(total()->totalText(), formatPaisa(150000, u"PKR"));
  QTest::mouseClick(total(), Qt::LeftButton, {}, total()->eyeRect().center().toPoint());
  settle();
  EXPECT_TRUE(hiddenSwitch().value());
}

// Here the switch is set directly, and one screen stays open throughout, so its header must follow
// each change without being rebuilt by the test.
TEST_F(WalletBalancesHiddenTest, AccountPageMasksItsBalance) {
  const QString id = bank("a", "Alpha", 100000);
  WalletDetailScreen screen(*container, id);
  screen.resize(390, 800);
  screen.show();
  walletHiddenShow(screen);
  EXPECT_EQ(screen.header()->balanceText(), formatPaisa(100000, u"PKR"));
  hiddenSwitch().set(true);
  walletHiddenShow(screen);
  EXPECT_EQ(screen.header()->balanceText(), walletMaskedAmount());
  // Turning the switch off must bring back the same figure, so masking may change only what is
  // shown.
  hiddenSwitch().set(false);
  walletHiddenShow(screen);
  EXPECT_EQ(screen.header()->balanceText(), formatPaisa(100000, u"PKR"));
}

}  // namespace
}  // namespace qirvane
