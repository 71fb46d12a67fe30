// Saved setups and board presets go through the user preferences and come back the
// same: at most twenty kept in order, unreadable values read as empty, hidden
// built-in presets as texts.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// The checks run in sequence on one set of preferences, so each block starts from what the last
// one stored.
TEST(KbTemplatesInPrefs, RoundTripKeepsTwentyAndReadsBadValuesAsEmpty) {
  BoardFixture f(1);
  UserPrefs& prefs = f.container->read(userPrefsProvider);
  QList<KbExportTemplate> list;
  for (int i = 0; i < 25; ++i) {
    KbExportTemplate t;
    t.id = QStringLiteral("t%1").arg(i);
    t.name = QStringLiteral("Setup %1").arg(i);
    t.cols = {QStringLiteral("sr"), QStringLiteral("balance")};
    t.openedFrom = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    // Set in UTC with 250 ms, so a format that drops the milliseconds would not give back an equal
    // setup.
    t.saleTo = QDateTime(QDate(2024, 3, 31), QTime(18, 30, 0, 250), Qt::UTC);
    t.saleChoice = QStringLiteral("custom");
    list << t;
  }
  saveKbTemplates(prefs, list);
  const auto back = loadKbTemplates(prefs);
  ASSERT_EQ(back.size(), 20);
  EXPECT_EQ(back, list.mid(0, 20));
  // QDateTime compares moments, not time specs, so the list comparison alone could pass for a UTC
  // time that came back as local.
  EXPECT_EQ(back[0].saleTo->timeSpec(), Qt::UTC);

  saveKbTemplates(prefs, list.mid(3, 2), kBoardViewsKey);  // presets live under their own key
  EXPECT_EQ(loadKbTemplates(prefs, kBoardViewsKey), list.mid(3, 2));
  // Writing two presets left the twenty setups as they were.
  EXPECT_EQ(loadKbTemplates(prefs).size(), 20);

  for (const QString& bad : {QStringLiteral("{\"id\":1}"), QStringLiteral("not json"), QString()}) {
    prefs.set(kExportTemplatesKey, bad);
    EXPECT_TRUE(loadKbTemplates(prefs).isEmpty()) << bad.toStdString();
  }
  // The 7 and the "x" are not objects and are skipped, so "b" moves from place 3 to place 1.
  prefs.set(kExportTemplatesKey, QStringLiteral(R"([{"id":"a"}, 7, "x", {"id":"b"}])"));
  const auto mixed = loadKbTemplates(prefs);
  ASSERT_EQ(mixed.size(), 2);
  EXPECT_EQ(mixed[1].id, QStringLiteral("b"));

  // A number in this list is kept as its text, "1", not skipped.
  prefs.set(kBoardViewsHiddenKey, QStringLiteral(R"([1, "def:calls_today"])"));
  EXPECT_EQ(loadHiddenPresets(prefs), (QStringList{QStringLiteral("1"), QStringLiteral("def:calls_today")}));
  saveHiddenPresets(prefs, {QStringLiteral("def:very_late")});
  EXPECT_EQ(loadHiddenPresets(prefs), QStringList{QStringLiteral("def:very_late")});
  prefs.set(kBoardViewsHiddenKey, QStringLiteral("{}"));
  EXPECT_TRUE(loadHiddenPresets(prefs).isEmpty());
}

}  // namespace
}  // namespace qirvane
