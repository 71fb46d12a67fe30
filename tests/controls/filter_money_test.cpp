/*
 * Checks the filter kit (pulse, chips, tiles, filter shell, undo pill) and the money direction
 * controls by driving real widgets with clicks and keys, then reading their state, geometry or
 * grabbed pixels. Callbacks feed local counters or optionals, which show both that a control asked
 * for something and that it left its own state to its owner. Widgets settle through the event loop
 * before they are measured. Tests of animation timing create a SteppedAnimations once their
 * widgets are at rest; from then on animation time moves by explicit steps, and its destructor
 * switches instant animations back on for the tests that follow.
 */
#include <QAnimationDriver>
#include <QApplication>
#include <QScrollArea>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/money/money_direction.h"
#include "features/wallets/wallet_filter_page.h"

namespace qirvane {
namespace {

using test::settle;

// The pulse compares each trigger with the one before it. A repeated 3 adds nothing, and 0 adds
// nothing but is still remembered, which is why the last 4 counts again: 4, 0, 4 gives two pulses,
// while 4, 4 gives one.
TEST(FilterPulse, PulsesOnlyOnAChangeToANonZeroTrigger) {
  struct Step {
    int trigger;
    int pulsesAfter;
  };
  FilterPulse pulse(0, new QWidget);
  for (const Step& s : {Step{3, 1}, Step{3, 1}, Step{0, 1}, Step{4, 2}, Step{4, 2}, Step{0, 2}, Step{4, 3}}) {
    pulse.setTrigger(s.trigger);
    EXPECT_EQ(pulse.pulses(), s.pulsesAfter) << "trigger " << s.trigger;
  }
  FilterPulse first(5, new QWidget);
  EXPECT_EQ(first.pulses(), 0) << "a first build never pulses";
}

TEST(FilterPulse, StrengthRisesQuicklyAndFallsSlowly) {
  // These points fit two straight lines: up from 0 to 1 by t = 0.3, then down to 0 at t = 1. For
  // example 0.65 lies halfway down the fall: (1 - 0.65) / 0.7 = 0.5.
  const std::pair<double, double> cases[] = {{0, 0}, {0.15, 0.5}, {0.3, 1}, {0.65, 0.5}, {1, 0}};
  for (auto [t, p] : cases) EXPECT_NEAR(FilterPulse::strength(t), p, 1e-9) << t;
  // Deepest at 225 ms: 1.5 % smaller and at 35 % opacity.
  EXPECT_NEAR(1 - 0.65 * FilterPulse::strength(225.0 / 750), 0.35, 1e-9);
}

TEST(FilterChipField, FourDigitsOnlyAndTapSelectsTheNumber) {
  QWidget host;
  auto* edit = new QLineEdit;
  QStringList edits;
  auto* chip = new FilterChipField(edit, [&](const QString& s) { edits << s; }, QStringLiteral("days"), &host);
  chip->resize(chip->sizeHint());
  host.show();
  // The letter and the dash are dropped and the fifth digit is refused, so seven keystrokes leave
  // 1234.
  QTest::keyClicks(edit, QStringLiteral("12a3-45"));
  EXPECT_EQ(edit->text(), QStringLiteral("1234"));
  EXPECT_GE(edit->width(), QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("8888")));
  edit->setText(QStringLiteral("30"));
  // The click goes to the chip near its corner, not to the edit. Because it selects the whole
  // number, the next key replaces 30 instead of making 307.
  test::click(chip, {2, 2});
  EXPECT_EQ(edit->selectedText(), QStringLiteral("30"));
  QTest::keyClicks(edit, QStringLiteral("7"));
  EXPECT_EQ(edit->text(), QStringLiteral("7"));
  EXPECT_EQ(edits.last(), QStringLiteral("7"));
  EXPECT_EQ(chip->objectName(), QStringLiteral("custNotBoughtCustom"));
  EXPECT_EQ(edit->objectName(), QStringLiteral("custNotBoughtDays"));
}

TEST(FilterTile, BadgeVeilAndChips) {
  int taps = 0;
  // Every tile made here shares the one tap counter, so an unchanged count later also shows that
  // no other chip fired. The tiles have no parent and are deleted at the end of the test.
  auto makeTile = [&](QString summary, bool veiled, std::optional<QString> note) {
    auto* chip = new FilterChip(QStringLiteral("All"), false, [&] { ++taps; });
    auto* tile = new FilterTile(QStringLiteral("round/tag"), QStringLiteral("Balance"), QString(), false, summary, false,
                                veiled, note, chip);
    tile->resize(360, tile->heightForWidth(360));
    tile->show();
    return std::pair{tile, chip};
  };
  auto [plain, plainChip] = makeTile(QString(), false, std::nullopt);
  EXPECT_FALSE(plain->showsBadge());
  test::click(plainChip);
  EXPECT_EQ(taps, 1);
  // The tap has run the callback, yet the chip stays unselected: selection is for the owner to
  // set.
  EXPECT_FALSE(plainChip->isSelected()) << "a chip never selects itself";
  auto [longBadge, c2] = makeTile(QString(60, QLatin1Char('W')), false, std::nullopt);
  // Sixty wide letters need far more room than this, so the badge is held at a fixed greatest
  // width.
  EXPECT_EQ(longBadge->badgeRect().width(), 116);
  auto [veiled, veiledChip] = makeTile(QString(), true, std::nullopt);
  // Veiled without a note: the controls are dimmed and locked, but there is no text to show. The
  // note appears only when the tile is given one, as in the next tile.
  EXPECT_FALSE(veiled->showsVeilNote());
  EXPECT_NEAR(veiled->controlsOpacity(), 0.38, 1e-6);
  test::clickAt(veiled, veiledChip->geometry().center());
  EXPECT_EQ(taps, 1) << "a veiled tile's controls ignore taps";
  auto [noted, c4] = makeTile(QString(), true, QStringLiteral("Turn off the other filter first"));
  EXPECT_TRUE(noted->showsVeilNote());
  // In place: veiling locks the controls, lifting the veil frees them again.
  plain->setState({.active = true, .summary = QStringLiteral("Due"), .money = false, .veiled = true, .veilNote = std::nullopt});
  test::clickAt(plain, plainChip->geometry().center());
  EXPECT_EQ(taps, 1);
  EXPECT_NEAR(plain->controlsOpacity(), 0.38, 1e-6);
  EXPECT_TRUE(plain->showsBadge());
  // A default state has no veil and no summary, so the same chip, never rebuilt, takes taps again
  // and the count goes from 1 to 2.
  plain->setState({});
  test::clickAt(plain, plainChip->geometry().center());
  EXPECT_EQ(taps, 2);
  EXPECT_NEAR(plain->controlsOpacity(), 1.0, 1e-6);
  for (auto* t : {plain, longBadge, veiled, noted}) delete t;
}

// A selected chip keeps its accent fill wherever it sits: alone, inside a tile (veiled
// or not) and inside a pulsing wrapper. A chip's shadow is a graphics effect; an
// effect around the tile's controls used to make the chip drop its fill.
TEST(FilterTile, SelectedChipsPaintTheirFill) {
  struct Case {
    const char* name;
    bool veiled;
    bool pulsed;
  };
  // Read once, before either theme scope is opened, so the same accent is expected in light and in
  // dark.
  const QColor accent = sky().brand;
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const Case& c : {Case{"plain", false, false}, Case{"veiled", true, false}, Case{"pulsed", false, true}}) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      auto* holder = new QWidget;
      auto* row = new QHBoxLayout(holder);
      row->setContentsMargins(0, 0, 0, 0);
      auto* selected = new FilterChip(QStringLiteral("Due"), true, {});
      row->addWidget(new FilterChip(QStringLiteral("All"), false, {}));
      row->addWidget(selected);
      row->addStretch();
      auto* tile = new FilterTile(QStringLiteral("round/tag"), QStringLiteral("Balance"), QString(), true,
                                  QStringLiteral("Due"), false, c.veiled, std::nullopt, holder);
      // The widget that is shown, grabbed and deleted is the outermost one: the tile itself, or
      // the pulse wrapped round it. Sample points must be mapped to this widget, not to the tile.
      QWidget* top = tile;
      // A non-zero trigger at construction does not start a pulse, so the wrapper is sampled at
      // rest and the chip has its full size.
      if (c.pulsed) top = new FilterPulse(3, tile);
      top->resize(360, tile->heightForWidth(360));
      top->show();
      settle();
      const QImage shot = top->grab().toImage();
      // Six pixels in from the chip's left edge and halfway down, to land on the fill before the
      // label starts.
      const QPoint at = selected->mapTo(top, QPoint(6, selected->height() / 2));
      // The grabbed image is in device pixels while the mapped point is in logical ones. At a
      // ratio of 2, the point (20, 40) is read at (40, 80).
      const QColor got = shot.pixelColor(at * shot.devicePixelRatio());
      // Veiled controls are seen at 38 % through the card's surface (sampled beside the controls).
      const QColor surface = shot.pixelColor(QPoint(6, at.y()) * shot.devicePixelRatio());
      const QColor want = c.veiled ? lerpColor(surface, accent, FilterTile::style().veilOpacity) : accent;
      // A veiled pixel is a blend of the accent with a surface colour that is itself sampled from
      // the picture, so it gets more slack for each colour channel.
      const int tolerance = c.veiled ? 10 : 6;
      EXPECT_NEAR(got.red(), want.red(), tolerance) << got.name().toStdString() << " want " << want.name().toStdString();
      EXPECT_NEAR(got.green(), want.green(), tolerance);
      EXPECT_NEAR(got.blue(), want.blue(), tolerance);
      test::savePng(top, QStringLiteral("filter_tile_selected_chip_%1_%2").arg(c.name, dark ? "dark" : "light"));
      delete top;
    }
  }
}

