/*
 * Checks how text that mixes Urdu and Latin script gets its direction, font, line height and
 * alignment, from bare strings up to real widgets. The layout tests fill an AutoTextContent, build
 * an AutoTextItem from it, add a surrounding font where one matters, call layout() with a width
 * and then read the results. The widget tests look at pixels, geometry or rebuild counts instead.
 * Some expected sizes are worked out from the primary screen's dots per inch, so a QApplication
 * has to exist before they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>

#include <cmath>

#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/text/text_direction.h"
#include "support/test_env.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// The three words are four UTF-16 units long, and offsets expected further down count on it: in
// "Ali " plus this word the Urdu run has start 4 and length 4. A word of another length would
// shift run starts and cursor positions.
const QString kUrdu = u"\u0627\u0631\u062F\u0648"_s;          // "Urdu" in Urdu script
const QString kUrdu2 = u"\u062D\u0633\u0627\u0628"_s;         // "account"
const QString kUrdu3 = u"\u0628\u0627\u0642\u06CC"_s;         // "remaining"

TEST(TextDirection, DetectsScriptAndDirection) {
  struct Case {
    QString text;
    bool rtl;
    std::optional<Qt::LayoutDirection> direction;
  };
  // hasRtl() asks whether right-to-left letters occur anywhere, while autoTextDirection() goes by
  // the first letter that has a direction. So "Ali " plus Urdu gives true together with
  // LeftToRight, and "123 " plus Urdu gives RightToLeft because the digits are passed over. Text
  // with no deciding letter gives nullopt, not a default direction.
  const Case cases[] = {
      {u"Ali"_s, false, Qt::LeftToRight},
      {u"Ali "_s + kUrdu, true, Qt::LeftToRight},
      {kUrdu + u" Ali"_s, true, Qt::RightToLeft},
      {u"123 "_s + kUrdu, true, Qt::RightToLeft},
      {u"123 - 45"_s, false, std::nullopt},
      {u""_s, false, std::nullopt},
      {u"\u00E9t\u00E9"_s, false, Qt::LeftToRight},
      {u"\u05E9\u05DC\u05D5\u05DD"_s, true, Qt::RightToLeft},  // Hebrew
      {u"\uFEFC"_s, true, Qt::RightToLeft},                      // presentation form B
      {u"\U0001F4D8 "_s + kUrdu, true, Qt::RightToLeft},         // emoji is neutral
      {u"\u4E2D\u6587"_s, false, std::nullopt},                  // other scripts are neutral
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasRtl(c.text), c.rtl) << c.text.toStdString();
    EXPECT_EQ(autoTextDirection(c.text), c.direction) << c.text.toStdString();
  }
  // Runs: a surrogate pair is one code point; spaces and digits end an Urdu run.
  const QString mixed = u"Ali "_s + kUrdu + u" 12 "_s + kUrdu2 + u"\U0001F4D8"_s;
  const auto runs = splitScriptRuns(mixed);
  // Offsets count UTF-16 units: 4 for "Ali ", 4 Urdu letters, 4 for " 12 ", 4 Urdu letters and 2
  // for the emoji, 18 in total. A wrong count has to stop the test here, because the lines below
  // index up to runs[4].
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (ScriptRun{0, 4, false}));
  EXPECT_EQ(runs[1], (ScriptRun{4, 4, true}));
  EXPECT_EQ(runs[2], (ScriptRun{8, 4, false}));
  EXPECT_EQ(runs[3], (ScriptRun{12, 4, true}));
  EXPECT_EQ(runs[4], (ScriptRun{16, 2, false}));
  EXPECT_EQ(splitScriptRuns(u"\U0001F4D8\U0001F4D8"_s), (std::vector<ScriptRun>{{0, 4, false}}));
}

// Counted in words, 2 Urdu words of 5 are 40% and the line stays LeftToRight although it begins in
// Urdu, while 3 of 5 are 60% and turn it RightToLeft.
TEST(TextDirection, LineEstimateAndCursorLine) {
  EXPECT_EQ(estimateLineDirection(kUrdu + u" "_s + kUrdu2 + u" one two three"_s), Qt::LeftToRight);  // 40%
  EXPECT_EQ(estimateLineDirection(kUrdu + u" "_s + kUrdu2 + u" "_s + kUrdu3 + u" one two"_s), Qt::RightToLeft);
  EXPECT_EQ(estimateLineDirection(kUrdu + u" https://qirvane.example 123 !!"_s), Qt::RightToLeft);
  EXPECT_EQ(estimateLineDirection(u"123 456"_s), Qt::LeftToRight);

  const QString text = u"Hello there\n"_s + kUrdu + u" "_s + kUrdu2 + u"\n\n"_s;
  EXPECT_EQ(directionAtCursor(text, 3), Qt::LeftToRight);
  // The first line and its newline take up 12 units, so position 14 falls inside the first Urdu
  // word of the second line.
  EXPECT_EQ(directionAtCursor(text, 14), Qt::RightToLeft);
  EXPECT_EQ(directionAtCursor(text, text.size()), Qt::RightToLeft);  // blank lines under the Urdu line
  EXPECT_EQ(directionAtCursor(u"\n\n"_s, 1), Qt::LeftToRight);
  EXPECT_EQ(directionAtCursor(u""_s, 0), Qt::LeftToRight);
}

TEST(AutoTextItem, PlainTextTakesThePlainPath) {
  AutoTextItem item(AutoTextContent{u"Plain English"_s});
  item.setSurrounding(QFont(), Qt::LeftToRight);
  item.layout(400);
  EXPECT_TRUE(item.isPlain());
  EXPECT_TRUE(item.formats().isEmpty());
  EXPECT_EQ(item.direction(), Qt::LeftToRight);
  EXPECT_EQ(item.alignment(), Qt::AlignLeading);
  EXPECT_EQ(item.lineCount(), 1);
}

TEST(AutoTextItem, UrduRunsInNastaliqWithTallLines) {
  QFont base;
  base.setPointSizeF(12);
  AutoTextItem item(AutoTextContent{kUrdu + u" Ali"_s});
  item.setSurrounding(base, Qt::LeftToRight);
  item.layout(400);
  EXPECT_FALSE(item.isPlain());
  EXPECT_EQ(item.direction(), Qt::RightToLeft);
  EXPECT_EQ(item.alignment(), Qt::AlignRight);
  ASSERT_EQ(item.formats().size(), 1);
  EXPECT_EQ(item.formats()[0].start, 0);
  EXPECT_EQ(item.formats()[0].length, 4);
  EXPECT_EQ(item.formats()[0].format.fontFamilies().toStringList(), QStringList{u"Noto Nastaliq Urdu"_s});
  EXPECT_EQ(item.urduLineFactor(), 2.0);
  EXPECT_DOUBLE_EQ(item.urduFont().pointSizeF(), 12);  // inherits the size
  // Points become pixels through the screen's resolution: at 96 dots per inch 12 points are 16
  // pixels, so with the factor 2.0 the line must be at least 32 pixels high.
  const qreal px = 12 * QApplication::primaryScreen()->logicalDotsPerInchY() / 72;
  EXPECT_GE(item.lineHeight(0), 2.0 * px - 0.01);
  // The font really resolves to the Nastaliq face.
  EXPECT_TRUE(QFontInfo(item.urduFont()).family().contains(u"Nastaliq"_s)) << QFontInfo(item.urduFont()).family().toStdString();

  AutoTextItem latinFirst(AutoTextContent{u"Ali "_s + kUrdu});
  latinFirst.layout(400);
  EXPECT_EQ(latinFirst.direction(), Qt::LeftToRight);
  EXPECT_EQ(latinFirst.alignment(), Qt::AlignLeading);
  ASSERT_EQ(latinFirst.formats().size(), 1);
  EXPECT_EQ(latinFirst.formats()[0].start, 4);

  // Values set by the caller beat what the text suggests. Urdu alone would come out RightToLeft,
  // but the given direction and the centred alignment must both survive layout().
  AutoTextContent given{kUrdu};
  given.textDirection = Qt::LeftToRight;
  given.align = Qt::AlignHCenter;
  AutoTextItem callerWins(given);
  callerWins.layout(400);
  EXPECT_EQ(callerWins.direction(), Qt::LeftToRight);
  EXPECT_EQ(callerWins.alignment(), Qt::AlignHCenter);
}

TEST(AutoTextItem, UrduScaleSizesTheRuns) {
  QFont style;
  style.setPointSizeF(16.5);
  AutoTextContent look{kUrdu, {style}};
  // The scale changes the size to 16.5 * 0.75 = 12.375 points, and with it come tighter word
  // spacing and a line factor of 1.25 in place of the 2.0 expected without a scale.
  look.urduScale = 0.75;
  AutoTextItem item(look);
  item.layout(400);
  EXPECT_DOUBLE_EQ(item.urduFont().pointSizeF(), 12.375);
  EXPECT_DOUBLE_EQ(item.urduFont().wordSpacing(), -3.0);
  EXPECT_EQ(item.urduLineFactor(), 1.25);
  EXPECT_DOUBLE_EQ(item.formats()[0].format.fontPointSize(), 12.375);

  AutoTextContent bare{kUrdu};
  bare.urduScale = 0.75;
  AutoTextItem noSize(bare);  // no style size and no surrounding font
  noSize.layout(400);
  EXPECT_DOUBLE_EQ(noSize.urduFont().pointSizeF(), 10.5);
}

TEST(AutoTextItem, PixelSizedFontsKeepTheirSize) {
  // Fonts set in pixels (as the theme sets them) report no point size; the Urdu
  // runs must still inherit or scale that size, never fall back to 14 points.
  const qreal dpi = QApplication::primaryScreen()->logicalDotsPerInchY();
  QFont surrounding;
  surrounding.setPixelSize(30);
  AutoTextItem inherit(AutoTextContent{kUrdu});
  inherit.setSurrounding(surrounding, Qt::LeftToRight);
  inherit.layout(400);
  EXPECT_GE(inherit.lineHeight(0), 2.0 * 30 - 0.01);

  QFont style;
  style.setPixelSize(22);
  AutoTextContent scaled{kUrdu, {style}};
  scaled.urduScale = 0.5;
  AutoTextItem item(scaled);
  // Style and surroundings both have a size here, and the style's must win. At 96 dots per inch 22
  // pixels are 16.5 points and half of that is 8.25, whereas the surrounding 30 pixels would give
  // 11.25.
  item.setSurrounding(surrounding, Qt::LeftToRight);
  item.layout(400);
  EXPECT_NEAR(item.urduFont().pointSizeF(), 22 * 72.0 / dpi * 0.5, 1e-9);

  AutoTextContent fromSurrounding{kUrdu};
  fromSurrounding.urduScale = 0.5;
  AutoTextItem outer(fromSurrounding);
  outer.setSurrounding(surrounding, Qt::LeftToRight);
  outer.layout(400);
  EXPECT_NEAR(outer.urduFont().pointSizeF(), 30 * 72.0 / dpi * 0.5, 1e-9);
}

TEST(AutoTextItem, LineLimitElidesTheLastLine) {
  // The same content object is changed step by step through this test, so later cases keep earlier
  // settings: "Short" is still limited to one line without wrapping. Reordering the blocks changes
  // what they check.
  AutoTextContent look{u"A long line of words that cannot possibly fit in a narrow box, "_s + kUrdu + u" and more words"_s};
  look.maxLines = 2;
  look.overflow = TextOverflow::ellipsis;
  AutoTextItem item(look);
  const QSizeF size = item.layout(120);
  EXPECT_EQ(item.lineCount(), 2);
  ASSERT_TRUE(item.isElided());
  EXPECT_TRUE(item.elidedLineText().endsWith(u'\u2026'));
  EXPECT_LE(size.width(), 120);

  look.maxLines = 1;
  look.softWrap = false;
  AutoTextItem single(look);
  single.layout(120);
  EXPECT_EQ(single.lineCount(), 1);
  EXPECT_TRUE(single.isElided());

  look.text = u"Short"_s;
  AutoTextItem fits(look);
  fits.layout(120);
  EXPECT_FALSE(fits.isElided());

  // Clipping also drops what does not fit, but isElided() must stay false, since it reports an
  // ellipsis and not lost text.
  look.overflow = TextOverflow::clip;
  look.text = u"A long line of words that cannot possibly fit"_s;
  AutoTextItem clipped(look);
  clipped.layout(60);
  EXPECT_FALSE(clipped.isElided());
}

TEST(AutoTextItem, LineHeightSetsEveryLinesHeight) {
  // A style's line height makes each line that multiple of the font size, in points
  // or in pixels, with or without a line limit; Urdu lines keep their tall height.
  const qreal dpi = QApplication::primaryScreen()->logicalDotsPerInchY();
  const QString twoLines = u"First line\nSecond line"_s;
  QFont px13;
  px13.setPixelSize(13);
  QFont pt15;
  pt15.setPointSizeF(15);
  QFont px20;
  px20.setPixelSize(20);
  struct Case {
    const char* name;
    QString text;
    QFont font;
    qreal factor;
    std::optional<int> maxLines;
    qreal wantLine;  // each line's height, in pixels
    int lines;
  };
  // In the first row a line is 13 * 1.3 = 16.9 pixels, so two lines are 33.8 and the item reports
  // 34. In the points row 15 points at 96 dots per inch are 20 pixels, and 20 * 1.45 gives 29 a
  // line. The third row asks for less than the font's own spacing, so the setting must also be
  // able to pull lines together.
  const Case cases[] = {
      {"pixels, 1.3", twoLines, px13, 1.3, std::nullopt, 13 * 1.3, 2},
      {"points, 1.45", twoLines, pt15, 1.45, std::nullopt, 15 * dpi / 72 * 1.45, 2},
      {"tighter than the font", twoLines, px20, 1.0, std::nullopt, 20.0, 2},
      {"cut to one line", twoLines, px13, 1.3, 1, 13 * 1.3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoTextContent look{c.text, {c.font}};
    look.style.lineHeight = c.factor;
    look.maxLines = c.maxLines;
    look.overflow = TextOverflow::ellipsis;
    AutoTextItem item(look);
    const QSizeF size = item.layout(400);
    ASSERT_EQ(item.lineCount(), c.lines);
    for (int i = 0; i < c.lines; ++i) EXPECT_NEAR(item.lineHeight(i), c.wantLine, 0.01);
    EXPECT_EQ(size.height(), std::ceil(c.wantLine * c.lines));

    // Without the setting the font's own spacing holds, which differs.
    AutoTextContent own = look;
    own.style.lineHeight.reset();
    AutoTextItem plain(own);
    plain.layout(400);
    // A gap of more than half a pixel gives the height checks above their meaning: had the two
    // spacings matched, an ignored lineHeight would still pass them.
    EXPECT_GT(std::abs(plain.lineHeight(0) - c.wantLine), 0.5);
  }

  // Urdu lines never shrink below their Nastaliq height.
  AutoTextContent urdu{kUrdu, {px13}};
  urdu.style.lineHeight = 1.3;
  AutoTextItem tall(urdu);
  tall.layout(400);
  EXPECT_GE(tall.lineHeight(0), 2.0 * 13 - 0.01);
}

// Columns of the image that hold ink (differ from the background).
std::pair<int, int> inkColumns(const QImage& image, QRgb background) {
  // Starting from opposite ends makes an image without ink return {width, -1}, which then fails
  // the uLast or lFirst check in the test below. Columns are image pixels, and they line up with
  // widget widths when the device pixel ratio is 1.
  int first = image.width();
  int last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

TEST(AutoTextWidget, UrduShowsRightToLeftAndIsSavedAsPicture) {
  QWidget host;
  host.setAutoFillBackground(true);
  QPalette pal = host.palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  host.setPalette(pal);
  auto* column = new QVBoxLayout(&host);
  QFont f;
  f.setPointSizeF(14);
  auto* mixed = new AutoText(AutoTextContent{kUrdu + u" "_s + kUrdu2 + u" Rs 1,500 Ali"_s, {f}}, &host);
  auto* latin = new AutoText(AutoTextContent{u"Ali bought 3 items"_s, {f}}, &host);
  column->addWidget(mixed);
  column->addWidget(latin);
  host.resize(420, 200);
  host.show();
  QApplication::processEvents();
  qirvane::test::savePng(&host, u"autotext_mixed_script"_s);

  EXPECT_EQ(mixed->accessibleName(), mixed->text());
  const QImage urduPicture = mixed->grab().toImage();
  // The background is sampled at a corner the text does not start from: top left for the
  // right-to-left label, top right for the Latin one. A sample that hit a letter would turn the
  // meaning of ink around.
  const auto [uFirst, uLast] = inkColumns(urduPicture, urduPicture.pixel(0, 0));
  EXPECT_GT(uFirst, mixed->width() / 3) << "right-to-left text starts on the right";
  EXPECT_GE(uLast, mixed->width() - 12);
  const QImage latinPicture = latin->grab().toImage();
  const auto [lFirst, lLast] = inkColumns(latinPicture, latinPicture.pixel(latinPicture.width() - 1, 0));
  EXPECT_LE(lFirst, 4);
  EXPECT_LT(lLast, latin->width() / 2);
  // Nastaliq lines are tall: at least twice the font size.
  EXPECT_GE(mixed->height(), int(2 * 14 * QApplication::primaryScreen()->logicalDotsPerInchY() / 72) - 1);
}

TEST(TailSafeLine, TailStaysWholeWhileTheTextGivesWay) {
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  auto* line = new TailSafeLine(&host);
  auto* onlyTail = new TailSafeLine(&host);
  column->addWidget(line);
  column->addWidget(onlyTail);
  // At 220 pixels the name and the amount do not fit side by side. The name must be the part that
  // is elided, while the amount keeps at least its size hint.
  line->set(u"A very long customer name that goes on and on without end"_s, u"Rs 12,34,567"_s);
  onlyTail->set(u"   "_s, u"Rs 5"_s);
  host.resize(220, 80);
  host.show();
  QApplication::processEvents();
  qirvane::test::savePng(&host, u"tail_safe_line"_s);
  EXPECT_GE(line->tailPart()->width(), line->tailPart()->sizeHint().width());
  EXPECT_LE(line->tailPart()->geometry().right(), line->width());
  EXPECT_TRUE(line->textPart()->item().isElided());
  EXPECT_FALSE(onlyTail->textPart()->isVisible());
  EXPECT_TRUE(onlyTail->tailPart()->isVisible());
}

TEST(AutoField, FollowsTheTypedScript) {
  AutoField field;
  QFont callerFont;
  callerFont.setFamily(u"DejaVu Sans"_s);
  field.setCallerFont(callerFont);
  field.show();
  const int start = field.rebuildCount();
  EXPECT_EQ(field.detectedDirection(), std::nullopt);
  // The first letter moves the direction from none to LeftToRight and costs the one allowed
  // rebuild; the four letters after it must cost nothing.
  QTest::keyClicks(&field, u"ab"_s);
  EXPECT_EQ(field.detectedDirection(), Qt::LeftToRight);
  QTest::keyClicks(&field, u"cde"_s);
  EXPECT_EQ(field.rebuildCount(), start + 1);  // typing in the same script rebuilds nothing

  field.clear();
  // One Urdu letter is enough to switch font, alignment and layout direction together. Deleting it
  // empties the field, which must undo the switch: no direction, the caller's font again and no
  // right alignment.
  field.insert(kUrdu.left(1));
  EXPECT_EQ(field.detectedDirection(), Qt::RightToLeft);
  EXPECT_EQ(field.font().families().value(0), u"Noto Nastaliq Urdu"_s);
  EXPECT_TRUE(field.alignment() & Qt::AlignRight);
  EXPECT_EQ(field.layoutDirection(), Qt::RightToLeft);
  field.backspace();
  EXPECT_EQ(field.detectedDirection(), std::nullopt);
  EXPECT_EQ(field.font().family(), u"DejaVu Sans"_s);
  EXPECT_FALSE(field.alignment() & Qt::AlignRight);

  field.setCallerAlignment(Qt::AlignHCenter);
  field.setText(kUrdu);
  EXPECT_TRUE(field.alignment() & Qt::AlignHCenter);

  AutoFormField form;
  form.setFieldValidator([](const QString& t) { return t.isEmpty() ? u"Required"_s : QString(); });
  EXPECT_FALSE(form.validate());
  EXPECT_EQ(form.errorText(), u"Required"_s);
  form.setCallerAlignment(Qt::AlignHCenter);  // the form field has no alignment of its own
  form.setText(kUrdu);
  EXPECT_TRUE(form.validate());
  EXPECT_TRUE(form.alignment() & Qt::AlignRight);
}

TEST(AutoDirectionField, FollowsTheCursorLine) {
  AutoDirectionField field;
  field.setPlainText(u"Hello there\n"_s + kUrdu + u" "_s + kUrdu2 + u"\n"_s);
  field.show();
  // textCursor() returns a copy, so moving it changes nothing in the field until setTextCursor()
  // hands it back.
  QTextCursor c = field.textCursor();
  c.setPosition(2);
  field.setTextCursor(c);
  EXPECT_EQ(field.currentDirection(), Qt::LeftToRight);
  c.setPosition(14);
  field.setTextCursor(c);
  EXPECT_EQ(field.currentDirection(), Qt::RightToLeft);
  EXPECT_EQ(field.document()->defaultTextOption().alignment(), Qt::AlignRight);
  c.movePosition(QTextCursor::End);
  field.setTextCursor(c);  // the blank line under the Urdu line
  EXPECT_EQ(field.currentDirection(), Qt::RightToLeft);
  // The cursor is on the blank line and the direction is RightToLeft here. Going to 0 flips it and
  // costs one rebuild; going on to 3 stays on the same line and must cost none.
  const int rebuilds = field.rebuildCount();
  c.setPosition(0);
  field.setTextCursor(c);
  c.setPosition(3);
  field.setTextCursor(c);
  EXPECT_EQ(field.currentDirection(), Qt::LeftToRight);
  EXPECT_EQ(field.rebuildCount(), rebuilds + 1);
}

}  // namespace
}  // namespace qirvane
