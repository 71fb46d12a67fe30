/*
 * Checks the input formatters and the small painted widgets that the calculator pages share. The
 * formatters are driven in two ways: directly, with an old and a new text and caret, and through
 * real key presses on a line edit that holds one as its validator. The widgets are built without a
 * container or database, resized by hand and tapped with simulated clicks, while callbacks count
 * what they report. Drawing is checked by geometry and by reading pixels, not against stored
 * pictures.
 */
#include <QLineEdit>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

#include "core/text/auto_field.h"
#include "features/common/kit/calc_formatters.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/form_aids.h"

namespace qirvane {
namespace {

// One edit: the text and caret before it, the raw text and caret after the key, and what the
// formatter should leave. A refused edit is written by repeating the old pair as the wanted one.
struct MoneyCase {
  const char* currency;
  QString oldText;
  int oldCaret;
  QString newText;
  int newCaret;
  QString wantText;
  int wantCaret;
};

TEST(MoneyGroupFormatterTest, EditsGroupRefuseAndKeepTheCaret) {
  // The caret is placed by the digits to its right. In "15,234" with the caret at 2, three digits
  // follow it, so it lands at 3, past the comma. With none to its right it goes to the end:
  // "1234567" at 7 becomes "1,234,567" at 9.
  const QList<MoneyCase> cases = {
      {"PKR", "123,456", 7, "1234567", 7, "1,234,567", 9},
      {"INR", "123,456", 7, "1234567", 7, "12,34,567", 9},
      // an 11th whole digit keeps the old text and caret
      {"PKR", "1,234,567,890", 5, "12341567890", 5, "1,234,567,890", 5},
      {"PKR", "", 0, "12345.678", 9, "12,345.67", 9},
      {"PKR", "1.", 2, "1..5", 4, "1.5", 3},
      {"PKR", "", 0, "-", 1, "-", 1},
      {"PKR", "5", 1, "5-", 2, "5", 1},
      {"PKR", "", 0, "abc", 3, "", 0},
      // a point into an empty field is refused; 0 and a point stay
      {"PKR", "", 0, ".", 1, "", 0},
      {"PKR", "0", 1, "0.", 2, "0.", 2},
      // deleting the whole digits before the point is refused
      {"PKR", "12.5", 2, ".5", 0, "12.5", 2},
      // the caret keeps its digits on the right: 5 after the first digit of 1,234
      {"PKR", "1,234", 1, "15,234", 2, "15,234", 3},
      // deleting the comma's neighbour keeps the caret before the same digits
      {"PKR", "1,234,567", 9, "1,234,56", 8, "123,456", 7},
      {"PKR", "", 0, "007", 3, "7", 1},
      {"PKR", "", 0, "٣4", 2, "4", 1},
  };
  for (const auto& c : cases) {
    // All cases share the same two expectations, so the trace adds the typed text and currency to
    // a failure message.
    SCOPED_TRACE((c.newText + QStringLiteral(" ") + QString::fromLatin1(c.currency)).toStdString());
    MoneyGroupFormatter f(QString::fromLatin1(c.currency));
    const EditValue got = f.formatEditUpdate({c.oldText, c.oldCaret}, {c.newText, c.newCaret});
    EXPECT_EQ(got.text, c.wantText);
    EXPECT_EQ(got.caret, c.wantCaret);
  }
}

// Grouping a whole text at once follows the same limits as typing. Extra decimals are cut, not
// rounded: "99999.999" gives "99,999.99". Eleven whole digits give an empty text. INR groups the
// last three digits and then pairs, so "123456789" becomes "12,34,56,789".
TEST(MoneyGroupFormatterTest, GroupWholeTexts) {
  struct Case {
    QString text;
    const char* currency;
    QString want;
  };
  for (const auto& c : QList<Case>{{"2500000", "INR", "25,00,000"},
                                   {"2500000", "PKR", "2,500,000"},
                                   {"1234567", "PKR", "1,234,567"},
                                   {"1250.5", "PKR", "1,250.5"},
                                   {"0", "PKR", "0"},
                                   {"-500", "PKR", "-500"},
                                   {"99999.999", "PKR", "99,999.99"},
                                   {"10000000000", "PKR", ""},
                                   {"123456789", "INR", "12,34,56,789"},
                                   {"1000", "INR", "1,000"}}) {
    EXPECT_EQ(MoneyGroupFormatter::group(c.text, QString::fromLatin1(c.currency)), c.want) << c.text.toStdString();
  }
}

TEST(MoneyGroupFormatterTest, OnAFieldTypingGroupsAndAnEleventhDigitIsIgnored) {
  QLineEdit field;
  // A line edit does not take ownership of its validator, so the field is passed as the parent,
  // which deletes it.
  field.setValidator(new MoneyGroupFormatter(QStringLiteral("PKR"), &field));
  field.show();
  // Keys arrive one at a time, so the text is regrouped after each digit and the caret has to
  // survive every regrouping.
  QTest::keyClicks(&field, QStringLiteral("1234567"));
  EXPECT_EQ(field.text(), QStringLiteral("1,234,567"));
  EXPECT_EQ(field.cursorPosition(), 9);
  field.setCursorPosition(1);  // after the 1
  QTest::keyClick(&field, Qt::Key_9);
  EXPECT_EQ(field.text(), QStringLiteral("19,234,567"));
  EXPECT_EQ(field.cursorPosition(), 3);  // before the same six digits
  // The zeros go in at the caret, after "19,", which makes 1900234567. That is exactly ten whole
  // digits, the most the field accepts.
  QTest::keyClicks(&field, QStringLiteral("00"));
  EXPECT_EQ(field.text(), QStringLiteral("1,900,234,567"));
  QTest::keyClick(&field, Qt::Key_1);  // the 11th digit
  EXPECT_EQ(field.text(), QStringLiteral("1,900,234,567"));
}

// Covers the limits of a percentage. "100" is accepted, but "100.5" is refused because it passes
// 100. A third decimal is refused too, while a second point is only dropped: "1.2.3" gives "1.23".
// A lone point may stay here, unlike in a money field.
TEST(PercentInputFormatterTest, Cases) {
  struct Case {
    QString oldText;
    QString newText;
    int caret;
    QString want;
    int wantCaret;
  };
  for (const auto& c : QList<Case>{{"10", "100", 3, "100", 3},
                                   {"100.", "100.5", 5, "100.", 4},
                                   {"12.34", "12.345", 6, "12.34", 5},
                                   {"", "1.2.3", 5, "1.23", 4},
                                   {"", "abc", 3, "", 0},
                                   {"", ".5", 2, ".5", 2},
                                   {"", ".", 1, ".", 1},
                                   {"5", "5%", 2, "5", 1}}) {
    SCOPED_TRACE(c.newText.toStdString());
    PercentInputFormatter f;
    // The old caret is put at the end of the old text, so a refused edit returns that length: 4
    // for "100." and 5 for "12.34".
    const EditValue got = f.formatEditUpdate({c.oldText, int(c.oldText.size())}, {c.newText, c.caret});
    EXPECT_EQ(got.text, c.want);
    EXPECT_EQ(got.caret, c.wantCaret);
  }
}

TEST(CalcKitTest, SegmentsStackBelowNinetyAndReportEveryTap) {
  // 16 is taken off before dividing by three. At 300 a segment is about 94.7 wide, above ninety.
  // At 270 it is about 84.7, which is why the resize below turns the control compact.
  EXPECT_NEAR(CalcSegmented::segmentWidth(300, 3), (300 - 16) / 3.0, 1e-9);
  // An unbounded width must stay infinite rather than turn into a number that would count as
  // narrow.
  EXPECT_TRUE(std::isinf(CalcSegmented::segmentWidth(std::numeric_limits<qreal>::infinity(), 3)));
  QList<QVariant> taps;
  CalcSegmented seg({{QStringLiteral("round/work"), QStringLiteral("A"), 1},
                     {QStringLiteral("round/work"), QStringLiteral("B"), 2},
                     {QStringLiteral("round/work"), QStringLiteral("C"), 3}},
                    2, [&](const QVariant& v) { taps << v; });
  seg.resize(300, 60);
  EXPECT_FALSE(seg.compact());
  seg.resize(270, 60);
  EXPECT_TRUE(seg.compact());
  EXPECT_GT(seg.heightForWidth(270), seg.heightForWidth(300));
  // Segment 1 holds the value 2, which is already selected. Its tap must still be reported.
  QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(1).center().toPoint());
  QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(2).center().toPoint());
  EXPECT_EQ(taps, (QList<QVariant>{2, 3}));
  EXPECT_EQ(seg.selected(), QVariant(2));  // the owner decides
}