// The wallet filter page with a direction, a sort and an author picked: each picked
// chip is drawn filled inside its tile.
TEST(FilterTile, WalletFilterPageShowsItsPickedChips) {
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    QWidget window;
    window.resize(480, 1200);  // the page opens as a bottom sheet: room for every section
    window.show();
    WalletFilterPageArgs args;
    args.filter.direction = QStringLiteral("in");
    args.filter.sort = QStringLiteral("oldest");
    args.filter.createdBy = QStringLiteral("u1");
    args.currentUserId = QStringLiteral("u1");
    // The author picked in the filter, u1, must be among the members for there to be a chip to
    // show as picked.
    args.members = {{QStringLiteral("u1"), QStringLiteral("Owner")}, {QStringLiteral("u2"), QStringLiteral("Saima")}};
    args.sources = {QStringLiteral("cash")};
    args.labelOf = [](const QString& s) { return s; };
    openWalletFilterPage(&window, args);
    settle();
    QWidget* page = nullptr;
    // The search runs through every descendant of the window and skips hidden ones, since the
    // sheet places the page somewhere below the window and not directly in it.
    for (QWidget* w : window.findChildren<QWidget*>())
      if (w->objectName() == QLatin1String("walletFilterPage") && w->isVisible()) page = w;
    ASSERT_TRUE(page);
    page->resize(440, 900);  // every section in view, its chips in their wraps
    settle();
    // Grab after the second settle: the resize just above moves the chips to new places in their
    // wraps, and the positions read below must match the picture.
    const QImage shot = page->grab().toImage();
    int selected = 0;
    // The page sits in a sheet that may be shorter than the page: what counts is the
    // page's own scrolled view, as the picture shows it.
    auto* view = page->findChild<QScrollArea*>();
    ASSERT_TRUE(view);
    for (FilterChip* chip : page->findChildren<FilterChip*>()) {
      // Chips scrolled out of the page's view are not in the picture.
      const QPoint probe(6, chip->height() / 2);
      // The probe point is tested rather than the whole chip, so a chip that is partly cut off
      // still counts as long as the pixel to be read is in view.
      if (!chip->isSelected() || !view->viewport()->rect().contains(chip->mapTo(view->viewport(), probe))) continue;
      ++selected;
      const QColor got = shot.pixelColor(chip->mapTo(page, QPoint(6, chip->height() / 2)) * shot.devicePixelRatio());
      EXPECT_EQ(got.name().toStdString(), sky().brand.name().toStdString()) << chip->label().toStdString();
    }
    // Direction, sort and author give one chip each. Without this count the loop would also pass
    // if it had found no selected chip to check.
    EXPECT_GE(selected, 3);
    test::savePng(page, QStringLiteral("wallet_filter_page_%1").arg(dark ? "dark" : "light"));
    ASSERT_TRUE(NavStack::of(page));
    // Close the page through its own stack and let that finish before the window goes out of
    // scope.
    NavStack::of(page)->pop();
    settle();
  }
}

