// Learn content: loading with its fallbacks, the video lists and the per-user marks.
#include "team_fixture.h"

#include <nlohmann/json.hpp>

#include "core/prefs/user_prefs.h"
#include "core/repos/learn_repo.h"
#include "support/await.h"
#include "support/fake_backend_client.h"

namespace qirvane {
namespace {

using Json = Payload::Json;

// Malformed text throws here, so a typing mistake in a test row can't pass for an empty one.
Payload json(const char* text) { return Payload(Json::parse(text)); }

class LearnTest : public test::TeamFixture {
 protected:
  // Fills the tables with values of the wrong type or form on purpose: text for a switch, a blank
  // id, a fractional position and a date that can't be read. The load must accept these rows and
  // fall back field by field.
  void fill() {
    backend.table("app_config") = {json(R"({"key":"learn","value":{"enabled":"no","intro_video_id":"  "}})")};
    backend.table("yt_playlists") = {json(R"({"id":"pl","title":"Course","position":2.7})")};
    backend.table("yt_videos") = {
        json(R"({"id":"v1","playlist_id":"pl","position":2,"published_at":"2024-06-03T00:00:00Z","employee_visible":true})"),
        json(R"({"id":"v2","playlist_id":"pl","position":1,"published_at":"soon"})"),
        json(R"({"id":"v3","playlist_id":"pl","position":3,"published_at":"2024-06-05T00:00:00Z"})")};
    backend.table("learn_ctas") = {json(R"({"id":"c1","active":"yes"})")};
  }
  test::FakeBackendClient backend;
};

TEST_F(LearnTest, LoadFallsBackToTheCopyThenToBuiltIn) {
  LearnRepo repo(*db, &backend);
  LearnData empty = test::await(repo.load());  // nothing on the backend yet, no copy
  EXPECT_TRUE(empty.config.enabled);
  EXPECT_TRUE(empty.videos.isEmpty());
  fill();
  LearnData d = test::await(repo.load());
  // The text "no" isn't a boolean false, so learning stays on. The blank intro id reads as none,
  // and position 2.7 is cut to 2, not rounded to 3.
  EXPECT_TRUE(d.config.enabled);
  EXPECT_FALSE(d.config.introVideoId);
  EXPECT_EQ(d.playlists.first().position, 2);
  EXPECT_TRUE(d.ctas.first().active);
  EXPECT_EQ(d.ctas.first().audience, "owner");
  // A row without an id makes the load fail: the copy answers.
  backend.table("yt_videos").append(json(R"({"title":"no id"})"));
  d = test::await(repo.load());
  EXPECT_EQ(d.videos.size(), 3);
  backend.table("app_config") = {json(R"({"key":"learn","value":{"enabled":false}})")};
  // The row without an id has to go before the next load. Otherwise the copy would answer again,
  // with learning still on, and the new switch wouldn't be seen.
  backend.table("yt_videos").removeLast();
  EXPECT_FALSE(test::await(repo.load()).config.enabled);
}

TEST_F(LearnTest, ListsNewVideosAndWatchedMarks) {
  fill();
  LearnRepo repo(*db, &backend);
  const LearnData d = test::await(repo.load());
  QStringList ids;
  for (const auto& v : d.newestVisible(false)) ids.append(v.id);
  // Newest first, with v2 last because "soon" gives it no usable date.
  EXPECT_EQ(ids, (QStringList{"v3", "v1", "v2"}));
  EXPECT_EQ(d.visibleVideos(true).size(), 1);
  // Within a playlist the position decides, not the date, so v2 at position 1 leads.
  EXPECT_EQ(d.playlistVideos("pl", false).first().id, "v2");
  EXPECT_EQ(d.videosInPlaylist("pl"), 3);
  EXPECT_TRUE(d.hasUnseenVideo(false, std::nullopt));
  EXPECT_EQ(d.newVideoIds(false, std::nullopt), QStringList{"v3"});
  const QDateTime june4 = QDateTime(QDate(2024, 6, 4), QTime(0, 0), QTimeZone::utc());
  EXPECT_EQ(d.newVideoIds(false, june4), QStringList{"v3"});
  // Employees see only v1, published on 3 June, before this visit, so nothing is unseen for them.
  EXPECT_FALSE(d.hasUnseenVideo(true, june4));
  EXPECT_EQ(d.videos.first().youtubeUrl(), "https://www.youtube.com/watch?v=v1");

  UserPrefs prefs(*db);
  markWatched(prefs, "v1");
  markWatched(prefs, "v2");
  const qint64 outbox = totalOutbox();
  // Marking a video twice writes nothing, and the stored list keeps the order of marking.
  markWatched(prefs, "v1");
  EXPECT_EQ(totalOutbox(), outbox);
  EXPECT_EQ(prefs.get("learn_watched"), R"(["v1","v2"])");
  EXPECT_EQ(watchedVideos(prefs).size(), 2);
  stampLearnOpened(prefs);
  // The match is exact, so it relies on now() giving the same value for the stamp and for this
  // check.
  EXPECT_EQ(learnLastOpened(prefs), now());
}

}  // namespace
}  // namespace qirvane