TEST(CalcKitTest, DashesAreFiveLongEveryNineAndTheLastIsCut) {
  QPainterPath line;
  line.moveTo(0, 0);
  line.lineTo(22, 0);
  // 5 is the length of a dash and 9 the distance from one start to the next, which leaves gaps of
  // 4.
  const auto pieces = CalcDashedAdd::dashesAlong(line, 5, 9);
  qreal covered = 0, maxX = 0;
  // Lengths are summed and the number of pieces is not checked, so a dash may come back as several
  // short lines. Here 5 + 5 + 4 makes 14.
  for (const QLineF& l : pieces) {
    covered += l.length();
    maxX = std::max({maxX, l.x1(), l.x2()});
  }
  // dashes at 0-5, 9-14 and 18-22 (cut at the end)
  EXPECT_NEAR(covered, 14, 0.05);
  EXPECT_NEAR(maxX, 22, 0.05);
  // The total alone would not show where the dashes lie, so no piece may have its middle inside a
  // gap.
  for (const QLineF& l : pieces) {
    const qreal mid = (l.x1() + l.x2()) / 2;
    EXPECT_FALSE(mid > 5 && mid < 9) << mid;
    EXPECT_FALSE(mid > 14 && mid < 18) << mid;
  }
}

TEST(CalcKitTest, DashedTileAndSaveButtonTaps) {
  int adds = 0, saves = 0;
  CalcDashedAdd add(QStringLiteral("Add field"), [&] { ++adds; }, QStringLiteral("hint"));
  add.resize(300, 48);
  add.show();
  QTest::mouseClick(&add, Qt::LeftButton, {}, QPoint(280, 40));  // an empty part counts
  EXPECT_EQ(adds, 1);
  CalcSaveButton save(QStringLiteral("Save"), [&] { ++saves; });
  save.resize(300, 56);
  save.show();
  QTest::mouseClick(&save, Qt::LeftButton, {}, QPoint(150, 28));
  // While busy, the button is disabled and the second click is lost, so the count stays at 1.
  // Clearing the state makes it work again, and the third click brings it to 2.
  save.setBusy(true);
  QTest::mouseClick(&save, Qt::LeftButton, {}, QPoint(150, 28));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(save.isEnabled());
  save.setBusy(false);
  QTest::mouseClick(&save, Qt::LeftButton, {}, QPoint(150, 28));
  EXPECT_EQ(saves, 2);
}

