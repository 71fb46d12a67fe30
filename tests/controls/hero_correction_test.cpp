/*
 * Checks how signed amounts are shown and corrected: the balance card, the sheet that asks for a
 * corrected balance, and the card that lists the facts of a correction. Amounts go in as paisa, a
 * hundred to the rupee, and come out as text whose sign or side label carries the direction. The
 * sheet is opened over a small window with the clock pinned, worked through its named child
 * widgets, and its answer is read from the started task once the sheet has gone. Pictures are
 * saved in both themes along the way.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "core/theme/qirvane_theme.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_field.h"
#include "core/util/clock.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/money/correction_sheet.h"

namespace qirvane {
namespace {

using test::settle;

TEST(HeroSign, NegativeAmountsFlipTheSign) {
  struct Case {
    QString sign;
    qint64 paisa;
    QString prefix;
  };
  // The prefix belongs to the direction of the money, so a negative amount swaps plus and minus:
  // "+" with -500 gives "-  ". An empty sign stays empty even for a negative amount. The two
  // spaces are part of the prefix.
  const Case cases[] = {
      {QString(), 500, QString()},       {QString(), -500, QString()},
      {QStringLiteral("+"), 500, QStringLiteral("+  ")}, {QStringLiteral("+"), -500, QStringLiteral("-  ")},
      {QStringLiteral("-"), 500, QStringLiteral("-  ")}, {QStringLiteral("-"), -500, QStringLiteral("+  ")},
  };
  for (const Case& c : cases) EXPECT_EQ(heroResolvedSign(c.sign, c.paisa), c.prefix) << c.sign.toStdString() << c.paisa;
}

// The three stats cover a plain amount, a negative one under a minus sign and one with no amount
// at all. The tests change copies of these options, so the figures here are tied to the texts they
// expect.
BalanceHeroCard::Options heroOptions() {
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/wallet");
  o.title = QStringLiteral("Cash & Bank");
  o.currency = QStringLiteral("PKR");
  o.amountPaisa = 12345600;
  o.sideText = QStringLiteral("Will get");
  o.stats = {{QStringLiteral("round/north_east"), QStringLiteral("Money in"), 5000000, {}, QStringLiteral("+")},
             {QStringLiteral("round/south_west"), QStringLiteral("Money out"), -250000, {}, QStringLiteral("-")},
             {QStringLiteral("outlined/info"), QStringLiteral("Unknown"), std::nullopt, {}, {}}};
  o.footText = QStringLiteral("Opening balances included");
  return o;
}

TEST(BalanceHeroCardTest, HiddenAmountsAndNullStats) {
  BalanceHeroCard card(heroOptions());
  EXPECT_EQ(card.amountText(), QStringLiteral("Rs 123,456"));
  EXPECT_TRUE(card.showsSideText());
  // 5000000 paisa is Rs 50,000, with the resolved sign in front; the main amount above carries no
  // sign.
  EXPECT_EQ(card.statValueText(0), QStringLiteral("+  Rs 50,000"));
  EXPECT_EQ(card.statValueText(1), QStringLiteral("+  Rs 2,500")) << "a minus stat of a negative amount reads plus";
  EXPECT_EQ(card.statValueText(2), QStringLiteral("\u2014"));

  // One card is reused through setOptions, so each step also proves that nothing from the options
  // before it lingers.
  auto o = heroOptions();
  o.hidden = true;
  card.setOptions(o);
  const QString bullets = QStringLiteral("\u2022  \u2022  \u2022");
  EXPECT_EQ(card.amountText(), bullets);
  EXPECT_EQ(card.statValueText(0), bullets);
  EXPECT_EQ(card.statValueText(2), QStringLiteral("\u2014")) << "an unknown figure stays a dash while hidden";
  EXPECT_FALSE(card.showsSideText());

  // Hiding wins over the status text, so "Settled" does not show through the bullets. The font
  // size already follows the status, though, and so does not give way to the hidden state.
  o.statusText = QStringLiteral("Settled");
  card.setOptions(o);
  EXPECT_EQ(card.amountText(), bullets);
  EXPECT_EQ(card.amountFontSize(), BalanceHeroCard::style().statusSize);
  o.hidden = false;
  card.setOptions(o);
  EXPECT_EQ(card.amountText(), QStringLiteral("Settled"));
  // With neither a status nor an amount, the main figure falls back to the same dash as an unknown
  // stat.
  o.statusText.clear();
  o.amountPaisa.reset();
  card.setOptions(o);
  EXPECT_EQ(card.amountText(), QStringLiteral("\u2014"));
}

TEST(BalanceHeroCardTest, EyeTogglesAndPictures) {
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    QWidget window;
    window.resize(420, 260);
    auto* l = new QVBoxLayout(&window);
    int toggled = 0, info = 0;
    auto o = heroOptions();
    // The callbacks only count. The card does not hide its amounts by itself; the caller would
    // have to hand it new options.
    o.onToggleHidden = [&] { ++toggled; };
    o.onInfo = [&] { ++info; };
    auto* card = new BalanceHeroCard(o);
    l->addWidget(card);
    l->addStretch(1);
    window.show();
    settle();
    test::click(card, card->eyeRect().center().toPoint());
    test::click(card, card->infoRect().center().toPoint());
    // A click low on the card, away from both icons: the counts of one each below show that the
    // rest of the card triggers neither callback.
    test::click(card, QPoint(30, card->height() - 30));
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(info, 1);
    EXPECT_FALSE(card->eyeRect().intersects(card->infoRect()));
    test::savePng(&window, dark ? QStringLiteral("controls_hero_card_dark") : QStringLiteral("controls_hero_card_light"));
  }
}

// Holds the window the sheet opens over and the clock it reads. Members are built in the order
// they are declared, so pinned must stay above time, which is made from it, and time above window,
// so that the clock is still pinned while the window and any sheet in it are destroyed.
class CorrectionSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(390, 800);
    auto* l = new QVBoxLayout(&window);
    anchor = new QLabel(QStringLiteral("screen"));
    l->addWidget(anchor);
    window.show();
    settle();
  }
  // Starts the sheet and returns at once with a record that fills in later: done turns true when
  // the sheet closes, and value then holds the result, or nothing if it was dismissed. The first
  // label names the negative side, the second the positive.
  std::shared_ptr<test::Started<std::optional<CorrectionResult>>> open(qint64 current) {
    auto got = test::start(showCorrectBalanceSheet(anchor, QStringLiteral("PKR"), current, stringsFor(AppLanguage::en),
                                                   {QStringLiteral("Advance"), QStringLiteral("To pay")}));
    settle();
    return got;
  }
  // Looked up on each call, so it gives null when no sheet is under the window.
  CorrectBalanceSheet* sheet() { return window.findChild<CorrectBalanceSheet*>(QStringLiteral("correctBalanceSheet")); }
  // The program's clock, pinned: the sheet's date and the last day it offers follow it.
  const QDateTime pinned{QDate(2031, 7, 14), QTime(12, 0)};
  ScopedVirtualTime time{pinned.toMSecsSinceEpoch()};
  QWidget window;
  QLabel* anchor = nullptr;
};

TEST_F(CorrectionSheetTest, StartsFromTheCurrentBalance) {
  test::ThemeScope theme(false);
  auto got = open(-150000);
  ASSERT_TRUE(sheet());
  // -150000 paisa is Rs 1,500 on the negative side. The minus shows up as the label "Advance", and
  // the field below holds the bare 1500, because the chip alone carries the sign.
  EXPECT_EQ(sheet()->nowText(), QStringLiteral("Rs 1,500 \u00B7 Advance"));
  EXPECT_EQ(sheet()->amountField()->text(), QStringLiteral("1500"));
  // The chip's object name changes with the side, Neg or Pos, so finding it by name also checks
  // the direction.
  EXPECT_TRUE(sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirNeg")));
  // The date row: a calendar icon, "Date" in the muted colour and the date in bold.
  auto* date = sheet()->findChild<QPushButton*>(QStringLiteral("balFixDate"));
  ASSERT_TRUE(date);
  EXPECT_FALSE(date->findChild<QLabel*>(QStringLiteral("balFixDateIcon"))->pixmap().isNull());
  auto* caption = date->findChild<QLabel*>(QStringLiteral("balFixDateCaption"));
  auto* value = date->findChild<QLabel*>(QStringLiteral("balFixDateValue"));
  EXPECT_EQ(caption->text(), QStringLiteral("Date"));
  EXPECT_EQ(caption->palette().color(QPalette::WindowText), sky().muted);
  EXPECT_EQ(value->text(), QStringLiteral("14/07/2031"));
  EXPECT_GE(value->font().weight(), QFont::Bold);
  {
    // The calendar runs from 1 January 2000 to a day after the program's now.
    test::click(date);
    settle();
    auto* calendar = window.findChild<QCalendarWidget*>(QStringLiteral("datePickCalendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2031, 7, 15));
    EXPECT_EQ(calendar->selectedDate(), QDate(2031, 7, 14));
    // The calendar has a window of its own; it is closed without a choice before the sheet is
    // pictured.
    calendar->window()->close();
    settle();
  }
  test::savePng(&window, QStringLiteral("controls_correction_sheet_narrow"));
  {
    // The theme changes under the open sheet, and the block ends the dark scope again before the
    // sheet is popped.
    test::ThemeScope dark(true);
    settle();
    test::savePng(&window, QStringLiteral("controls_correction_sheet_narrow_dark"));
  }
  NavStack::of(sheet())->pop();
  settle();
  ASSERT_TRUE(got->done);
  // Two layers: value is the task's answer, and the optional inside it is empty when nothing was
  // saved.
  EXPECT_FALSE(got->value->has_value()) << "dismissed: nothing";

  // A zero balance has no side: no label after the amount, an empty field rather than a "0" to
  // delete, and the direction starts on positive.
  auto zero = open(0);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->nowText(), QStringLiteral("Rs 0"));
  EXPECT_TRUE(sheet()->amountField()->text().isEmpty());
  EXPECT_TRUE(sheet()->positive());
}

// The direction chip stands inside the amount field's end edge (the start edge in a
// right-to-left layout), the typed amount kept clear of it, and names its side.
TEST_F(CorrectionSheetTest, DirectionChipSitsInsideTheAmountFieldsEnd) {
  // The layout direction is set before the sheet opens, so each turn builds a new sheet in that
  // direction.
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
    window.setLayoutDirection(direction);
    auto got = open(-150000);
    ASSERT_TRUE(sheet());
    QLineEdit* amount = sheet()->amountField();
    auto* chip = sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirNeg"));
    ASSERT_TRUE(chip);
    // The chip is a child of the field, so its geometry is in the field's coordinates and can be
    // compared with the field's rect directly.
    EXPECT_EQ(chip->parentWidget(), amount);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(amount->rect().contains(chip->geometry()));
    EXPECT_GE(chip->width(), 60);
    if (direction == Qt::LeftToRight) {
      EXPECT_GE(chip->geometry().left(), amount->width() / 2);
      // The text margin on the chip's side must be at least the chip's width, or a long amount
      // would run underneath it.
      EXPECT_GE(amount->textMargins().right(), chip->width());
    } else {
      EXPECT_LE(chip->geometry().right(), amount->width() / 2);
      EXPECT_GE(amount->textMargins().left(), chip->width());
    }
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Advance"));
    test::click(chip);
    // After the tap the chip answers to the other name, so it is looked up again under "Pos".
    auto* flipped = sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirPos"));
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->accessibleName(), QStringLiteral("To pay"));
    if (direction == Qt::LeftToRight) test::savePng(&window, QStringLiteral("controls_correction_chip_in_field"));
    NavStack::of(sheet())->pop();
    settle();
  }
  window.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(CorrectionSheetTest, SavesTheSignedTargetAndTrimmedNote) {
  auto got = open(0);
  ASSERT_TRUE(sheet());
  QLineEdit* amount = sheet()->amountField();
  // The minus and the comma are refused one key at a time while the digits and the point pass,
  // which leaves 2.50.
  QTest::keyClicks(amount, QStringLiteral("-2,.50"));
  EXPECT_EQ(amount->text(), QStringLiteral("2.50")) << "no comma or minus reaches the field";
  // A zero balance opens on Pos. The clicks take it to Neg, to Pos and to Neg again, and each
  // lookup uses the name the flip before it must have set.
  test::click(sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirPos")));
  test::click(sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirNeg")));
  test::click(sheet()->findChild<QPushButton*>(QStringLiteral("balFixDirPos")));
  EXPECT_FALSE(sheet()->positive()) << "three flips end on the other side";
  EXPECT_EQ(amount->text(), QStringLiteral("2.50")) << "flipping keeps the amount";
  {
    // The reason takes one line, grows to a second, and no further.
    AutoDirectionField* note = sheet()->noteField();
    const int one = note->height();
    // 75 characters need a second line at this width; the 300 set further down would need many
    // more, yet the height must not change. Half a line of spacing is enough to tell real growth
    // from a pixel or two.
    note->setPlainText(QStringLiteral("Counted the drawer twice ").repeated(3));
    settle();
    const int two = note->height();
    EXPECT_GT(two, one + note->fontMetrics().lineSpacing() / 2);
    note->setPlainText(QStringLiteral("Counted the drawer twice ").repeated(12));
    settle();
    EXPECT_EQ(note->height(), two);
  }
  sheet()->noteField()->setPlainText(QStringLiteral("   "));
  test::click(sheet()->findChild<QPushButton*>(QStringLiteral("balFixSave")));
  settle();
  ASSERT_TRUE(got->done);
  ASSERT_TRUE(got->value->has_value());
  // 2.50 becomes 250 paisa, and the negative side makes it -250. The sheet returns the balance to
  // arrive at, signed, not the difference.
  EXPECT_EQ((*got->value)->targetPaisa, -250);
  EXPECT_FALSE((*got->value)->note.has_value()) << "a note of spaces is no note";
}

TEST(CorrectionFactsCardTest, FactsFollowWhatIsGiven) {
  const Strings& s = stringsFor(AppLanguage::en);
  const DirectionLabels labels{QStringLiteral("Advance"), QStringLiteral("To pay")};
  auto captions = [](const CorrectionFactsCard& c) {
    QStringList out;
    for (const auto& f : c.facts()) out << f.caption;
    return out;
  };
  // With no earlier balance, date or reason, only the present balance is left to state. The absent
  // facts drop out instead of showing a dash.
  CorrectionFactsCard onlyNow(s, QStringLiteral("PKR"), labels, std::nullopt, 50000, std::nullopt, std::nullopt, false);
  EXPECT_EQ(captions(onlyNow), QStringList{QStringLiteral("Now it is")});
  EXPECT_EQ(onlyNow.facts()[0].value, QStringLiteral("Rs 500 \u00B7 To pay"));

  const QDateTime when(QDate(2026, 3, 4), QTime(10, 0));
  // The balance was 50000 before and after, so there is no "Change" row even though both figures
  // are known.
  CorrectionFactsCard same(s, QStringLiteral("PKR"), labels, 50000, 50000, when, QStringLiteral("count"), false);
  EXPECT_EQ(captions(same), (QStringList{QStringLiteral("It was"), QStringLiteral("Now it is"), QStringLiteral("Date"),
                                         QStringLiteral("Why")}));

  // From -20000 to 30000 is a change of 50000 paisa, Rs 500. The four facts are the two balances,
  // the change and the date; no reason was given, so "Why" is missing. "Change" comes third, ahead
  // of the date.
  CorrectionFactsCard changed(s, QStringLiteral("PKR"), labels, -20000, 30000, when, std::nullopt, true);
  ASSERT_EQ(changed.facts().size(), 4);
  EXPECT_EQ(changed.facts()[0].value, QStringLiteral("Rs 200 \u00B7 Advance"));
  EXPECT_EQ(changed.facts()[2].caption, QStringLiteral("Change"));
  EXPECT_EQ(changed.facts()[2].value, QStringLiteral("Rs 500"));
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    changed.resize(380, changed.height());
    test::savePng(&changed, dark ? QStringLiteral("controls_correction_facts_dark")
                                 : QStringLiteral("controls_correction_facts_light"));
  }
}

}  // namespace
}  // namespace qirvane