class FilterShellTest : public ::testing::Test {
 protected:
  // Puts a base page under the shell so that closing the shell has a page to return to, then
  // starts waiting on the push. The returned handle reports done, and holds the result, once the
  // shell is closed. The stack must be showing and settled before buttons are clicked.
  std::shared_ptr<test::Started<NavResult>> open(FilterShell* shell) {
    stack.resize(420, 700);
    stack.pushPage(new QWidget, QStringLiteral("base"));
    auto run = test::start(stack.push(shell, QStringLiteral("filters")));
    stack.show();
    settle();
    return run;
  }
  NavStack stack;
};

TEST_F(FilterShellTest, ApplyResultsAndCount) {
  struct Case {
    std::optional<QString> label;
    bool expected;
  };
  // Both passes use the same stack, so the second opens on top of what the first left. Applying
  // without a label gives false as the result; with a label it gives true.
  for (const Case& c : {Case{std::nullopt, false}, Case{QStringLiteral("Show 12"), true}}) {
    auto* shell = new FilterShell(Strings::english(), {}, 3, true, [] {}, c.label);
    EXPECT_EQ(shell->countText(), QStringLiteral("3 filters"));
    auto run = open(shell);
    shell->applyButton()->click();
    settle();
    // These are ASSERTs because the next lines dereference the value, which is there only when the
    // run is done and has a result.
    ASSERT_TRUE(run->done);
    ASSERT_TRUE(run->value->hasValue());
    EXPECT_EQ(run->value->value->toBool(), c.expected);
  }
  auto* quiet = new FilterShell(Strings::romanUrdu(), {}, 0, false, [] {});
  EXPECT_EQ(quiet->countText(), QString());
  EXPECT_EQ(quiet->findChild<AutoText*>(QStringLiteral("filterTitle"))->text(), Strings::romanUrdu()[Txt::filters]);
  EXPECT_EQ(quiet->resetButton(), nullptr);
  // This shell was not pushed onto a stack, so the test has to delete it itself.
  delete quiet;
  auto* inactive = new FilterShell(Strings::hinglish(), {}, 2, false, [] {});
  EXPECT_EQ(inactive->resetButton(), nullptr) << "no reset while nothing is active, whatever the count";
  EXPECT_EQ(inactive->countText(), QStringLiteral("2 filters"));
  delete inactive;
}

