// The learn hub and its lists: which sections and rows show for the content, the
// staff flag and the watched set; opening videos and articles; and how they look.
#include "engage/learn_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "core/account/app_mode.h"
#include "core/theme/qirvane_theme.h"
#include "entry/feature_hooks.h"
#include "features/common/home/learn_controls.h"
#include "features/common/kit/snack_bar.h"
#include "features/learn/learn_screens.h"
#include "features/more/more_screen.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class LearnScreensTest : public test::LearnFixture {
 protected:
  template <typename T>
  static QStringList names(QWidget* root, const QString& prefix) {
    QStringList out;
    for (T* w : root->findChildren<T*>())
      if (w->objectName().startsWith(prefix)) out << w->objectName().mid(prefix.size());
    return out;
  }
  static bool has(QWidget* root, const QString& name) { return root->findChild<QWidget*>(name) != nullptr; }
  // course, tips and shorts videos, each published an hour apart.
  static LearnData content(int course, int tips, int shorts) {
    LearnData d;
    int hour = 1;
    for (int i = 1; i <= course; ++i) d.videos << test::learnVideo(QStringLiteral("c%1").arg(i), QStringLiteral("course"), i, hour++);
    for (int i = 1; i <= tips; ++i) d.videos << test::learnVideo(QStringLiteral("t%1").arg(i), QStringLiteral("tips"), i, hour++);
    for (int i = 1; i <= shorts; ++i) d.videos << test::learnVideo(QStringLiteral("s%1").arg(i), QStringLiteral("shorts"), i, hour++);
    return d;
  }
};

