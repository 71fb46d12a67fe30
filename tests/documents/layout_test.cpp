// The layout engine: flowing tables, page counts and "Page X of Y", first-page headers,
// repeated heading rows, roll pages that follow their content.
#include <gtest/gtest.h>

#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_text.h"
#include "doc_fixture.h"

using namespace qirvane;
using namespace qirvane::pdf;
using qirvane::doctest::has;
using qirvane::doctest::ReadPdf;

namespace {

BlockPtr plainTable(int rows, bool repeat) {
  TableRow header;
  header.fill = QColor(0x03, 0x69, 0xA1);
  header.cells << TableCell{text(QStringLiteral("No"), 10, true, Qt::white)} << TableCell{text(QStringLiteral("Name"), 10, true, Qt::white)};
  QList<TableRow> body;
  for (int i = 0; i < rows; ++i)
    body << TableRow{{TableCell{text(QString::number(i + 1), 9)}, TableCell{text(QStringLiteral("Row %1").arg(i + 1), 9)}}, {}};
  TableStyle st;
  st.repeatHeader = repeat;
  return std::make_shared<TableBlock>(QList<ColumnWidth>{ColumnWidth::points(40), ColumnWidth::flexible(1)}, header, body, st);
}

TEST(Layout, TablesFlowWithRepeatedHeadingsAndPageNumbers) {
  struct Case {
    bool repeat;
    const char* name;
  };
  for (const Case c : {Case{true, "repeat"}, Case{false, "once"}}) {
    MultiPage doc;
    doc.format = PageFormat{};
    doc.header = [](const PageContext& p) { return p.index == 0 ? text(QStringLiteral("FIRST PAGE HEADER"), 18, true) : empty(); };
    doc.footer = [](const PageContext& p) { return text(QStringLiteral("Page %1 of %2").arg(p.index + 1).arg(p.count), 8); };
    doc.content << plainTable(150, c.repeat);
    const int counted = countPages(doc);
    const QByteArray bytes = renderPdf(doc);
    ReadPdf pdf(bytes);
    ASSERT_EQ(pdf.pages(), counted) << c.name;
    ASSERT_GE(pdf.pages(), 3) << c.name;
    for (int i = 0; i < pdf.pages(); ++i) {
      const QString t = pdf.text(i);
      EXPECT_TRUE(has(t, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pdf.pages()))) << c.name << " page " << i;
      EXPECT_EQ(has(t, QStringLiteral("FIRST PAGE HEADER")), i == 0) << c.name;
      EXPECT_EQ(has(t, QStringLiteral("Name")), i == 0 || c.repeat) << c.name << " page " << i;
    }
    // Every row is printed exactly once across the pages.
    QString all;
    for (int i = 0; i < pdf.pages(); ++i) all += pdf.text(i);
    EXPECT_TRUE(has(all, QStringLiteral("Row 150")));
    EXPECT_EQ(all.count(QStringLiteral("78Row78")), 1);
    doctest::savePages(bytes, QStringLiteral("layout-table-%1").arg(QLatin1String(c.name)), 60);
  }
}

// Text prints as wide as it is measured, at half-point sizes and with letter spacing (the
// small upper-case captions over figures): a right-aligned line ends at the edge and a
// centred one sits centred.
TEST(Layout, TextPrintsAsWideAsItIsMeasured) {
  struct Case {
    const char* what;
    Qt::Alignment align;
    double size, spacing;
  };
  const Case cases[] = {{"6.5 pt, right, 0.4 apart", Qt::AlignRight, 6.5, 0.4}, {"6.5 pt, right, 1.2 apart", Qt::AlignRight, 6.5, 1.2},
                        {"6.5 pt, centred, 1.2 apart", Qt::AlignHCenter, 6.5, 1.2}, {"6.5 pt, right", Qt::AlignRight, 6.5, 0},
                        {"10.5 pt, right", Qt::AlignRight, 10.5, 0}, {"8.5 pt, centred", Qt::AlignHCenter, 8.5, 0},
                        {"13 pt, right", Qt::AlignRight, 13, 0}};
  for (const Case& c : cases) {
    MultiPage doc;
    doc.format = PageFormat{300, 100, 20};
    doc.content << std::make_shared<TextBlock>(QStringLiteral("TOTAL STOCK VALUE"), TextStyle{c.size, false, Qt::black, c.spacing}, c.align);
    const QByteArray pdf = renderPdf(doc);
    ReadPdf read(pdf);
    // The ink's columns at four pixels a point (a letter's trailing spacing is part of its
    // measured width, so a right-aligned line's ink ends that much before the edge).
    const QImage page = QImage::fromData(rasterFirstPageWhitePng(pdf, 288));
    int left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 160) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_LT(left, right) << c.what;
    if (c.align & Qt::AlignRight) {
      EXPECT_NEAR(right / 4.0, 280 - c.spacing, 1) << c.what;
    } else {
      EXPECT_NEAR((left + right) / 8.0, 150 - c.spacing / 2, 1) << c.what;
    }
    EXPECT_TRUE(has(read.text(0), QStringLiteral("TOTAL STOCK VALUE"))) << c.what;
  }
}

TEST(Layout, RollPageHeightFollowsContent) {
  const PageFormat roll{164.41, 2400, 14.17};
  for (int lines : {5, 400}) {
    QList<BlockPtr> body;
    for (int i = 0; i < lines; ++i) body << text(QStringLiteral("Line %1").arg(i), 9);
    body << text(QStringLiteral("Authorised signature"), 9);
    const double h = column(body)->heightFor(roll.contentWidth());
    const QByteArray bytes = renderRollPage(roll, body);
    ReadPdf pdf(bytes);
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_NEAR(pdf.size(0).height(), h + 2 * 14.17 + 2, 0.6) << lines;
    // The bottom of a tall receipt is not cut away.
    EXPECT_TRUE(has(pdf.text(0), QStringLiteral("Authorised signature"))) << lines;
  }
}

TEST(Layout, TrialLayoutOnlyCountsPages) {
  MultiPage doc;
  for (int i = 0; i < 200; ++i) doc.content << text(QStringLiteral("Paragraph %1").arg(i), 12);
  EXPECT_EQ(countPages(doc), ReadPdf(renderPdf(doc)).pages());
}

}  // namespace
