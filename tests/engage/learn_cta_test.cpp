// The learn card's daily walk through the calls to action, the new-video notice,
// closing either; the coming-soon page and sending a suggestion; the computer page.
#include "engage/learn_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/providers/clock_step.h"
#include "core/theme/icons.h"
#include "features/common/kit/snack_bar.h"
#include "features/learn/coming_soon_screen.h"
#include "features/learn/computer_setup_screen.h"
#include "features/learn/learn_screens.h"
#include "features/common/home/learn_controls.h"
#include "features/common/home/learn_cta_card.h"
#include "features/common/money/money_screen_kit.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class LearnCtaTest : public test::LearnFixture {
 protected:
  static LearnCta cta(const QString& id, qint64 position, const QString& audience = QStringLiteral("both")) {
    LearnCta c;
    c.id = id;
    c.position = position;
    c.audience = audience;
    c.hookEn = QStringLiteral("Write your first udhaar in 30 seconds");
    return c;
  }
  LearnData data(QList<LearnCta> ctas, QList<LearnVideo> videos = {}) {
    LearnData d;
    d.ctas = std::move(ctas);
    d.videos = std::move(videos);
    return d;
  }
  QString shown(LearnCtaCard& card) {
    test::await(card.resolve());
    settle();
    return card.cta() ? card.cta()->id : card.newVideo() ? QStringLiteral("video:") + card.newVideo()->id : QString();
  }
  static QString snackText() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* s = qobject_cast<SnackBar*>(w); s && s->isVisible()) return s->message();
    return {};
  }
};

TEST_F(LearnCtaTest, OneCallToActionADayThenTheFreshVideo) {
  setData(data({cta("A", 1), cta("B", 2)}));
  LearnCtaCard card(*container);
  settle();
  EXPECT_EQ(shown(card), "A");
  EXPECT_EQ(shown(card), "A");
  EXPECT_EQ(events, QStringList{"A:shown"});
  clock.days(1);
  EXPECT_EQ(shown(card), "B");
  EXPECT_TRUE(card.state().done.contains("A"));
  // Every call done: the video of 29 hours ago is announced (measured from day 3).
  clock.days(1);
  LearnData withVideo = data({cta("A", 1), cta("B", 2)}, {test::learnVideo(QStringLiteral("v29"), QStringLiteral("tips"), 1, 29)});
  setData(withVideo);
  EXPECT_EQ(shown(card), "video:v29");
  EXPECT_EQ(card.state().done, (QSet<QString>{"A", "B"}));
  EXPECT_FALSE(card.state().currentId.has_value());
  EXPECT_EQ(events, (QStringList{"A:shown", "B:shown"}));
  // Closing it hides it for good; a later one waits for the next day.
  card.dismissNewVideo();
  EXPECT_EQ(shown(card), "");
  withVideo.videos << test::learnVideo(QStringLiteral("v1"), QStringLiteral("tips"), 2, 1);
  setData(withVideo);
  EXPECT_EQ(shown(card), "");
  clock.days(1);
  EXPECT_EQ(shown(card), "video:v1");  // the next day v1 (25 hours old) is announced; v29 never again
}

TEST_F(LearnCtaTest, ClosingAndWhoSeesWhat) {
  LearnCta needs5 = cta("P", 0);
  needs5.minPlaylistVideos = 5;
  needs5.targetId = QStringLiteral("PL-x");
  QList<LearnVideo> four;
  for (int i = 0; i < 4; ++i) four << test::learnVideo(QStringLiteral("x%1").arg(i), QStringLiteral("tips"), i, -1, QStringLiteral("PL-x"));
  setData(data({needs5, cta("A", 1), cta("B", 2), cta("E", 3, QStringLiteral("employee"))}, four));
  LearnCtaCard card(*container);
  settle();
  EXPECT_EQ(shown(card), "A");  // P is skipped with four videos
  card.dismissCta();
  settle();
  EXPECT_EQ(events.last(), "A:dismissed");
  EXPECT_EQ(shown(card), "");
  clock.days(1);
  EXPECT_EQ(shown(card), "B");
  EXPECT_TRUE(card.state().done.contains("A"));
  // A fifth video makes P eligible at its place; staff see only their calls.
  four << test::learnVideo(QStringLiteral("x5"), QStringLiteral("tips"), 5, -1, QStringLiteral("PL-x"));
  setData(data({needs5, cta("A", 1), cta("B", 2), cta("E", 3, QStringLiteral("employee"))}, four));
  clock.days(1);
  EXPECT_EQ(shown(card), "P");
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  clock.days(1);
  EXPECT_EQ(shown(card), "E");
  // The layout editor's preview resolves but ignores taps.
  LearnCtaCard* preview = newHomeLearnPreview(*container, nullptr);
  std::unique_ptr<LearnCtaCard> owned(preview);
  settle();
  preview->dismissCta();
  settle();
  EXPECT_NE(events.last(), "E:dismissed");
}