TEST(CalcKitTest, ComingSoonToolCardHasNoChevronAndHeroShowsZero) {
  // The cards have no parent, so the test deletes them itself. This one gets an empty callback,
  // and tapping it must do no harm.
  QWidget* soon = toolCard(QStringLiteral("round/work"), Qt::red, QStringLiteral("Soon"), {}, {}, true);
  QWidget* open = toolCard(QStringLiteral("round/work"), Qt::red, QStringLiteral("Open"), {}, [] {}, false);
  EXPECT_EQ(soon->findChild<QWidget*>(QStringLiteral("toolCardChevron")), nullptr);
  EXPECT_NE(open->findChild<QWidget*>(QStringLiteral("toolCardChevron")), nullptr);
  QTest::mouseClick(soon, Qt::LeftButton);  // nothing happens
  delete soon;
  delete open;
  // No amount at all is shown as zero, not as an empty figure.
  CalcHero hero(QStringLiteral("Profit"), std::nullopt, nullptr, QStringLiteral("PKR"));
  EXPECT_EQ(hero.amountText(), QStringLiteral("Rs 0"));
}

// A hero figure or pill value wider than its room is scaled down whole, never cut:
// every digit stays, and no ink falls outside the room.
TEST(CalcKitTest, WideAmountsShrinkToFitInsteadOfLosingDigits) {
  const qint64 big = 9'999'999'999'999;
  CalcHero hero(QStringLiteral("Profit"), big, nullptr, QStringLiteral("PKR"));
  hero.resize(220, 160);
  hero.show();
  // The pending layout and resize events must run before the scale and geometry are read.
  QCoreApplication::processEvents();
  auto* amount = hero.findChild<ShrinkTitle*>(QStringLiteral("calcHeroAmount"));
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->text(), hero.amountText());
  EXPECT_LT(amount->scale(), 1.0);
  EXPECT_LE(amount->geometry().right(), hero.width());

  // The image starts fully transparent, so a pixel with any alpha was drawn by the text. The box
  // ends at the image's right edge and the line is aligned right, so text that is too wide would
  // spill to the left, where it can be seen.
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QRectF box(120, 0, 80, 40);
  const qreal scale = paintShrunkLine(&p, box, hero.amountText(), QFont(), Qt::black, Qt::AlignRight);
  // Painting is ended before the pixels are read. The count below allows ink from x = 118, two
  // pixels before the box, for soft glyph edges.
  p.end();
  EXPECT_LT(scale, 1.0);
  bool inkInside = false, inkOutside = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) (x >= 118 ? inkInside : inkOutside) = true;
  EXPECT_TRUE(inkInside);
  EXPECT_FALSE(inkOutside);
}

TEST(CalcKitTest, FieldRunsItsValidatorAndFormatter) {
  auto* input = new AutoFormField;
  CalcFieldSpec spec;
  spec.label = QStringLiteral("Amount");
  // The validator answers with the error text, and an empty string means the value is good.
  spec.validator = [](const QString& t) { return t.isEmpty() ? QStringLiteral("Write the amount") : QString(); };
  spec.formatter = new MoneyGroupFormatter(QStringLiteral("PKR"));
  CalcField field(input, spec);
  field.show();
  EXPECT_FALSE(field.validate());
  EXPECT_EQ(field.errorText(), QStringLiteral("Write the amount"));
  // The comma in the result shows that the field put the formatter from the spec on its input. The
  // same input then passes the validator that refused it when empty.
  QTest::keyClicks(input, QStringLiteral("25000"));
  EXPECT_EQ(input->text(), QStringLiteral("25,000"));
  EXPECT_TRUE(field.validate());
}

}  // namespace
}  // namespace qirvane
