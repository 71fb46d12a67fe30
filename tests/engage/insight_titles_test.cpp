// Titles of the insight cards take up to two lines, the second cut with an ellipsis;
// a headline card whose title needs the second line grows by it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include "features/common/home/insight_widgets.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Checks the line breaking on its own with a table of texts, widths and limits, then its effect on
// the headline card's height. Breaking stops at the limit and marks cut text with an ellipsis,
// while empty text gives no lines at all.
TEST(InsightTitles, TextBreaksIntoAtMostTheLinesAsked) {
  QFont f = QApplication::font();
  f.setPixelSize(14);
  const QString longText = u"Profit after every expense, salary, discount and loss of this whole month"_s;
  const struct {
    QString text;
    qreal width;
    int max;
    int lines;
    bool elided;
  } cases[] = {{u"Net profit"_s, 300, 2, 1, false},
               {longText, 150, 2, 2, true},
               {longText, 90, 4, 4, true},
               {longText, 2000, 2, 1, false},
               {QString(), 150, 2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.left(12).toStdString() + " " + std::to_string(int(c.width)) + "/" + std::to_string(c.max));
    const QStringList lines = wrapTextIntoLines(c.text, f, c.width, c.max);
    EXPECT_EQ(lines.size(), c.lines);
    if (!lines.isEmpty()) {
      EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
    }
    // The ellipsis counts towards the width too; one pixel of slack covers rounding in the font
    // measures.
    for (const QString& l : lines) EXPECT_LE(QFontMetricsF(f).horizontalAdvance(l), c.width + 1);
  }
}

TEST(InsightTitles, AHeadlineWithATwoLineTitleGrowsByTheLine) {
  InsightHeroCard shortTitle, longTitle;
  // Both cards get the same width and label, so a difference in height can come only from the
  // title.
  for (InsightHeroCard* card : {&shortTitle, &longTitle}) {
    card->resize(300, 100);
    card->setLabel(u"This month"_s);
  }
  shortTitle.setTitle(u"Net profit"_s);
  longTitle.setTitle(u"Net profit after expenses, salaries and every loss"_s);
  EXPECT_GT(longTitle.height(), shortTitle.height());
  // The upper bound of 30 pixels lets the card grow by about one line of title and no more.
  EXPECT_LT(longTitle.height(), shortTitle.height() + 30);
}

}  // namespace
}  // namespace qirvane