// Left open past midnight, with no return to the foreground: the card closed yesterday
// comes back with the next call to action, and the one shown yesterday moves on.
TEST_F(LearnCtaTest, LeftOpenPastMidnightTheCardMovesOn) {
  setData(data({cta("A", 1), cta("B", 2), cta("C", 3)}));
  LearnCtaCard card(*container);
  settle();
  EXPECT_EQ(shown(card), "A");
  card.dismissCta();
  settle();
  EXPECT_FALSE(card.cta().has_value());
  const auto nextDayShows = [&](const QString& id) {
    clock.days(1);
    container->read(clockStepProvider).check();
    return test::waitFor([&] { return card.cta() && card.cta()->id == id; }, 5000);
  };
  EXPECT_TRUE(nextDayShows(QStringLiteral("B")));
  EXPECT_TRUE(nextDayShows(QStringLiteral("C")));
  EXPECT_TRUE(test::waitFor([&] { return events.size() >= 4; }, 5000));
  EXPECT_EQ(events, (QStringList{"A:shown", "A:dismissed", "B:shown", "C:shown"}));
}

TEST_F(LearnCtaTest, NoCallsNoVideoAndTheIntroTarget) {
  setData(data({}, {test::learnVideo(QStringLiteral("v1"), QStringLiteral("tips"), 1, 1)}));
  LearnCtaCard card(*container);
  settle();
  EXPECT_EQ(shown(card), "");
  EXPECT_FALSE(card.isVisible() && card.height() > 0 && card.cta());
  // An intro without a configured video opens the course playlist.
  LearnCta intro = cta("I", 1);
  intro.targetKind = QStringLiteral("intro");
  intro.targetId = QStringLiteral("PL-intro");
  setData(data({intro}));
  EXPECT_EQ(shown(card), "I");
  LearnData withIntro = data({intro});
  withIntro.config.introVideoId = QStringLiteral("intro1");
  setData(withIntro);
  card.tapCta();
  settle();
  EXPECT_EQ(opened, QStringList{"https://www.youtube.com/watch?v=intro1"});
  EXPECT_EQ(events.last(), "I:clicked");
}

// The call to action draws its picture over the gradient once it has come (the gradient
// alone until then); the announced video shows its thumbnail, or a mark when it cannot
// come, and a long title on two lines with the pill below them.
TEST_F(LearnCtaTest, PicturesAndTheVideosTwoLines) {
  LearnCta a = cta("A", 1);
  const QString address = QStringLiteral("https://cdn.qirvane.app/learn/cta-a.png");
  a.imageUrl = address;
  setData(data({a}));
  QWidget page;
  page.resize(460, 300);
  auto* card = new LearnCtaCard(*container, nullptr, &page);
  card->setGeometry(0, 0, 420, 236);
  page.show();
  EXPECT_EQ(shown(*card), "A");
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->asked, QStringList{address});
  // Far right, where the reading shade has faded out.
  const auto colourAt = [card] { return card->grab().toImage().pixelColor(card->width() - 2, card->height() / 2); };
  const QColor gradient = colourAt();
  EXPECT_FALSE(card->pictureShown());
  pictures->answer(address, test::pngOf({800, 450}, QColor(10, 160, 60)));
  settle();
  EXPECT_TRUE(card->pictureShown());
  const QColor drawn = colourAt();
  EXPECT_NE(drawn, gradient);
  EXPECT_GT(drawn.green(), 140);
  EXPECT_LT(drawn.red(), 30);

  // Every call done: the fresh video with a long title.
  container->read(userPrefsProvider).set(QString::fromLatin1(kLearnCtaStateKey), QStringLiteral(R"({"done":["A"]})"));
  LearnVideo v = test::learnVideo(QStringLiteral("v2"), QStringLiteral("tips"), 1, 2);
  v.title = QStringLiteral("How to write udhaar, take payments and send reminders to every customer in one minute");
  setData(data({a}, {v}));
  EXPECT_EQ(shown(*card), "video:v2");
  EXPECT_TRUE(pictures->asked.contains(v.thumb16x9Url()));
  const QStringList lines = card->newVideoTitleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_GE(card->height(), 34 + 2 * QFontMetrics(walletFont(14, 700)).lineSpacing() + 6 + 32);
  pictures->answer(v.thumb16x9Url(), test::pngOf({320, 180}, QColor(200, 30, 40)));
  settle();
  EXPECT_TRUE(card->pictureShown());
  EXPECT_EQ(card->grab().toImage().pixelColor(40, card->height() / 2), QColor(200, 30, 40));
  test::savePng(&page, QStringLiteral("learn_cta_new_video"));
}