TEST_F(FilterShellTest, OwnApplyDecidesAndBackClosesWithNothing) {
  int applied = 0;
  // With its own apply handler the shell leaves closing to that handler. This one only counts, so
  // the run stays open until the back button ends it with no value, which a caller can tell apart
  // from an applied false.
  auto* shell = new FilterShell(Strings::english(), {}, 0, false, [] {}, std::nullopt, [&] { ++applied; });
  auto run = open(shell);
  shell->applyButton()->click();
  settle();
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(run->done);
  shell->findChild<QPushButton*>(QStringLiteral("filterBack"))->click();
  settle();
  ASSERT_TRUE(run->done);
  EXPECT_FALSE(run->value->hasValue());
}

// A veiled tile's controls take neither Tab nor keys; lifting the veil gives them back.
TEST(FilterTile, AVeiledTileTakesNoKeys) {
  QWidget host;
  auto* l = new QVBoxLayout(&host);
  auto* before = new QLineEdit(&host);
  int taps = 0;
  auto* chip = new FilterChip(QStringLiteral("All"), false, [&] { ++taps; });
  auto* tile = new FilterTile(QStringLiteral("round/tag"), QStringLiteral("Balance"), QString(), false, QString(), false,
                              true, std::nullopt, chip);
  l->addWidget(before);
  l->addWidget(tile);
  host.show();
  // Qt reports a focus widget only for the active window, so without this the focus checks below
  // would see null.
  QApplication::setActiveWindow(&host);
  test::settle();
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), chip) << "Tab passes a veiled tile's chips by";
  // Tab has just passed the chip by, so focus is asked for directly and the key is sent to the
  // chip itself. This checks the second barrier: even a key that gets there must not run the
  // callback.
  chip->setFocus();
  QTest::keyClick(chip, Qt::Key_Space);
  EXPECT_EQ(taps, 0) << "Space does not run a veiled chip";
  tile->setState({});
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), chip);
  QTest::keyClick(chip, Qt::Key_Space);
  EXPECT_EQ(taps, 1);
}

