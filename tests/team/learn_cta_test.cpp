// The learn card's daily walk through the call-to-action cards.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/repos/learn_cta.h"
#include "core/util/clock.h"

namespace qirvane {
namespace {

// Builds a card with just the fields that eligibleCtas() filters and sorts on. The tests pass the
// eligible cards to resolveCta() with a state and a day, and hand the returned state to the next
// call, since that state carries the walk from day to day.
LearnCta cta(const QString& id, qint64 position, const QString& audience = "owner") {
  LearnCta c;
  c.id = id;
  c.position = position;
  c.audience = audience;
  return c;
}

TEST(LearnCta, WalksOneCardADay) {
  LearnData data;
  // Listed out of order, so picking "a" first shows the sort by position. The employee card at
  // position 0 would lead if the audience weren't filtered.
  data.ctas = {cta("b", 2), cta("a", 1), cta("c", 3), cta("staff", 0, "employee")};
  const auto eligible = eligibleCtas(data, false);
  ASSERT_EQ(eligible.size(), 3);
  EXPECT_EQ(eligibleCtas(data, true).size(), 1);

  auto r = resolveCta(eligible, {}, "2025-03-07");
  EXPECT_EQ(r.cta->id, "a");
  EXPECT_TRUE(r.newlyPicked);
  auto again = resolveCta(eligible, r.state, "2025-03-07");
  EXPECT_FALSE(again.newlyPicked);
  EXPECT_TRUE(again.state.sameAs(r.state));
  // A new day moves the current card into done and picks the next: "a" is done, "b" is shown.
  auto next = resolveCta(eligible, r.state, "2025-03-08");
  EXPECT_EQ(next.cta->id, "b");
  EXPECT_TRUE(next.state.done.contains("a"));

  // Dismissing holds for that day alone. No card replaces "b" on the 8th, and the 9th goes on to
  // "c".
  const auto dismissed = next.state.copyWith(QString("2025-03-08"));
  EXPECT_FALSE(resolveCta(eligible, dismissed, "2025-03-08").cta);
  EXPECT_EQ(resolveCta(eligible, dismissed, "2025-03-09").cta->id, "c");

  // The day change finishes "c" too, so all three are done. The walk doesn't start over, yet the
  // day is still stamped.
  LearnCtaState finished;
  finished.currentId = "c";
  finished.currentDay = "2025-03-09";
  finished.done = {"a", "b"};
  r = resolveCta(eligible, finished, "2025-03-10");
  EXPECT_FALSE(r.cta);
  EXPECT_FALSE(r.state.currentId);
  EXPECT_EQ(r.state.currentDay, "2025-03-10");

  // The stored form reads back; an unreadable one is the empty state.
  EXPECT_TRUE(LearnCtaState::parse(QString::fromStdString(next.state.toJson().dump())).sameAs(next.state));
  // An entry that isn't text is dropped.
  EXPECT_TRUE(LearnCtaState::parse(QString(R"({"done":[1]})")).done.isEmpty());
  EXPECT_FALSE(LearnCtaState::parse(QString("x")).currentId);
}

TEST(LearnCta, PlaylistMinimumHooksAndFreshVideos) {
  ScopedVirtualTime clock(QDateTime(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
  LearnData data;
  LearnCta c = cta("p", 1);
  c.minPlaylistVideos = 2;
  c.targetId = "pl";
  c.hookEn = " Watch ";
  c.hookHi = " ";
  data.ctas = {c};
  LearnVideo v;
  v.playlistId = "pl";
  v.id = "v1";
  v.publishedAt = now().addSecs(-29 * 3600);
  data.videos = {v};
  // One video is below the minimum of two, so the card is held back until more are added.
  EXPECT_TRUE(eligibleCtas(data, false).isEmpty());
  LearnVideo old = v;
  old.id = "v2";
  old.publishedAt = now().addSecs(-30 * 3600);
  LearnVideo future = v;
  future.id = "v3";
  future.publishedAt = now().addSecs(60);
  LearnVideo shortOne = v;
  shortOne.id = "v4";
  shortOne.isShort = true;
  data.videos << old << future << shortOne;
  EXPECT_EQ(eligibleCtas(data, false).size(), 1);
  // The Hindi hook is blank, so the English one is used, trimmed.
  EXPECT_EQ(hookFor(c, "hi"), "Watch");
  EXPECT_EQ(hookFor(LearnCta{}, "ur"), "");
  // The future video and the short are passed over, which leaves v1 as the newest.
  EXPECT_EQ(freshNewVideo(data)->id, "v1");
}

}  // namespace
}  // namespace qirvane
