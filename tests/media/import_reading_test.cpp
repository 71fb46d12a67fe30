// Reading import files into a grid of texts: tolerant CSV, the first sheet of an
// xlsx workbook, header lookup and blank rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include "core/import/import_reading.h"
#include "core/util/errors.h"

namespace qirvane::test {
namespace {

using importing::RowGrid;

TEST(ImportReadingTest, CsvKeepsTextAndToleratesItsInput) {
  struct Case {
    QString text;
    RowGrid rows;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("a,b\nc,d\n"), {{"a", "b"}, {"c", "d"}}},
      {QString(QChar(0xFEFF)) + QStringLiteral("a,b\r\nc,d\r\n"), {{"a", "b"}, {"c", "d"}}},
      {QStringLiteral("a\rb"), {{"a"}, {"b"}}},
      {QStringLiteral("a,b\n\nc"), {{"a", "b"}, {""}, {"c"}}},
      {QStringLiteral("\"x, \"\"y\"\"\nz\",0301"), {{"x, \"y\"\nz", "0301"}}},
      {QStringLiteral("\"open,never closed\nnext"), {{"open,never closed\nnext"}}},
      {QString(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(importing::parseCsvRows(c.text), c.rows) << c.text.toStdString();
}

TEST(ImportReadingTest, HeadersAndBlankRows) {
  const auto index = importing::headerIndex({" Full Name ", "Phone", "FULL NAME"});
  EXPECT_EQ(index.value("full name"), 2);
  EXPECT_EQ(index.value("phone"), 1);
  EXPECT_TRUE(importing::isBlankRow({" ", ""}));
  EXPECT_TRUE(importing::isBlankRow({}));
  EXPECT_FALSE(importing::isBlankRow({"", "x"}));
  EXPECT_EQ(importing::cellAt({"a"}, 3), "");
}

TEST(ImportReadingTest, WorkbookFirstSheetWithItsCellKinds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("w.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* first = workbook_add_worksheet(wb, "People");
  lxw_worksheet* second = workbook_add_worksheet(wb, "Other");
  workbook_add_worksheet(wb, "Third");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd/mm/yyyy");
  worksheet_write_string(first, 0, 0, "Name", nullptr);
  worksheet_write_string(first, 0, 2, "Joined", nullptr);
  worksheet_write_string(first, 1, 0, "Ali", nullptr);
  worksheet_write_number(first, 1, 1, -42, nullptr);
  lxw_datetime d = {2024, 12, 1, 0, 0, 0};
  worksheet_write_datetime(first, 1, 2, &d, date);
  worksheet_write_boolean(first, 1, 3, 1, nullptr);
  worksheet_write_number(first, 1, 4, 2.5, nullptr);
  worksheet_write_string(first, 3, 0, "after a gap", nullptr);
  worksheet_write_string(second, 0, 0, "never read", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const RowGrid grid = importing::parseXlsxRows(f.readAll());
  ASSERT_EQ(grid.size(), 4);
  EXPECT_EQ(grid[0], (QStringList{"Name", "", "Joined"}));
  EXPECT_EQ(grid[1], (QStringList{"Ali", "-42", "01/12/2024", "true", "2.5"}));
  EXPECT_TRUE(importing::isBlankRow(grid[2]));  // the gap keeps the sheet's row numbers
  EXPECT_EQ(grid[3], (QStringList{"after a gap"}));

  EXPECT_THROW(importing::parseXlsxRows("not a workbook"), AppError);
  EXPECT_THROW(importing::parseXlsxRows(QByteArray()), AppError);
}

// A workbook of one sheet whose one row is the given cells, written part by part.
QByteArray importTestWorkbook(const QString& cells) {
  QTemporaryDir dir;
  const QByteArray path = dir.filePath("raw.xlsx").toUtf8();
  int err = 0;
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  const std::pair<const char*, QByteArray> parts[] = {
      {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml", ("<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>").toUtf8()}};
  for (const auto& [name, body] : parts) {
    zip_source_t* src = zip_source_buffer(z, body.constData(), zip_uint64_t(body.size()), 0);
    zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  QFile f(QString::fromUtf8(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A reference past the last column (XFD) refuses the workbook with its own code
// instead of growing the row to that column.
TEST(ImportReadingTest, CellsBeyondTheLastColumnRefuseTheWorkbook) {
  const RowGrid last = importing::parseXlsxRows(importTestWorkbook(R"(<c r="A1" t="inlineStr"><is><t>a</t></is></c>)"
                                                                   R"(<c r="XFD1"><v>7</v></c>)"));
  ASSERT_EQ(last.size(), 1);
  ASSERT_EQ(last[0].size(), importing::kMaxWorkbookColumns);
  EXPECT_EQ(last[0].first(), "a");
  EXPECT_EQ(last[0].last(), "7");
  for (const char* ref : {"XFE1", "ZZZZZZ1", "ZZZZZZZZZZZZZZ1"}) {
    try {
      importing::parseXlsxRows(importTestWorkbook(QStringLiteral("<c r=\"%1\"><v>1</v></c>").arg(QLatin1String(ref))));
      ADD_FAILURE() << ref << " was read";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), QLatin1String(importing::kWorkbookTooWide)) << ref;
    }
  }
}

}  // namespace
}  // namespace qirvane::test
