// The layout engine: flowing tables, page counts and "Page X of Y", first-page headers,
// repeated heading rows, roll pages that follow their content.
#include <gtest/gtest.h>

#include "core/pdf/pdf_layout.h"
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