// A store that refuses every write (a full disk) ends nothing: the closed card stays
// closed with an error shown, the hub opens without its visit stored, and a video whose
// watched mark cannot be kept still opens.
TEST_F(LearnCtaTest, WritesTheStoreRefusesEndNothing) {
  setData(data({cta("A", 1)}, {test::learnVideo(QStringLiteral("v1"), QStringLiteral("tips"), 1, 2)}));
  QWidget page;
  page.resize(460, 300);
  auto* card = new LearnCtaCard(*container, nullptr, &page);
  card->setGeometry(0, 0, 420, 236);
  page.show();
  EXPECT_EQ(shown(*card), "A");
  for (const char* op : {"INSERT", "UPDATE"})
    db->connection().run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON user_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(QLatin1String(op)));
  card->dismissCta();
  settle();
  EXPECT_FALSE(card->cta().has_value());
  EXPECT_FALSE(snackText().isEmpty()) << "the failed write is told";
  LearnScreen hub(*container);
  hub.resize(800, 900);
  hub.show();
  hub.renderNow();
  settle();
  EXPECT_TRUE(hub.isVisible());
  LearnVideoCard* video = hub.findChild<LearnVideoCard*>(QStringLiteral("learnVideo_v1"));
  ASSERT_TRUE(video);
  QTest::mouseClick(video, Qt::LeftButton);
  settle();
  EXPECT_EQ(opened, QStringList{LearnVideo{.id = QStringLiteral("v1")}.youtubeUrl()});
}

TEST_F(LearnCtaTest, SuggestionSending) {
  QList<Payload> bodies;
  Payload answer = Payload().set("ok", true).set("replied", true);
  QWidget* shown = nullptr;
  QStringList sendLooks;  // the send button while each suggestion is on its way
  backend.setFunction(QStringLiteral("feature-suggestion"), [&](const Payload& body) {
    bodies << body;
    if (auto* send = shown ? shown->findChild<QPushButton*>(QStringLiteral("suggestSend")) : nullptr) {
      const QWidget* ring = send->findChild<QWidget*>(QStringLiteral("busyRing"));
      sendLooks << send->text() + (ring && ring->isVisibleTo(send) ? QStringLiteral("(ring)") : QString());
    }
    return answer;
  });
  QWidget window;
  window.resize(500, 700);
  SuggestSheet sheet(*container, &window);
  shown = &sheet;
  window.show();
  // Four characters after trimming are refused and nothing is sent.
  sheet.setText(QStringLiteral("  abcd  "));
  test::await(sheet.send());
  EXPECT_EQ(snackText(), "Please write a little more.");
  EXPECT_TRUE(bodies.isEmpty());
  // An answer without "ok" true counts as a failure; the text stays.
  answer = Payload().set("ok", false);
  sheet.setCategory(QStringLiteral("problem"));
  sheet.setText(QStringLiteral(" abcde "));
  test::await(sheet.send());
  EXPECT_EQ(snackText(), "Could not send. Please check your internet and try again.");
  EXPECT_FALSE(sheet.sent());
  ASSERT_EQ(bodies.size(), 1);
  EXPECT_EQ(bodies[0].str("text"), "abcde");
  EXPECT_EQ(bodies[0].str("category"), "problem");
  EXPECT_EQ(bodies[0].str("platform"), "desktop");
  EXPECT_EQ(bodies[0].str("business"), "");  // no business row: empty, never missing
  answer = Payload().set("ok", true);
  test::await(sheet.send());
  EXPECT_TRUE(sheet.sent());
  EXPECT_EQ(sheet.thanksText(), "Got it — thank you! Your idea is with the Qirvane team.");
  EXPECT_EQ(sendLooks, QStringList({"(ring)", "(ring)"}));
  test::await(sheet.send());  // sent is final
  EXPECT_EQ(bodies.size(), 2);
  SuggestSheet second(*container, &window);
  second.setText(QStringLiteral("Bulk SMS please"));
  answer = Payload().set("ok", true).set("replied", true);
  test::await(second.send());
  EXPECT_EQ(second.thanksText(), "Got it — thank you! We have emailed you a confirmation.");
  EXPECT_EQ(second.category(), "feature");
}

