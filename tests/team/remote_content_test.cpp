// The coming-soon list and the blog feed: fresh, from the device copy, or built in.
#include "team_fixture.h"

#include <QTcpServer>
#include <QTest>
#include <nlohmann/json.hpp>

#include "core/engage/referral_providers.h"
#include "core/providers/shared_providers.h"
#include "core/repos/remote_content.h"
#include "features/learn/coming_soon_screen.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using Json = Payload::Json;

// Stands in for the site: each fetch, whatever path it asks for, gets a copy of the current body.
// An empty optional plays a fetch that failed, and a test swaps the body between calls to play the
// next answer.
class FakeSite : public SiteFetcher {
 public:
  std::optional<QByteArray> body;
  QCoro::Task<std::optional<QByteArray>> get(QString) override { co_return body; }
};

using RemoteContentTest = test::TeamFixture;

TEST_F(RemoteContentTest, ComingSoonFreshCachedOrBuiltIn) {
  test::FakeBackendClient backend;
  Payload row;
  row.json()["key"] = "coming_soon";
  row.json()["value"] = Json::parse(
      R"({"items":[{"key":"staff","title":"S"},{"key":"delivery","title":"Delivery"},{"key":"x","title":""},)"
      R"({"key":"y","title":2025,"icon":"rocket"},{"key":"referral","title":"Refer"},7]})");
  backend.table("app_config").append(row);
  // Of the six entries two are left. The staff entry, the one with an empty title and the bare 7
  // are dropped, and referral is hidden by the caller. The numeric title 2025 is kept as text, a
  // missing status reads as planned, and the icon name rocket gives auto_awesome.
  ComingSoonData d = test::await(loadComingSoon(&backend, db.get(), {"referral"}));
  ASSERT_EQ(d.items.size(), 2);
  EXPECT_EQ(d.items[0].key, "delivery");
  EXPECT_EQ(d.items[0].status, "planned");
  EXPECT_EQ(d.items[1].title, "2025");
  EXPECT_EQ(d.items[1].iconName(), "auto_awesome");
  EXPECT_TRUE(db->getSetting(kComingSoonCacheKey));

  // With the backend failing, the list comes from the device copy. Referral is back in it although
  // the first load hid it, so the copy holds the list as it was before hidden keys were taken out.
  backend.failNext("network");
  d = test::await(loadComingSoon(&backend, db.get(), {}));
  EXPECT_EQ(d.items.size(), 3);  // the copy, without the hidden key this time

  db->setSetting(kComingSoonCacheKey, "not json");
  // With no row on the backend and an unreadable copy, the built-in list is what remains: 4 items,
  // or 3 when referral is hidden.
  backend.table("app_config").clear();
  EXPECT_EQ(test::await(loadComingSoon(&backend, db.get(), {"referral"})).items.size(), 3);
  EXPECT_EQ(test::await(loadComingSoon(&backend, db.get(), {})).items.size(), 4);

  // Items that are not an array give an empty list instead of an error, and a switch missing from
  // the JSON counts as on.
  d = ComingSoonData::fromJson(Json::parse(R"({"enabled":false,"items":{"a":1}})"), {});
  EXPECT_FALSE(d.enabled);
  EXPECT_TRUE(d.suggestionsEnabled);
  EXPECT_TRUE(d.items.isEmpty());
}

// The screen's list leaves out the referral item only where the programme runs.
TEST_F(RemoteContentTest, TheScreensListFollowsTheReferralSwitch) {
  for (const bool referral : {false, true}) {
    SCOPED_TRACE(referral);
    // The fixture owns the database through its unique_ptr, so the shared pointer given to the
    // provider has a deleter that does nothing; an ordinary one would delete the database twice.
    ProviderContainer c(std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                                              referralEnabledProvider.overrideWithValue(std::make_shared<bool>(referral))});
    AsyncCell<ComingSoonPtr>& cell = c.read(comingSoonProvider);
    // The provider loads asynchronously, and its value may be read only once it has arrived.
    ASSERT_TRUE(test::waitFor([&] { return cell.value().hasValue(); }, 2000));
    QStringList keys;
    for (const ComingSoonItem& i : cell.value().value()->items) keys << i.key;
    EXPECT_EQ(keys.contains("referral"), !referral) << keys.join(",").toStdString();
    EXPECT_EQ(keys.size(), referral ? 3 : 4);
  }
}

