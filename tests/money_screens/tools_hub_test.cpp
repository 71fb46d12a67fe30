// The tools hub: the three tool cards for the owner, only the muted card for staff,
// following a change of the app mode; and how it looks.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>

#include <QHBoxLayout>

#include "core/account/app_mode.h"
#include "core/nav/app_router.h"
#include "features/common/money/money_screen_kit.h"
#include "features/tools/investor_profit_screen.h"
#include "features/tools/investors_screen.h"
#include "features/tools/tools_hub_screen.h"
#include "features/tools/tools_screens.h"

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

// Staff opening an owner's tool by its route get the not-allowed page in its place,
// with its own bar; the owner gets the tool.
TEST_F(ToolsHubTest, StaffGetTheNotAllowedPageOnEveryInvestorRoute) {
  registerToolsScreens(*container);
  const auto build = [&](const QString& location) -> std::unique_ptr<QWidget> {
    const auto match = AppRouter::instance().resolve(location);
    if (!match) return nullptr;
    const ScreenFactory* make = container->read(screenRegistryProvider).screen(match->screenId());
    if (!make) return nullptr;
    return std::unique_ptr<QWidget>((*make)(*match, *container, nullptr));
  };
  const QStringList routes{"/tools/investors",    "/tools/investor-profit", "/tools/profit-splits",
                           "/tools/profit-split/x", "/tools/investor/new",    "/tools/investor/x",
                           "/tools/investor/x/edit"};
  for (const auto& [mode, locked] : {std::pair{appmode::kEmployee, true}, std::pair{appmode::kShopkeeper, false}}) {
    container->read(appModeProvider).set(mode);
    settle();
    for (const QString& route : routes) {
      auto page = build(route);
      ASSERT_NE(page, nullptr) << route.toStdString();
      EXPECT_EQ(page->objectName() == "ToolsNotAllowedScreen", locked) << route.toStdString();
    }
  }
}

// A tool kept open while the app turns to staff (it holds typed input) locks its bar
// too: the not-allowed title and none of the tool's buttons.
TEST_F(ToolsHubTest, AToolLockedWhileOpenDropsItsBarButtons) {
  InvestorsScreen list(*container);
  InvestorProfitScreen calc(*container);
  const auto barOf = [](QWidget& screen) { return screen.findChild<WalletAppBar*>(); };
  const auto shownButtons = [](QWidget& screen) {
    int n = 0;
    QHBoxLayout* actions = screen.findChild<WalletAppBar*>()->actions();
    for (int i = 0; i < actions->count(); ++i)
      if (QWidget* w = actions->itemAt(i)->widget()) n += w->isVisibleTo(&screen);
    return n;
  };
  for (QWidget* w : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&calc)}) {
    w->resize(390, 844);
    w->show();
  }
  list.renderNow();
  calc.renderNow();
  EXPECT_EQ(barOf(list)->title(), "Investors");
  EXPECT_EQ(shownButtons(list), 3);
  EXPECT_EQ(shownButtons(calc), 2);
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  list.renderNow();
  calc.renderNow();
  for (QWidget* w : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&calc)}) {
    EXPECT_EQ(barOf(*w)->title(), "Business Tools") << w->objectName().toStdString();
    EXPECT_EQ(shownButtons(*w), 0) << w->objectName().toStdString();
  }
  container->read(appModeProvider).set(appmode::kShopkeeper);
  settle();
  calc.renderNow();
  EXPECT_EQ(shownButtons(calc), 2);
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