TEST(LearnDuration, Texts) {
  const std::pair<qint64, const char*> cases[] = {{0, ""},         {-5, ""},         {5, "0:05"},       {59, "0:59"},
                                                  {60, "1:00"},    {61, "1:01"},     {725, "12:05"},   {3599, "59:59"},
                                                  {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(LearnScreensTest, HubSectionsFollowTheContent) {
  LearnScreen hub(*container);
  hub.renderNow();
  EXPECT_TRUE(has(&hub, "learnLoading"));
  // Two course videos hide the course row; three show it. Newest shows at most 7.
  setData(content(2, 4, 3));
  hub.renderNow();
  EXPECT_EQ(hub.titleText(), "Learn Qirvane");
  EXPECT_FALSE(has(&hub, "learnSection_course"));
  EXPECT_TRUE(has(&hub, "learnSection_tips"));
  EXPECT_TRUE(has(&hub, "learnSection_shorts"));
  EXPECT_EQ(names<LearnVideoCard>(&hub, "learnVideo_").size(), 7 + 4 + 3);
  setData(content(3, 0, 0));
  hub.renderNow();
  EXPECT_TRUE(has(&hub, "learnSection_course"));
  EXPECT_FALSE(has(&hub, "learnSection_tips"));
  // Learning switched off: the empty view though videos exist.
  LearnData off = content(3, 3, 3);
  off.config.enabled = false;
  setData(off);
  hub.renderNow();
  EXPECT_TRUE(has(&hub, "learnEmpty"));
  EXPECT_TRUE(has(&hub, "learnEmptyMark"));
  EXPECT_TRUE(has(&hub, "learnFollowRow"));
  EXPECT_EQ(names<QWidget>(&hub, "learnFollow_"), (QStringList{"youtube", "facebook", "instagram", "tiktok", "whatsapp"}));
}

TEST_F(LearnScreensTest, StaffSeeOnlyVideosMarkedForThemAndPinsNothingElse) {
  LearnData d = content(3, 2, 0);
  d.videos[4].employeeVisible = true;  // t2
  setData(d);
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  LearnScreen pinnedHidden(*container, QStringLiteral("c1"));
  pinnedHidden.renderNow();
  EXPECT_FALSE(has(&pinnedHidden, "learnPinned"));
  EXPECT_EQ(names<LearnVideoCard>(&pinnedHidden, "learnVideo_"), (QStringList{"t2", "t2"}));  // newest row and tips row
  d.videos[4].employeeVisible = false;
  setData(d);
  pinnedHidden.renderNow();
  EXPECT_TRUE(has(&pinnedHidden, "learnEmpty"));
  container->read(appModeProvider).set(appmode::kShopkeeper);
  settle();
  LearnScreen pinned(*container, QStringLiteral("c1"));
  pinned.renderNow();
  EXPECT_TRUE(has(&pinned, "learnPinned"));
}

TEST_F(LearnScreensTest, TheVisitSetsWhatCountsAsNew) {
  setData(content(3, 0, 0));
  LearnScreen first(*container);
  settle();
  // No earlier visit: only the newest dated video is new.
  EXPECT_EQ(container->read(learnNewVideoIdsProvider), (QSet<QString>{"c1"}));
  EXPECT_TRUE(learnLastOpened(container->read(userPrefsProvider)).has_value());
  clock.ms += 3600 * 1000;
  LearnData later = content(3, 0, 0);
  later.videos << test::learnVideo(QStringLiteral("c9"), QStringLiteral("course"), 9, 0);
  setData(later);
  LearnScreen second(*container);
  settle();
  EXPECT_EQ(container->read(learnNewVideoIdsProvider), (QSet<QString>{"c9"}));
}

// The More hub's learning card follows the content as it loads and as Learn is opened:
// "NEW" comes with a new video, goes once Learn has been visited, and the card goes when
// the content switches learning off.
TEST_F(LearnScreensTest, TheMoreHubsLearningCardFollowsTheContent) {
  container->read(appModeProvider).set(appmode::kShopkeeper);
  bindFeatureHooks(*container);
  MoreScreen more(*container);
  more.resize(390, 844);
  more.show();
  settle();
  more.renderNow();
  auto pill = [&more] { return more.findChild<QLabel*>(QStringLiteral("moreLearnNew")); };
  ASSERT_TRUE(more.entryKeys().contains("moreLearn"));
  EXPECT_EQ(pill(), nullptr);

  setData(content(3, 0, 0));
  ASSERT_TRUE(test::waitFor([&] { return pill() != nullptr; }, 2000));
  // The first visit keeps the newest video new; after the next one nothing is.
  for (int visit = 0; visit < 2; ++visit) {
    LearnScreen hub(*container);
    settle();
    clock.ms += 3600 * 1000;
  }
  EXPECT_TRUE(test::waitFor([&] { return pill() == nullptr; }, 2000));
  EXPECT_TRUE(more.entryKeys().contains("moreLearn"));

  LearnData off = content(3, 0, 0);
  off.config.enabled = false;
  setData(off);
  EXPECT_TRUE(test::waitFor([&] { return !more.entryKeys().contains("moreLearn"); }, 2000));
}

// A mouse cannot pull the list down: the bar's refresh button (and F5) reloads it.
TEST_F(LearnScreensTest, TheBarsRefreshButtonReloadsTheContent) {
  setData(content(3, 0, 0));
  LearnScreen hub(*container);
  hub.resize(390, 844);
  hub.show();
  settle();
  hub.renderNow();
  auto* button = hub.findChild<QToolButton*>(QStringLiteral("learnRefresh"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->toolTip(), "Refresh");
  {
    Language ur(*container, AppLanguage::ur);
    settle();
    hub.renderNow();
    EXPECT_EQ(button->toolTip(), "Taaza karein");
  }
  // The run ends and the button is offered again.
  button->click();
  EXPECT_TRUE(test::waitFor([&] { return !hub.refreshing(); }, 3000));
  EXPECT_TRUE(button->isEnabled());
  auto* ring = button->findChild<QWidget*>(QStringLiteral("busyRing"));
  EXPECT_TRUE(!ring || !ring->isVisible()) << "the ring stops with the run";
  EXPECT_FALSE(button->icon().isNull()) << "and the icon comes back";
  QTest::keyClick(&hub, Qt::Key_F5);
  EXPECT_TRUE(test::waitFor([&] { return !hub.refreshing() && button->isEnabled(); }, 3000));
}

TEST_F(LearnScreensTest, PlaylistPagesByKind) {
  setData(content(12, 3, 4));
  setWatched({"c2", "c5", "c7"});
  LearnPlaylistScreen course(*container, QStringLiteral("PL-qirvane-course"));
  course.renderNow();
  EXPECT_EQ(course.titleText(), "Complete Course");
  EXPECT_EQ(course.findChild<QLabel*>("learnProgressText")->text(), "3/12 watched");
  auto* bar = course.findChild<QProgressBar*>("learnProgress");
  EXPECT_EQ(bar->value() * 4, bar->maximum());
  QStringList numbers;
  for (LearnVideoTile* t : course.findChildren<LearnVideoTile*>()) numbers << t->numberText();
  EXPECT_EQ(numbers.size(), 12);
  EXPECT_EQ(numbers.first(), "1");
  EXPECT_EQ(numbers.last(), "12");
  EXPECT_EQ(course.findChild<LearnVideoTile*>("learnTile_c2")->statusText(), "Watched");
  EXPECT_EQ(course.findChild<LearnVideoTile*>("learnTile_c3")->statusText(), "1:21");

  LearnPlaylistScreen tips(*container, QStringLiteral("PL-qirvane-tips"));
  tips.renderNow();
  EXPECT_EQ(tips.titleText(), "Tips & Tricks");
  EXPECT_EQ(tips.findChild<QProgressBar*>(), nullptr);
  EXPECT_EQ(tips.findChild<LearnVideoTile*>()->numberText(), "");
  LearnPlaylistScreen shorts(*container, QStringLiteral("PL-qirvane-shorts"));
  shorts.renderNow();
  EXPECT_TRUE(has(&shorts, "learnShortsGrid"));
  LearnPlaylistScreen unknown(*container, QStringLiteral("nowhere"));
  unknown.renderNow();
  EXPECT_EQ(unknown.titleText(), "All videos");
  EXPECT_TRUE(has(&unknown, "learnEmpty"));
}

// The course bar fills a quarter in the success colour on the line-coloured track, in the
// theme it was built in and in the one it changes to while open.
TEST_F(LearnScreensTest, TheCourseBarReadsInEitherThemeAndFollowsAChange) {
  setData(content(12, 3, 4));
  setWatched({"c2", "c5", "c7"});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "light to dark" : "dark to light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeLight() : buildQirvaneThemeDark());
    LearnPlaylistScreen course(*container, QStringLiteral("PL-qirvane-course"));
    course.renderNow();
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    course.renderNow();
    auto* bar = course.findChild<QProgressBar*>("learnProgress");
    ASSERT_TRUE(bar);
    bar->resize(200, bar->height());
    const QImage img = bar->grab().toImage();
    EXPECT_EQ(img.pixelColor(12, img.height() / 2).rgb(), sky().good.rgb());    // within the quarter
    EXPECT_EQ(img.pixelColor(150, img.height() / 2).rgb(), sky().line.rgb());   // the track beyond
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST_F(LearnScreensTest, RecentListStopsAtFifteen) {
  for (const int count : {15, 16}) {
    setData(content(count, 0, 0));
    LearnRecentVideosScreen recent(*container);
    recent.renderNow();
    EXPECT_EQ(recent.findChildren<LearnVideoTile*>().size(), 15) << count;
    EXPECT_EQ(has(&recent, "learnAllVideos"), count == 16);
  }
  LearnAllVideosScreen all(*container);
  all.renderNow();
  EXPECT_EQ(all.findChildren<LearnVideoTile*>().size(), 16);
  EXPECT_EQ(all.findChildren<LearnVideoTile*>().first()->video().id, "c1");  // newest first
}

TEST_F(LearnScreensTest, ArticleChipsAndTutorials) {
  setData(content(1, 0, 0));
  posts->setPosts({test::blogPost("Price list", "news", "2026-02-01"), test::blogPost("Stock tips", "guides", "2026-01-01"),
                   test::blogPost("Old news", "news", "2025-12-01")});
  LearnArticlesScreen articles(*container);
  articles.renderNow();
  EXPECT_EQ(names<LearnChip>(&articles, "learnChip"), (QStringList{"All", "_news", "_guides"}));
  EXPECT_EQ(articles.findChild<LearnChip*>("learnChip_news")->label(), "News");  // label capitalised, filter by stored text
  articles.findChild<LearnChip*>("learnChip_news")->tap();
  articles.renderNow();
  EXPECT_EQ(articles.findChildren<BlogArticleView*>().size(), 2);
  articles.findChild<LearnChip*>("learnChipAll")->tap();
  articles.renderNow();
  EXPECT_EQ(articles.findChildren<BlogArticleView*>().size(), 3);
  posts->setPosts({test::blogPost("Price list", "news", "2026-02-01")});
  articles.renderNow();
  EXPECT_FALSE(has(&articles, "learnChipAll"));  // one category: no chip bar
  LearnTutorialsScreen tutorials(*container);
  tutorials.renderNow();
  EXPECT_TRUE(has(&tutorials, "learnEmpty"));
  EXPECT_FALSE(has(&tutorials, "learnTutorialsIntro"));
  posts->setPosts({test::blogPost("Lesson extra", "tutorials", "2026-01-01"), test::blogPost("Class 2: Stock", "tutorials", "2026-02-01"),
                   test::blogPost("Class 1: Udhaar", "tutorials", "2026-03-01")});
  tutorials.renderNow();
  EXPECT_TRUE(has(&tutorials, "learnTutorialsIntro"));
  QStringList order;
  for (BlogArticleView* v : tutorials.findChildren<BlogArticleView*>()) order << v->titleText();
  EXPECT_EQ(order, (QStringList{"Class 1: Udhaar", "Class 2: Stock", "Lesson extra"}));
}

TEST_F(LearnScreensTest, OpeningVideosAndArticles) {
  const LearnVideo v = test::learnVideo(QStringLiteral("vid1"), QStringLiteral("tips"), 1);
  QWidget host;
  host.resize(400, 300);
  host.show();
  // A launch that opens nothing leaves the video unwatched.
  launchAnswer = false;
  test::await(openLearnVideo(&host, container.get(), v));
  EXPECT_TRUE(watchedVideos(container->read(userPrefsProvider)).isEmpty());
  EXPECT_EQ(opened, QStringList{"https://www.youtube.com/watch?v=vid1"});
  launchAnswer = true;
  test::await(openLearnVideo(&host, container.get(), v));
  test::await(openLearnVideo(&host, container.get(), v));
  EXPECT_EQ(watchedVideos(container->read(userPrefsProvider)), (QSet<QString>{"vid1"}));
  EXPECT_EQ(*container->read(userPrefsProvider).get(QStringLiteral("learn_watched")), "[\"vid1\"]");
  // An article whose launch throws is tried once more.
  opened.clear();
  launchThrows = true;
  test::await(openArticle(&host, QStringLiteral("https://qirvane.app/blog/a/")));
  EXPECT_EQ(opened.size(), 2);
  // A link that does not parse opens nothing and fails quietly.
  opened.clear();
  launchThrows = false;
  test::await(openExternal(QStringLiteral("not a link")));
  EXPECT_TRUE(opened.isEmpty());
}

// Thumbnails show the placeholder while their picture comes, then the picture; every
// address is fetched once however often it shows; a fetch that fails, a body that is not
// a picture or a picture of absurd size leaves the mark and is not asked for again.
TEST_F(LearnScreensTest, ThumbnailsDrawTheirPictureOnceItComes) {
  LearnData d = content(3, 4, 0);
  setData(d);
  const BlogPost post = test::blogPost("Why a khata book helps your shop", "guides", "2026-02-01");
  posts->setPosts({post});
  LearnScreen hub(*container);
  hub.resize(800, 1400);
  hub.show();
  hub.renderNow();
  settle();
  ASSERT_TRUE(pictures);
  QStringList unique = pictures->asked;
  unique.removeDuplicates();
  EXPECT_EQ(unique, pictures->asked) << "one fetch an address";
  EXPECT_TRUE(pictures->asked.contains(post.thumbUrl(QStringLiteral("en"))));

  const auto thumbOf = [&hub](const QString& id) {
    LearnVideoCard* card = hub.findChild<LearnVideoCard*>(QStringLiteral("learnVideo_") + id);
    return card ? card->thumb() : nullptr;
  };
  const auto colourAt = [](QWidget* w) { return w->grab().toImage().pixelColor(w->width() / 4, w->height() / 2); };
  LearnThumb* thumb = thumbOf(QStringLiteral("t1"));
  ASSERT_TRUE(thumb);
  EXPECT_FALSE(thumb->pictureShown());
  EXPECT_EQ(colourAt(thumb), sky().fill) << "the plain placeholder while it comes";
  pictures->answer(d.videos[3].thumbnailUrl(), test::pngOf({480, 360}, QColor(200, 30, 40)));
  settle();
  EXPECT_TRUE(thumb->pictureShown());
  EXPECT_EQ(colourAt(thumb), QColor(200, 30, 40));

  const struct {
    const char* id;
    std::optional<QByteArray> body;
  } refused[] = {
      {"t2", std::nullopt},
      {"t3", QByteArray("<html>not found</html>")},
      {"t4", test::pngOf({5000, 4}, Qt::blue)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    LearnThumb* t = thumbOf(QString::fromLatin1(c.id));
    ASSERT_TRUE(t);
    pictures->answer(LearnVideo{.id = QString::fromLatin1(c.id)}.thumbnailUrl(), c.body);
    settle();
    EXPECT_FALSE(t->pictureShown());
    EXPECT_EQ(colourAt(t), sky().fill);
  }
  const qsizetype askedBefore = pictures->asked.size();
  hub.renderNow();
  settle();
  EXPECT_EQ(pictures->asked.size(), askedBefore) << "nothing asked again after the page rebuilt";
  EXPECT_TRUE(thumbOf(QStringLiteral("t1"))->pictureShown()) << "a new card draws the kept picture at once";

  pictures->answer(post.thumbUrl(QStringLiteral("en")), test::pngOf({1200, 630}, QColor(20, 90, 200)));
  settle();
  BlogArticleView* article = hub.findChild<BlogArticleView*>(QStringLiteral("learnArticle"));
  ASSERT_TRUE(article);
  EXPECT_TRUE(article->thumb()->pictureShown());
}

// Only https is fetched: any other address fails at once, with no request.
TEST(LearnPictures, OnlyHttpsIsFetched) {
  RemotePictures pictures(std::make_unique<HttpPictureFetcher>());
  for (const char* url : {"http://127.0.0.1:9/a.png", "file:///etc/hostname", "https:///no-host.png", ""}) {
    EXPECT_TRUE(pictures.picture(QString::fromLatin1(url)).isNull()) << url;
    if (*url) {
      EXPECT_TRUE(pictures.failed(QString::fromLatin1(url))) << url;
    }
  }
}

TEST_F(LearnScreensTest, Looks) {
  LearnData d = content(4, 3, 4);
  d.videos.first().publishedAt = clock.now().addSecs(-60);
  setData(d);
  setWatched({"c2"});
  posts->setPosts({test::blogPost("Class 1: Udhaar likhna", "tutorials", "2026-01-01"),
                   test::blogPost("Why a khata book helps your shop", "guides", "2026-02-01"),
                   test::blogPost("Ramadan stock plan", "news", "2026-02-03")});
  eachLook([&](const QString& suffix, QSize size) {
    LearnScreen hub(*container, QStringLiteral("c1"));
    hub.resize(size);
    hub.show();
    hub.renderNow();
    settle();
    // The pictures come (kept for the later looks); one address stays away, so its mark shows.
    int shade = 0;
    for (const QString& url : pictures->held.keys())
      pictures->answer(url, url.contains(u"/t1/") ? std::nullopt
                                                   : std::optional(test::pngOf({480, 270}, QColor::fromHsv((shade++ * 47) % 360, 90, 200))));
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&hub, "learn_hub" + suffix)).size(), 0);
    LearnPlaylistScreen course(*container, QStringLiteral("PL-qirvane-course"));
    course.resize(size);
    course.show();
    course.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&course, "learn_course" + suffix)).size(), 0);
    LearnArticlesScreen articles(*container);
    articles.resize(size);
    articles.show();
    articles.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&articles, "learn_articles" + suffix)).size(), 0);
  });
}

// The follow row's buttons stand out from the page in both themes: each round button
// shows its rim against the page colour, the short-video network's black one too.
TEST_F(LearnScreensTest, FollowButtonsShowTheirRoundShapeOnEveryPage) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    const QColor page = sky().canvas;
    QWidget host;
    QWidget* row = learnFollowRow(QStringLiteral("Follow Qirvane"), &host);
    row->resize(400, 120);
    host.resize(400, 120);
    host.show();
    settle();
    for (QWidget* button : row->findChildren<QWidget*>()) {
      if (!button->objectName().startsWith(QStringLiteral("learnFollow_"))) continue;
      QImage img(button->size(), QImage::Format_ARGB32);
      img.fill(page);
      button->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
      // The strongest difference from the page along the disc's left edge.
      int contrast = 0;
      for (int x = 1; x <= 4; ++x)
        contrast = std::max(contrast, std::abs(QColor(img.pixel(x, img.height() / 2)).lightness() - page.lightness()));
      EXPECT_GE(contrast, 40) << button->objectName().toStdString() << (dark ? " dark" : " light");
    }
    test::savePng(row, dark ? QStringLiteral("learn_follow_row_dark") : QStringLiteral("learn_follow_row_light"));
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