// The pill shows in its place whether it is made before its page shows or on a page
// already showing, and whatever the owner calls after making it.
TEST(FilterUndoPill, ShowsInPlaceMadeBeforeOrAfterItsHostShows) {
  // What the owner does with the pill after making it. Combined with the two orders of showing the
  // host, this gives six cases that must all end in the same place.
  enum class Then { Nothing, SetShown, Show };
  for (const bool madeAfter : {false, true})
    for (const Then then : {Then::Nothing, Then::SetShown, Then::Show}) {
      SCOPED_TRACE(testing::Message() << (madeAfter ? "after" : "before") << " " << int(then));
      QWidget host;
      host.resize(400, 400);
      if (madeAfter) {
        host.show();
        test::settle();
      }
      auto* pill = new FilterUndoPill(QStringLiteral("Sale turned off"), std::nullopt, QStringLiteral("Undo"), {}, &host);
      if (then == Then::SetShown) pill->setShown(true);
      if (then == Then::Show) pill->show();
      if (!madeAfter) host.show();
      test::settle();
      EXPECT_TRUE(pill->isVisible());
      // The action's label keeps its own small heavy type.
      const QFont actionFont = pill->findChild<QPushButton*>(QStringLiteral("filterUndoAction"))->font();
      EXPECT_EQ(actionFont.weight(), QFont::ExtraBold);
      EXPECT_NEAR(actionFont.pointSizeF(), 12.5 * 0.75, 0.01);
      // The pill keeps its hinted height, 14 px at either side and 78 px below. With a hint of 50
      // in a host of 400 by 400 it would lie at y = 272 and be 372 wide.
      const int h = pill->sizeHint().height();
      EXPECT_EQ(pill->geometry(), QRect(14, 400 - 78 - h, 400 - 28, h));
      // The deep shadow lies under the pill and darkens the page just below it.
      ASSERT_TRUE(pill->shadow());
      EXPECT_TRUE(pill->shadow()->isVisible());
      EXPECT_TRUE(pill->shadow()->geometry().contains(pill->geometry()));
      // Compares two pixels in one column on a white page: one 8 px under the pill, one 20 px from
      // the top, well away from it. The lower must be darker by more than 10 steps of lightness.
      if (then == Then::Nothing) {
        host.setAutoFillBackground(true);
        host.setPalette(QPalette(Qt::white));
        const QImage shot = host.grab().toImage();
        const int below = pill->geometry().bottom() + 8, x = pill->geometry().center().x();
        EXPECT_LT(QColor(shot.pixel(x, below)).lightness(), QColor(shot.pixel(x, 20)).lightness() - 10);
      }
      // The pill has to follow its host: 300 wide gives a pill of 272, and its top moves to 422
      // less its height.
      host.resize(300, 500);
      test::settle();
      EXPECT_EQ(pill->geometry(), QRect(14, 500 - 78 - h, 300 - 28, h));
    }
}

TEST(FilterUndoPill, BarDrainsOverFiveSeconds) {
  ScopedVirtualTime time;
  int undo = 0;
  FilterUndoPill pill(QStringLiteral("Balance turned off"), std::nullopt, QStringLiteral("Undo"), [&] { ++undo; });
  EXPECT_DOUBLE_EQ(pill.barFraction(), 1.0);
  time.advance(2500);
  EXPECT_DOUBLE_EQ(pill.barFraction(), 0.5);
  // 5500 ms have now passed, more than the whole five seconds, so this also checks that the
  // fraction stops at 0 and does not go negative.
  time.advance(3000);
  EXPECT_DOUBLE_EQ(pill.barFraction(), 0.0);
  pill.actionButton()->click();
  EXPECT_EQ(undo, 1);
}

// Steps Qt's animations by hand, so timings can be checked without waiting.
class SteppedAnimations : public QAnimationDriver {
 public:
  // Instant mode has to be off or there would be no run of frames to measure. Once installed, the
  // driver is where Qt's animations take their time from, so they stand still until step is
  // called.
  SteppedAnimations() {
    AnimationSpeed::setInstant(false);
    install();
  }
  // Instant mode is set to on, not to whatever it was before, so the tests that come later run
  // without waiting for animations.
  ~SteppedAnimations() override {
    uninstall();
    AnimationSpeed::setInstant(true);
  }
  qint64 elapsed() const override { return now_; }
  // Moves all running animations on by ms. The first tick, at the unchanged time, lets an
  // animation that has only just started take its zero there; otherwise part of the step could be
  // lost. Steps add up: two of 125 end a 250 ms fade.
  void step(qint64 ms) {
    test::settle();  // animations start a few turns of the loop later
    advance();                       // a tick at the start time
    now_ += ms;
    advance();
  }

 private:
  qint64 now_ = 0;
};

