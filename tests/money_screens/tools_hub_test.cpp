// The tools hub: the three tool cards for the owner, only the muted card for staff,
// following a change of the app mode; and how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>

#include "core/account/app_mode.h"
#include "features/tools/tools_hub_screen.h"

namespace qirvane {
namespace {

class ToolsHubTest : public test::WalletFixture {};

TEST_F(ToolsHubTest, CardsFollowTheAppMode) {
  ToolsHubScreen hub(*container);
  hub.resize(390, 844);
  hub.show();
  hub.renderNow();
  EXPECT_EQ(hub.cardTitles(), (QStringList{"Investors", "Profit Split", "Zakat", "More tools coming soon"}));
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  hub.renderNow();
  EXPECT_EQ(hub.cardTitles(), (QStringList{"More tools coming soon"}));
  // The owner in his own customer view keeps his tools; only staff are kept out.
  for (const auto& mode : {appmode::kCustomer, appmode::kShopkeeper}) {
    container->read(appModeProvider).set(mode);
    settle();
    hub.renderNow();
    EXPECT_EQ(hub.cardTitles().size(), 4) << mode.toStdString();
  }
  ToolsNotAllowedScreen locked(*container);
  locked.renderNow();
  auto* text = locked.findChild<AutoText*>("toolsNotAllowed");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Only the shop owner can open Business Tools.");
}

TEST_F(ToolsHubTest, Looks) {
  eachLook([&](const QString& suffix, QSize size) {
    ToolsHubScreen hub(*container);
    hub.resize(size.width() > 1000 ? QSize(1280, 800) : size);
    hub.show();
    hub.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&hub, "tools_hub" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
