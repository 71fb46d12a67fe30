// Tables whose cells may hold Urdu: blank cells, Urdu cells always on the right, row
// fills (own colour before the zebra, with its offset) and the header row.
#include <gtest/gtest.h>

#include "core/pdf/pdf_text.h"

using namespace qirvane::pdf;

// Builds one four-row table through pdfUrduTable under three fill settings and compares the fill
// of each body row, then builds it again with default options to look at single cells, and last a
// one-cell table with the header switched off. The returned block is cast to TableBlock, so the
// checks read the block tree and no page is drawn. Expected fills are looked up by body row, so a
// case's list must be as long as rows.
TEST(UrduTable, CellsAlignmentAndRowFills) {
  const QColor header(0x03, 0x69, 0xA1);
  const QColor own(0xFF, 0xEE, 0xDD);
  const QList<QStringList> rows{
      {QStringLiteral("   "), QStringLiteral("علی رضا"), QStringLiteral("1,200")},
      {QStringLiteral("Ali"), QStringLiteral("Ali Raza"), QStringLiteral("2,500")},
      {QStringLiteral("Bilal"), QStringLiteral("بلال"), QStringLiteral("300")},
      {QStringLiteral("Asif"), QStringLiteral("Asif"), QStringLiteral("40")},
  };
  struct Case {
    const char* what;
    int zebraOffset;
    QHash<int, QColor> rowColors;
    QList<QColor> fills;  // per body row; invalid: none
  };
  const QColor z(0xF1, 0xF7, 0xF6);
  // With offset 0 rows 1 and 3 are striped, with offset 1 rows 0 and 2. In the third case row 2
  // would get no stripe, yet its own colour fills it; row 3 has no entry and keeps the stripe.
  const Case cases[] = {
      {"zebra on odd rows", 0, {}, {QColor(), z, QColor(), z}},
      {"zebra shifted by one", 1, {}, {z, QColor(), z, QColor()}},
      {"a row's own colour wins", 0, {{1, own}, {2, own}}, {QColor(), own, own, z}},
  };
  for (const Case& c : cases) {
    UrduTableOptions o;
    o.zebraOffset = c.zebraOffset;
    o.rowColors = c.rowColors;
    const auto table = std::dynamic_pointer_cast<TableBlock>(
        pdfUrduTable(header, {QStringLiteral("Name"), QStringLiteral("Customer"), QStringLiteral("Amount")}, {2}, rows, 400, o));
    ASSERT_TRUE(table) << c.what;
    ASSERT_TRUE(table->hasHeader());
    ASSERT_EQ(table->rows().size(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
      const TableRow& row = table->rows()[r];
      // Validity is compared before the colour because an invalid QColor still gives black from
      // rgb(), so rgb alone could not tell no fill from a black one.
      EXPECT_EQ(row.fill.isValid(), c.fills[r].isValid()) << c.what << " row " << r;
      if (c.fills[r].isValid()) {
        EXPECT_EQ(row.fill.rgb(), c.fills[r].rgb()) << c.what << " row " << r;
      }
    }
  }
  const auto table = std::dynamic_pointer_cast<TableBlock>(
      pdfUrduTable(header, {QStringLiteral("Name"), QStringLiteral("Customer"), QStringLiteral("Amount")}, {2}, rows, 400));
  const auto& body = table->rows();
  EXPECT_FALSE(body[0].cells[0].block) << "a cell of spaces is empty";
  EXPECT_TRUE(body[0].cells[1].align & Qt::AlignRight) << "Urdu sits right in a left column";
  EXPECT_TRUE(body[1].cells[1].align & Qt::AlignLeft) << "Latin stays left";
  EXPECT_TRUE(body[1].cells[2].align & Qt::AlignRight) << "a right-aligned column";
  EXPECT_TRUE(std::dynamic_pointer_cast<ImageBlock>(body[2].cells[1].block)) << "Urdu is a picture";
  EXPECT_TRUE(std::dynamic_pointer_cast<TextBlock>(body[1].cells[1].block)) << "Latin is text";
  // Without the header row the table starts with its first body row.
  UrduTableOptions bare;
  bare.showHeader = false;
  EXPECT_FALSE(std::dynamic_pointer_cast<TableBlock>(pdfUrduTable(header, {QStringLiteral("A")}, {}, {{QStringLiteral("x")}}, 100, bare))
                   ->hasHeader());
}