TEST(FilterUndoPill, SlidesFor350MsAndFadesFor250MsBothWays) {
  QWidget host;
  host.resize(400, 400);
  auto* pill = new FilterUndoPill(QStringLiteral("Sale turned off"), std::nullopt, QStringLiteral("Undo"), {}, &host);
  host.show();
  test::settle();
  // Read while the pill is at rest and before the stepped clock exists, so this is the final place
  // that later positions are compared with.
  const int shownY = pill->y();
  EXPECT_EQ(shownY, 400 - 78 - pill->height());
  EXPECT_EQ(pill->x(), 14);
  // Hidden means lower by 0.4 of the pill's height, cut to whole pixels: a height of 52 would give
  // 20.
  const int hiddenY = shownY + int(0.4 * pill->height());
  auto opacity = [pill] { return static_cast<QGraphicsOpacityEffect*>(pill->graphicsEffect())->opacity(); };

  SteppedAnimations clock;
  pill->setShown(false);
  EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a hidden pill takes no input";
  clock.step(125);
  EXPECT_NEAR(opacity(), 0.5, 0.05) << "the fade runs evenly over 250 ms";
  clock.step(125);
  EXPECT_FALSE(pill->isVisible()) << "faded out after 250 ms";
  EXPECT_GT(pill->y(), hiddenY) << "the slide is still running, past its end";
  // 125 + 125 + 100 makes 350 ms. The pill has been invisible for the last 100 of them, but its
  // position must still reach the hidden place.
  clock.step(100);
  EXPECT_EQ(pill->y(), hiddenY) << "the slide settles after 350 ms";

  pill->setShown(true);
  clock.step(125);
  EXPECT_TRUE(pill->isVisible());
  EXPECT_NEAR(opacity(), 0.5, 0.05);
  clock.step(125);
  EXPECT_DOUBLE_EQ(opacity(), 1.0);
  EXPECT_LT(pill->y(), shownY) << "a slight overshoot before it settles";
  clock.step(100);
  EXPECT_EQ(pill->y(), shownY);
  EXPECT_FALSE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));

  // A new pill (each "Clear" makes one) enters the same way.
  delete pill;
  auto* next = new FilterUndoPill(QStringLiteral("2 filters turned off"), std::nullopt, QStringLiteral("Undo"), {}, &host);
  auto nextOpacity = [next] { return static_cast<QGraphicsOpacityEffect*>(next->graphicsEffect())->opacity(); };
  // The steps of 40, 85 and 225 stop at 40, 125 and 350 ms: early in the slide, halfway through
  // the fade, and at the end of both. A larger y is lower on the page.
  clock.step(40);
  EXPECT_GT(next->y(), shownY) << "it slides up into place";
  clock.step(85);
  EXPECT_NEAR(nextOpacity(), 0.5, 0.05) << "and fades in";
  clock.step(225);
  EXPECT_DOUBLE_EQ(nextOpacity(), 1.0);
  EXPECT_EQ(next->y(), shownY);
}

TEST(FilterPulse, RunsLinearlyFor750MsDeepestAt225) {
  FilterPulse pulse(0, new QWidget);
  // The size sets the geometry expected below. Shrunk by 1.5 %, 200 by 80 becomes 197 by 78.8,
  // with 1.5 and 0.6 left at the sides, which in whole pixels is 2, 1, 197, 79.
  pulse.resize(200, 80);
  SteppedAnimations clock;
  pulse.setTrigger(2);
  clock.step(225);
  EXPECT_NEAR(pulse.value(), 0.3, 1e-6);
  EXPECT_NEAR(FilterPulse::strength(pulse.value()), 1.0, 1e-6) << "deepest at 225 ms";
  // At its deepest the tile is 1.5 % smaller, about its centre.
  EXPECT_EQ(pulse.child()->geometry(), QRect(2, 1, 197, 79));
  // 225 + 300 = 525 ms, and 525 / 750 = 0.7.
  clock.step(300);
  EXPECT_NEAR(pulse.value(), 0.7, 1e-6) << "linear, no easing";
  clock.step(225);
  EXPECT_DOUBLE_EQ(pulse.value(), 1.0);
  EXPECT_DOUBLE_EQ(FilterPulse::strength(pulse.value()), 0.0) << "the tile looks normal again after 750 ms";
  EXPECT_EQ(pulse.child()->geometry(), QRect(0, 0, 200, 80));
}

// ---- Money direction ------------------------------------------------------------

// A fling to the right flings the money away ("Gave"), one to the left pulls it in
// ("Received"); a slow drag is no fling, and a locked switch takes no fling at all.
TEST(MoneyDirectionSwitch, TapsAndFlings) {
  struct Case {
    bool received;
    const char* gesture;
    std::optional<bool> asked;
  };
  // Received is the right half of the switch. A tap or an arrow key names a side, so right asks
  // for true, whereas a fling names where the money goes, so right asks for false. An empty third
  // value means the callback must not run, as when the side asked for is already set.
  const Case cases[] = {
      {true, "tap right", std::nullopt},    {true, "tap left", false},          {false, "tap left", std::nullopt},
      {false, "tap right", true},           {true, "fling right", false},       {false, "fling left", true},
      {false, "fling right", std::nullopt}, {true, "slow fling right", std::nullopt},
      {false, "slow fling left", std::nullopt}, {true, "locked fling right", std::nullopt},
      {false, "locked fling left", std::nullopt}, {false, "locked tap right", true},
      {false, "key right", true},           {true, "key left", false},
  };
  for (const Case& c : cases) {
    std::optional<bool> asked;
    MoneyDirectionSwitch sw(c.received, [&](bool v) { asked = v; }, QStringLiteral("Received"), QStringLiteral("Gave"),
                            Qt::green, Qt::white);
    sw.resize(208, 60);
    sw.show();
    std::string g = c.gesture;
    // The prefixes are stripped in turn, leaving a plain gesture for the checks below. Locking
    // turns off flings alone: a locked tap still asks.
    if (g.rfind("locked ", 0) == 0) {
      sw.setFlingEnabled(false);
      g = g.substr(7);
    }
    const bool slow = g.rfind("slow ", 0) == 0;
    if (slow) g = g.substr(5);
    if (g == "tap left") test::click(&sw, {30, 30});
    if (g == "tap right") test::click(&sw, {180, 30});
    const bool right = g == "fling right";
    if (g.rfind("fling", 0) == 0) {
      // 40 px sideways within the switch: at once, or over a whole second (40 px/s).
      const QPoint from(right ? 80 : 120, 30), to(right ? 120 : 80, 30);
      QTest::mousePress(&sw, Qt::LeftButton, {}, from);
      // No move is sent between press and release, so the switch has to judge the fling from these
      // two points and the time between them.
      QTest::mouseRelease(&sw, Qt::LeftButton, {}, to, slow ? 1000 : -1);
    }
    if (g == "key right") QTest::keyClick(&sw, Qt::Key_Right);
    if (g == "key left") QTest::keyClick(&sw, Qt::Key_Left);
    EXPECT_EQ(asked, c.asked) << c.gesture << " from " << c.received;
    // The callback is only a request; the thumb stays until the owner answers with setReceived.
    EXPECT_EQ(sw.received(), c.received) << "the switch holds no choice of its own";
  }
}