TEST_F(RemoteContentTest, BlogFeedParseSortAndCache) {
  FakeSite site;
  BlogRepo repo(*db, &site);
  site.body = QByteArray(R"([
    {"slug":"a","date":"2024-05-01","titles":{"en":"A"},"urls":{"en":"https://s/a/"}},
    {"slug":"b","date":"2024-06-15","titles":{"en":"B","ur":"Bay"},"urls":{"en":"https://s/b/","ur":"https://s/ur/b/"}},
    {"slug":"c","titles":{"en":"C"},"urls":{"en":"https://s/c/"}},
    {"titles":{"en":"no slug"},"urls":{"en":"x"}},
    {"slug":"d","titles":{"en":"D"},"urls":{"en":""}},
    "junk"])");
  const auto posts = test::await(repo.fetchFresh());
  ASSERT_TRUE(posts);
  // Posts a, b and c are kept. The one without a slug, the one with an empty English address and
  // the bare string are dropped. Order is newest first, with the undated c last: b, a, c.
  ASSERT_EQ(posts->size(), 3);
  EXPECT_EQ((*posts)[0].titleEn, "B");
  EXPECT_EQ((*posts)[2].titleEn, "C");
  EXPECT_EQ((*posts)[0].title("ur"), "Bay");
  // Post a has no Urdu texts, so its title and address fall back to English. The thumbnail still
  // takes the language asked for, appended to that English address.
  EXPECT_EQ((*posts)[1].title("ur"), "A");
  EXPECT_EQ((*posts)[1].url("ur"), "https://s/a/");
  EXPECT_EQ((*posts)[1].thumbUrl("ur"), "https://s/a/og-ur.png");

  site.body = QByteArray(R"({"posts":[]})");  // not a list: the copy stays
  EXPECT_FALSE(test::await(repo.fetchFresh()));
  // A value of the wrong type anywhere, even in a post that would be dropped, makes the
  // feed unreadable: nothing is taken and the copy stays.
  const char* unreadable[] = {
      R"([{"slug":7,"titles":{},"urls":{"en":"x"}}])",
      R"([{"slug":"e","titles":{"en":"E"},"urls":{"en":"x"}},{"date":20240101,"titles":{},"urls":{"en":"y"}}])",
      R"([{"slug":"e","titles":{"en":"E"},"urls":{"en":"x"}},{"slug":"f","category":5,"titles":"F","urls":{"en":"y"}}])",
      R"([{"slug":"e","titles":{"en":"E"},"urls":{"en":"x"}},{"slug":"g","titles":{"ur":1},"urls":{"en":""}}])",
  };
  // Three of these bodies begin with a post that is valid by itself, so an empty result shows that
  // the whole feed is refused, not just the bad entry.
  for (const char* body : unreadable) {
    site.body = QByteArray(body);
    EXPECT_FALSE(test::await(repo.fetchFresh())) << body;
  }
  // The fetch now brings nothing, and load answers with the three posts saved by the first good
  // fetch, untouched by the failed ones in between.
  site.body.reset();
  EXPECT_EQ(test::await(repo.load()).size(), 3);

  const auto t = [](const char* title, const char* date = "") {
    BlogPost p;
    p.category = "tutorials";
    p.titleEn = title;
    p.date = date;
    return p;
  };
  // Numbered classes come first in order of their number, whatever the case of the word; a plain
  // text sort would put Class 10 before Class 2. The others follow from the oldest date to the
  // newest.
  const auto sorted = tutorialPosts({t("Class 2"), t("Class 10"), t("Welcome", "2024-02"), t("class 1"), t("Intro", "2024-01")});
  QStringList titles;
  for (const auto& p : sorted) titles.append(p.titleEn);
  EXPECT_EQ(titles, (QStringList{"class 1", "Class 2", "Class 10", "Intro", "Welcome"}));
  EXPECT_FALSE(t("Lesson 4").classNo());
  // The site is fetched over HTTPS only.
  HttpSiteFetcher plain(QUrl("http://127.0.0.1:9"));
  EXPECT_FALSE(test::await(plain.get(BlogRepo::kFeedPath)));
  BlogPost tips;
  tips.category = "tips";
  EXPECT_EQ(tips.categoryLabel(), "Tips");
}

// A site that takes the connection and never answers: the fetch under way when the
// fetcher goes (an account closing) ends at once, with nothing, instead of waiting for
// ever on a reply the fetcher's manager deletes.
TEST(SiteFetch, AFetchUnderWayEndsWithNothingWhenTheFetcherGoes) {
  // It accepts the TCP connection but sends no byte, so the TLS handshake cannot finish and the
  // request stays open.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  auto fetcher = std::make_unique<HttpSiteFetcher>(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort())));
  struct Outcome {
    bool done = false;
    std::optional<QByteArray> body;
  };
  auto out = std::make_shared<Outcome>();
  // The lambda captures nothing and takes its arguments by value: parameters are copied into the
  // coroutine's frame, while captures would live in the lambda object. The shared outcome stays
  // valid however long the coroutine runs.
  auto run = [](QCoro::Task<std::optional<QByteArray>> fetch, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
    o->body = co_await fetch;
    o->done = true;
  };
  auto running = run(fetcher->get(QString::fromLatin1(BlogRepo::kFeedPath)), out);
  // Waits until the fetch has reached the server; otherwise the fetcher could be destroyed before
  // any request was under way.
  ASSERT_TRUE(test::waitFor([&] { return silent.hasPendingConnections(); }, 5000));
  EXPECT_FALSE(out->done);
  fetcher.reset();
  // Checked with no turn of the event loop in between, so the waiting coroutine has to be resumed
  // while the fetcher is being destroyed.
  EXPECT_TRUE(out->done);
  EXPECT_FALSE(out->body);
}

}  // namespace
}  // namespace qirvane
