// The learn doors' mark (the More hub's "NEW" pill) follows the stored last visit of
// Learn, kept across starts, and clears as soon as Learn is opened.
#include "engage/learn_fixture.h"

#include <QLabel>

#include "core/account/app_mode.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/app_config_repo.h"
#include "features/common/home/home_catalog.h"
#include "entry/feature_hooks.h"
#include "features/common/home/learn_providers.h"
#include "features/learn/learn_screens.h"
#include "features/more/more_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class LearnDoorsTest : public test::LearnFixture {};

TEST_F(LearnDoorsTest, TheNewMarkFollowsTheStoredLastVisitAndClearsOnOpeningLearn) {
  struct Case {
    const char* name;
    std::optional<int> visitHoursAgo;  // the stored last visit; the newest video came out 2 hours ago
    bool marked;
  };
  const Case cases[] = {
      {"never opened", std::nullopt, true},
      {"opened before the newest video", 5, true},
      {"opened after the newest video", 1, false},
  };
  container->read(appModeProvider).set(appmode::kShopkeeper);
  bindFeatureHooks(*container);
  LearnData d;
  d.videos << test::learnVideo(QStringLiteral("c1"), QStringLiteral("course"), 1, 4)
           << test::learnVideo(QStringLiteral("c2"), QStringLiteral("course"), 2, 2);
  setData(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserPrefs& prefs = container->read(userPrefsProvider);
    prefs.set(QStringLiteral("learn_last_opened"),
              c.visitHoursAgo ? std::optional<QString>(clock.now().addSecs(-3600 * *c.visitHoursAgo).toUTC().toString(Qt::ISODate))
                              : std::nullopt);
    // A start of its own: the hub is made after the visit was stored.
    MoreScreen more(*container);
    more.resize(390, 844);
    more.show();
    auto pill = [&more] { return more.findChild<QLabel*>(QStringLiteral("moreLearnNew")); };
    EXPECT_TRUE(test::waitFor([&] {
      settle();
      more.renderNow();
      return (pill() != nullptr) == c.marked;
    }, 2000));
    if (!c.marked) continue;
    {
      LearnScreen hub(*container);
      settle();
    }
    EXPECT_TRUE(test::waitFor([&] {
      more.renderNow();
      return pill() == nullptr;
    }, 2000)) << "opening Learn clears the mark";
    EXPECT_FALSE(container->read(hasUnseenLearnVideoProvider));
    // The badges inside Learn still mark what came out since the visit before.
    if (c.visitHoursAgo) {
      EXPECT_TRUE(container->read(learnNewVideoIdsProvider).contains(QStringLiteral("c2")));
    }
  }
}

// The home doors and shortcuts follow the switches: learning switched off by its own
// content hides the learn shortcut, and a feature switched off in the remote
// configuration hides its doors, at once and without a new start.
TEST_F(LearnDoorsTest, HomeDoorsFollowTheLearnAndRemoteFeatureSwitches) {
  container->read(appModeProvider).set(appmode::kShopkeeper);
  const auto features = [](const char* json) {
    Payload row;
    row.json()["key"] = "features";
    row.json()["value"] = Payload::Json::parse(json);
    AppConfigRepo(nullptr).applyRows({row});
  };
  const QMap<QString, HomeDoor> doors = homeDoorsById();
  const auto shown = [&] {
    const HomeAccess access = homeAccessOf(*container);
    QStringList out;
    for (const char* id : {"cash", "daybook", "kharche", "suppliers"})
      if (homeDoorAllowed(access, doors.value(QString::fromLatin1(id)))) out << QString::fromLatin1(id);
    if (homeActionAllowed(access, QStringLiteral("learn"))) out << QStringLiteral("learn");
    return out.join(QLatin1Char(','));
  };
  EXPECT_EQ(shown(), "cash,daybook,kharche,suppliers,learn") << "nothing loaded: all on";
  struct Case {
    const char* name;
    const char* features;
    bool learnOn;
    const char* shown;
  };
  const Case cases[] = {
      {"learning off", "{}", false, "cash,daybook,kharche,suppliers"},
      {"wallets off", R"({"wallets":false})", true, "kharche,suppliers,learn"},
      {"day book and expenses off", R"({"roznamcha":false,"expenses":false})", true, "cash,suppliers,learn"},
      {"suppliers off, a text is not false", R"({"suppliers":false,"wallets":"no"})", true, "cash,daybook,kharche,learn"},
      {"all back on", "{}", true, "cash,daybook,kharche,suppliers,learn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LearnData d;
    d.config.enabled = c.learnOn;
    setData(d);
    features(c.features);
    settle();
    EXPECT_EQ(shown(), c.shown);
  }
}

}  // namespace
}  // namespace qirvane