TEST(MoneyDirectionSwitch, ThumbIsHalfTheInnerWidthAndMovesWhenTheOwnerSaysSo) {
  MoneyDirectionSwitch sw(false, {}, QStringLiteral("Received"), QStringLiteral("Gave"), Qt::red, Qt::white);
  sw.resize(208, 60);
  // 208 less 4 px at both ends leaves 200, so half is 100. The thumb starts at 4 for Gave and at 4
  // + 100 = 104 for Received.
  EXPECT_EQ(sw.thumbRect().width(), 100);
  EXPECT_EQ(sw.thumbRect().left(), 4);
  sw.setReceived(true);
  EXPECT_EQ(sw.thumbRect().left(), 104);

  // The slide takes 240 ms, eased out: well past half way at half time.
  SteppedAnimations clock;
  sw.setReceived(false);
  clock.step(120);
  const qreal half = sw.thumbRect().left();
  // An even slide would be at 104 - 50 = 54 after half the time; easing out puts it closer to 4 by
  // then, though not yet there.
  EXPECT_LT(half, 104 - 50);
  EXPECT_GT(half, 4);
  clock.step(120);
  EXPECT_EQ(sw.thumbRect().left(), 4);
}

TEST(InOutPair, OnlyTheButtonThatIsOnIsTinted) {
  int in = 0, out = 0;
  InOutPair pair(QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Rs 500"), std::nullopt, true, false,
                 [&] { ++in; }, [&] { ++out; }, QStringLiteral("walInBtn"), QStringLiteral("walOutBtn"));
  pair.resize(360, 60);
  pair.show();
  EXPECT_EQ(pair.inButton()->objectName(), QStringLiteral("walInBtn"));
  EXPECT_NE(pair.inButton()->currentFill(), sky().card);
  EXPECT_EQ(pair.outButton()->currentFill(), sky().card);
  // Both buttons keep their own tone whether on or off; being on shows in the fill.
  EXPECT_EQ(pair.inButton()->tone(), money().positive);
  EXPECT_EQ(pair.outButton()->tone(), money().negative);
  test::click(pair.outButton());
  EXPECT_EQ(out, 1);
  EXPECT_EQ(in, 0);
}