TEST_F(LearnCtaTest, ComingSoonListAndComputerSetup) {
  auto cell = std::make_shared<AsyncCell<ComingSoonPtr>>();
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                       comingSoonProvider.overrideWithValue(cell)});
  ComingSoonScreen soon(c);
  soon.renderNow();
  EXPECT_EQ(soon.itemTitles().size(), 4);  // built-in list while loading, referral included
  EXPECT_TRUE(soon.itemTitles().contains("Referral program with rewards"));
  ComingSoonData remote;
  remote.suggestionsEnabled = false;
  remote.items = {ComingSoonItem{QStringLiteral("x"), QStringLiteral("Bulk SMS"), QString(), QStringLiteral("rocket_ship")}};
  cell->setData(std::make_shared<const ComingSoonData>(remote));
  settle();
  soon.renderNow();
  EXPECT_EQ(soon.itemTitles(), QStringList{"Bulk SMS"});
  EXPECT_EQ(soon.suggestButton(), nullptr);
  EXPECT_EQ(soon.findChild<QLabel*>("comingSoonSuggestIntro"), nullptr);
  EXPECT_NE(soon.findChild<QLabel*>("comingSoonNoDates"), nullptr);
  EXPECT_EQ(soon.findChild<QLabel*>("comingSoonIcon_x")->property("iconName").toString(), "outlined/auto_awesome");

  ComputerSetupScreen setup(*container);
  setup.renderNow();
  EXPECT_EQ(setup.openButton()->text(), computerSetupSite().host());
  EXPECT_TRUE(setup.stepText(0).contains(computerSetupSite().host()));
  setup.openButton()->click();
  settle();
  EXPECT_EQ(opened, QStringList{computerSetupSite().toString()});
}

// With nothing to show, the layout editor's preview is a 16 : 9 banner whose two texts
// keep to two lines each above the pill, however narrow.
// The icon names a coming-soon row may carry, each drawn as the glyph it names.
TEST(ComingSoonIcons, EachNameShowsItsOwnGlyph) {
  struct Case {
    const char* name;
    const char* icon;
  } cases[] = {{"bar_chart", "outlined/bar_chart"},   {"trending_up", "round/trending_up"},
               {"star", "round/star_outline"},        {"cloud", "outlined/cloud"},
               {"pie_chart", "outlined/pie_chart_outline"}, {"people", "outlined/people_outline"},
               {"rocket_ship", "outlined/auto_awesome"}};
  for (const Case& c : cases) {
    const ComingSoonItem item{QStringLiteral("x"), QStringLiteral("Item"), QString(), QString::fromLatin1(c.name)};
    EXPECT_EQ(comingSoonIcon(item), QString::fromLatin1(c.icon)) << c.name;
    EXPECT_TRUE(IconRegistry::has(comingSoonIcon(item))) << c.icon;
  }
}

TEST_F(LearnCtaTest, ThePreviewsBannerKeepsItsTextsAboveThePill) {
  setData(data({}));
  eachLook([&](const QString& suffix, QSize size) {
    QWidget page;
    auto* l = new QVBoxLayout(&page);
    l->setContentsMargins(16, 16, 16, 16);
    const int width = size.width() < 600 ? 240 : 460;
    page.setFixedWidth(width + 32);
    LearnCtaCard* preview = newHomeLearnPreview(*container, &page);
    l->addWidget(preview);
    l->addStretch(1);
    page.resize(width + 32, 420);
    page.show();
    test::await(preview->resolve());
    settle();
    QWidget* banner = preview->findChild<QWidget*>(QStringLiteral("learnPreviewBanner"));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_GE(banner->height(), std::min(banner->width(), 560) * 9 / 16);
    EXPECT_GE(banner->height(), banner->heightForWidth(banner->width()));
    test::savePng(&page, "learn_preview" + suffix);
  });
}

TEST_F(LearnCtaTest, Looks) {
  setData(data({cta("A", 1)}));
  eachLook([&](const QString& suffix, QSize size) {
    QWidget page;
    page.resize(size.width(), 420);
    auto* card = new LearnCtaCard(*container, nullptr, &page);
    card->setGeometry(16, 16, size.width() - 32, (size.width() - 32) * 9 / 16);
    page.show();
    test::await(card->resolve());
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&page, "learn_cta" + suffix)).size(), 0);
    ComingSoonScreen soon(*container);
    soon.resize(size);
    soon.show();
    soon.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&soon, "learn_coming_soon" + suffix)).size(), 0);
    ComputerSetupScreen setup(*container);
    setup.resize(size);
    setup.show();
    setup.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&setup, "learn_computer_setup" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
