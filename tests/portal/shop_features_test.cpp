// The shop-account page: the rows' entrance timing, the page itself, and the sign-up
// start (straight on with an empty outbox; behind "Saving your changes" with waiting
// rows, waiting for the sync at most 8 s), and how it looks.
#include "portal/payform_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/portal/shop_features.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(ShopFeatureEntrance, RowsStart55MsApartAndTake450) {
  struct Case {
    int row;
    double t;
    double step;
  };
  for (const Case& c : {Case{0, 0.0, 0}, Case{0, 0.45, 1}, Case{1, 0.055, 0}, Case{9, 0.495, 0}, Case{9, 0.945, 1},
                        Case{20, 0.55, 0}, Case{20, 1.0, 1}})
    EXPECT_NEAR(shopFeatureStep(c.row, c.t), c.step, 1e-9) << c.row << " at " << c.t;
  // Eased out: past the halfway point of its time at half way.
  EXPECT_GT(shopFeatureStep(0, 0.225), 0.5);
}

class ShopSignupTest : public test::PayformFixture {
 protected:
  void SetUp() override {
    PayformFixture::SetUp();
    window.resize(420, 860);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, container.get());
    AppRouter::instance().setView(stack);
    page = new ShopFeaturesScreen(*container);
    stack->replaceAll(page, u"/shop-features"_s);
    window.show();
    run(u"DELETE FROM outbox"_s);
    settle();
  }
  void TearDown() override {
    TimerSource::setCurrent(nullptr);
    AppRouter::instance().setView(nullptr);
    PayformFixture::TearDown();
  }
  LoginProgressDialog* progress() { return window.findChild<LoginProgressDialog*>(); }
  QWidget window;
  NavStack* stack = nullptr;
  ShopFeaturesScreen* page = nullptr;
};

TEST_F(ShopSignupTest, EmptyOutboxOpensSignupWithoutProgress) {
  EXPECT_EQ(page->list()->features().size(), 10);
  EXPECT_EQ(page->list()->progress(), 1.0);  // animations end at once here
  bool sawProgress = false;
  page->createButton()->click();
  ASSERT_TRUE(test::waitFor([&] {
    sawProgress = sawProgress || progress();
    return AppRouter::instance().currentLocation() == u"/signup"_s;
  }));
  EXPECT_FALSE(sawProgress);
}

TEST_F(ShopSignupTest, WaitingRowsSyncBehindProgressAtMostEightSeconds) {
  run(u"INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', 'p1', '{}')"_s);
  // A sync that never answers.
  auto never = std::make_shared<NavResultSlot>();
  bool ended = false;
  container->read(syncNowSeamProvider).run = [never, &ended]() -> QCoro::Task<SyncNowOutcome> {
    auto answer = awaitNavResult(never);
    co_await answer;
    ended = true;
    co_return SyncNowOutcome{};
  };
  TimerSource::setCurrent(&clock_);
  page->createButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return progress() != nullptr; }));
  EXPECT_EQ(progress()->steps(), QStringList{u"Saving your changes"_s});
  clock_.advance(7900);
  settle();
  EXPECT_NE(AppRouter::instance().currentLocation(), u"/signup"_s);
  clock_.advance(200);
  ASSERT_TRUE(test::waitFor([&] {
    clock_.advance(100);
    return AppRouter::instance().currentLocation() == u"/signup"_s;
  }));
  // The run that was never cancelled ends now, with nobody waiting for it.
  never->complete(NavResult{});
  ASSERT_TRUE(test::waitFor([&] { return ended; }));
  settle();
  container->read(syncNowSeamProvider).run = nullptr;
}

// The page's texts at their sizes: a style sheet drops a size of a fraction of a pixel
// ("12.5px") and leaves the default font, so each is read back from the widget.
TEST_F(ShopSignupTest, TextsTakeTheirSizes) {
  page->renderNow();
  QLabel* pill = nullptr;
  for (QLabel* l : page->findChild<QWidget*>(u"shopFeaturesHero"_s)->findChildren<QLabel*>())
    if (l->text() == currentStrings()[Txt::freeToStart]) pill = l;
  ASSERT_NE(pill, nullptr);
  const struct {
    const char* what;
    QWidget* widget;
    qreal px;
    int weight;
  } cases[] = {
      {"what you get", page->findChild<QLabel*>(u"shopFeaturesLabel"_s), 12, 800},
      {"account note", page->findChild<QLabel*>(u"shopFeaturesNote"_s), 12.5, 400},
      {"free to start", pill, 12.5, 700},
      {"create button", page->findChild<QPushButton*>(u"shopFeaturesCreate"_s), 15.5, 800},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    c.widget->ensurePolished();
    EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), controls::fontPx(c.px).pointSizeF()) << c.what;
    EXPECT_EQ(c.widget->font().weight(), c.weight) << c.what;
  }
}

TEST_F(ShopSignupTest, Looks) {
  eachPayLook([&](const QString& suffix, QSize size) {
    ShopFeaturesScreen screen(*container);
    screen.resize(size);
    screen.show();
    settle();
    screen.renderNow();
    test::savePng(&screen, u"shop_features"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