TEST(InOutSticky, ExtentAndRebuilds) {
  const struct {
    double scale;
    bool sub;
    int extent;
  } cases[] = {{1, false, 76}, {1, true, 76}, {2, false, 76}, {2, true, 104}, {3, false, 89}};
  // 76 is the least height. Without the second line a scale of 2 still fits in it and 3 needs 89;
  // with it, a scale of 2 already needs 104.
  for (const auto& c : cases) EXPECT_EQ(inOutStickyExtent(c.scale, c.sub), c.extent) << c.scale << c.sub;
  auto* child = new QWidget;
  StickyInOutHeader header(child, Qt::white, 76);
  // Construction counts as the first build. After that, set rebuilds and returns true only when
  // something differs: the same arguments leave the count at 1, then a new height and a new colour
  // bring it to 3.
  EXPECT_EQ(header.rebuilds(), 1);
  EXPECT_FALSE(header.set(child, Qt::white, 76));
  EXPECT_EQ(header.rebuilds(), 1);
  EXPECT_TRUE(header.set(child, Qt::white, 104));
  EXPECT_EQ(header.height(), 104);
  EXPECT_TRUE(header.set(child, Qt::black, 104));
  EXPECT_EQ(header.rebuilds(), 3);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST(FilterUndoPill, TurnedOffTexts) {
  // With no filters turned off there is nothing to say, so no text comes back. One name goes into
  // the title; from two on the title holds the count and the names move to the subtitle.
  EXPECT_FALSE(filtersTurnedOffText(Strings::english(), {}).has_value());
  const auto one = filtersTurnedOffText(Strings::english(), {QStringLiteral("Balance")});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->title, QStringLiteral("Balance turned off"));
  EXPECT_FALSE(one->subtitle.has_value());
  const auto two = filtersTurnedOffText(Strings::english(), {QStringLiteral("Balance"), QStringLiteral("Sale")});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->title, QStringLiteral("2 filters turned off"));
  EXPECT_EQ(*two->subtitle, QString::fromUtf8("Balance \u00B7 Sale"));
  const auto urdu = filtersTurnedOffText(Strings::romanUrdu(), {QStringLiteral("A"), QStringLiteral("B")});
  EXPECT_TRUE(urdu->title.startsWith(QStringLiteral("2 "))) << "the count fills the language's own sentence";
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A chip held narrower than its words gives way in its label; the account's tail stays
// whole. The currency before a figure is set once and follows the field's size.
TEST(FilterChip, TailStaysWholeAndPrefixLeadsTheField) {
  const QString tail = QStringLiteral("\u2022\u2022\u2022\u2022 1234");
  FilterChip plain(QStringLiteral("Meezan Bank current account"), true, {});
  EXPECT_EQ(plain.tail(), QString());
  const auto& st = FilterChip::style();
  const QFont f = controls::fontPx(st.labelSize, st.labelWeight);
  // The space that parts the tail from the label is measured with it, and the width is rounded up,
  // so it matches the room the chip adds for its tail.
  const int tailW = int(std::ceil(controls::textWidth(QLatin1Char(' ') + tail, f)));
  // Two chips whose long labels differ, held at the same narrow width: the tail sits at
  // the same place, drawn whole, in both.
  QImage shots[2];
  int i = 0;
  for (const char* label : {"Meezan Bank current account", "Habib Bank savings for the shop"}) {
    FilterChip chip(QString::fromLatin1(label), true, {});
    chip.setTail(tail);
    if (i == 0) {
      // Only the first label is the same as the plain chip's, so only there is the difference in
      // width due to the tail alone.
      EXPECT_EQ(chip.sizeHint().width(), plain.sizeHint().width() + tailW);
    }
    // Leaves 60 px for the label, less than either text needs, so both chips end up at exactly
    // this width and their tails can be compared.
    chip.setMaximumWidth(tailW + 2 * st.paddingH + 60);
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.width(), tailW + 2 * st.paddingH + 60);
    // Drops the chip's shadow effect so that the picture holds just what the chip itself paints.
    chip.setGraphicsEffect(nullptr);
    QImage shot(chip.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    chip.render(&shot);
    // Cuts out the strip where the tail must be, measured from the right edge inside the padding.
    shots[i++] = shot.copy(QRect(chip.width() - st.paddingH - tailW, 0, tailW, chip.height()));
  }
  EXPECT_EQ(shots[0], shots[1]) << "the tail is not cut by the label";
  // Two empty strips would be equal too, so at least one pixel must differ from the one at the
  // left edge, halfway down, which lies in the leading space.
  bool ink = false;
  for (int x = 0; x < shots[0].width() && !ink; ++x)
    for (int y = 0; y < shots[0].height(); ++y)
      if (shots[0].pixel(x, y) != shots[0].pixel(0, shots[0].height() / 2)) ink = true;
  EXPECT_TRUE(ink);

  QLineEdit field;
  field.resize(200, 40);
  field.show();
  setFieldPrefix(&field, QStringLiteral("Rs "));
  setFieldPrefix(&field, QStringLiteral("PKR "));
  const auto prefixes = field.findChildren<QLabel*>(QStringLiteral("fieldPrefix"));
  ASSERT_EQ(prefixes.size(), 1) << "set again, only the text changes";
  EXPECT_EQ(prefixes[0]->text(), QStringLiteral("PKR "));
  EXPECT_EQ(prefixes[0]->palette().color(QPalette::WindowText), sky().muted);
  EXPECT_GE(field.textMargins().left(), prefixes[0]->geometry().right() - 10);
  field.resize(200, 56);
  EXPECT_EQ(prefixes[0]->height(), 56);
}

}  // namespace
}  // namespace qirvane
