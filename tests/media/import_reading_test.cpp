// Reading import files into a grid of texts: tolerant CSV, the first sheet of an
// xlsx workbook, header lookup and blank rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include "core/import/import_products.h"
#include "core/import/import_reading.h"
#include "core/pdf/pdf_exports.h"
#include "core/util/errors.h"

namespace qirvane::test {
namespace {

using importing::RowGrid;

// CSV text and workbook bytes are both turned into a RowGrid, a list of rows of plain strings,
// which the preview code then reads. Workbooks under test come from three sources: libxlsxwriter
// for ordinary cell kinds, hand-written zip parts for odd cell references, and the program's own
// encodeXlsx for round trips. Row positions matter throughout, since later messages name rows by
// number; blank rows are therefore kept in the grid.
TEST(ImportReadingTest, CsvKeepsTextAndToleratesItsInput) {
  struct Case {
    QString text;
    RowGrid rows;
  };
  // A leading byte order mark is dropped, and \n, \r\n and a lone \r each end a row. A final line
  // end adds no row, but an empty line in the middle becomes a row with one empty cell. Cells stay
  // text, so 0301 keeps its zero. A quoted field that is never closed runs to the end of the
  // input, line breaks included.
  const std::vector<Case> cases = {
      {QStringLiteral("a,b\nc,d\n"), {{"a", "b"}, {"c", "d"}}},
      {QString(QChar(0xFEFF)) + QStringLiteral("a,b\r\nc,d\r\n"), {{"a", "b"}, {"c", "d"}}},
      {QStringLiteral("a\rb"), {{"a"}, {"b"}}},
      {QStringLiteral("a,b\n\nc"), {{"a", "b"}, {""}, {"c"}}},
      {QStringLiteral("\"x, \"\"y\"\"\nz\",0301"), {{"x, \"y\"\nz", "0301"}}},
      {QStringLiteral("\"open,never closed\nnext"), {{"open,never closed\nnext"}}},
      {QString(), {}},
      // A quote inside a field is text: only one that opens the field quotes it.
      {QStringLiteral("name,price\nLED 32\" TV,45000\nRemote,800\nHDMI cable,350"),
       {{"name", "price"}, {"LED 32\" TV", "45000"}, {"Remote", "800"}, {"HDMI cable", "350"}}},
      {QStringLiteral("a\"b,c"), {{"a\"b", "c"}}},
      {QStringLiteral("name,rate\n5\" nail,100\nbolt,20\n"), {{"name", "rate"}, {"5\" nail", "100"}, {"bolt", "20"}}},
      {QStringLiteral("\"\",x\n\"2\"\" pipe\",y"), {{"", "x"}, {"2\" pipe", "y"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(importing::parseCsvRows(c.text), c.rows) << c.text.toStdString();
}

TEST(ImportReadingTest, HeadersAndBlankRows) {
  const auto index = importing::headerIndex({" Full Name ", "Phone", "FULL NAME"});
  // Keys are trimmed and lower-cased, so the first and third headers are the same key and the
  // later column wins.
  EXPECT_EQ(index.value("full name"), 2);
  EXPECT_EQ(index.value("phone"), 1);
  EXPECT_TRUE(importing::isBlankRow({" ", ""}));
  EXPECT_TRUE(importing::isBlankRow({}));
  EXPECT_FALSE(importing::isBlankRow({"", "x"}));
  // Reading past the end of a row gives an empty text, which lets callers handle rows shorter than
  // the header.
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
  // A workbook stores a date as a plain number; only this format tells the reader to show it as a
  // date.
  format_set_num_format(date, "dd/mm/yyyy");
  worksheet_write_string(first, 0, 0, "Name", nullptr);
  // Column B is left without a header cell, so the reader has to put an empty text there or
  // "Joined" would slide into the wrong column.
  worksheet_write_string(first, 0, 2, "Joined", nullptr);
  worksheet_write_string(first, 1, 0, "Ali", nullptr);
  worksheet_write_number(first, 1, 1, -42, nullptr);
  lxw_datetime d = {2024, 12, 1, 0, 0, 0};
  worksheet_write_datetime(first, 1, 2, &d, date);
  worksheet_write_boolean(first, 1, 3, 1, nullptr);
  worksheet_write_number(first, 1, 4, 2.5, nullptr);
  // Index 3 is the sheet's fourth row; the third is never written.
  worksheet_write_string(first, 3, 0, "after a gap", nullptr);
  worksheet_write_string(second, 0, 0, "never read", nullptr);
  // Closing is what writes the file and frees the workbook, so it has to come before the file is
  // read.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const RowGrid grid = importing::parseXlsxRows(f.readAll());
  ASSERT_EQ(grid.size(), 4);
  EXPECT_EQ(grid[0], (QStringList{"Name", "", "Joined"}));
  // Whole numbers come back without a decimal part, and 1 December as 01/12/2024, day first.
  EXPECT_EQ(grid[1], (QStringList{"Ali", "-42", "01/12/2024", "true", "2.5"}));
  EXPECT_TRUE(importing::isBlankRow(grid[2]));  // the gap keeps the sheet's row numbers
  EXPECT_EQ(grid[3], (QStringList{"after a gap"}));

  // Bytes that are no workbook, or no bytes at all, raise an error instead of giving an empty
  // grid, which would look like an empty sheet.
  EXPECT_THROW(importing::parseXlsxRows("not a workbook"), AppError);
  EXPECT_THROW(importing::parseXlsxRows(QByteArray()), AppError);
}

// A workbook of one sheet whose one row is the given cells, written part by part.
QByteArray importTestWorkbook(const QString& cells) {
  QTemporaryDir dir;
  const QByteArray path = dir.filePath("raw.xlsx").toUtf8();
  int err = 0;
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  // The reader follows a chain: the sheet's r:id names rId1, and the relationship with that Id
  // gives the path of the sheet part. There is no shared strings part, so cells must carry their
  // text inline.
  const std::pair<const char*, QByteArray> parts[] = {
      {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml", ("<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>").toUtf8()}};
  for (const auto& [name, body] : parts) {
    // The last argument, 0, leaves the memory with the caller. libzip reads it only in zip_close,
    // so parts must stay alive until then.
    zip_source_t* src = zip_source_buffer(z, body.constData(), zip_uint64_t(body.size()), 0);
    zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
  }
  // The archive is written to disk here; reading the file any earlier would find nothing usable.
  zip_close(z);
  QFile f(QString::fromUtf8(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A reference past the last column (XFD) refuses the workbook with its own code
// instead of growing the row to that column.
TEST(ImportReadingTest, CellsBeyondTheLastColumnRefuseTheWorkbook) {
  // Column letters count in base 26: XFD is 24*676 + 6*26 + 4 = 16384. Only the first and last
  // cells are given, and the reader fills those between with empty texts.
  const RowGrid last = importing::parseXlsxRows(importTestWorkbook(R"(<c r="A1" t="inlineStr"><is><t>a</t></is></c>)"
                                                                   R"(<c r="XFD1"><v>7</v></c>)"));
  ASSERT_EQ(last.size(), 1);
  ASSERT_EQ(last[0].size(), importing::kMaxWorkbookColumns);
  EXPECT_EQ(last[0].first(), "a");
  EXPECT_EQ(last[0].last(), "7");
  // XFE is column 16385, one too far, and six Zs already mean column 321,272,406. The longest
  // reference goes beyond 32 bits, so it must be refused before the column number can wrap round
  // to a small one.
  for (const char* ref : {"XFE1", "ZZZZZZ1", "ZZZZZZZZZZZZZZ1"}) {
    try {
      importing::parseXlsxRows(importTestWorkbook(QStringLiteral("<c r=\"%1\"><v>1</v></c>").arg(QLatin1String(ref))));
      // Reached only when nothing was thrown. The try block is used because the error's code has
      // to be checked as well as its type.
      ADD_FAILURE() << ref << " was read";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), QLatin1String(importing::kWorkbookTooWide)) << ref;
    }
  }
}

// Texts through the program's own workbook writer and back through its reader: each comes
// back as written. A text over what a cell holds comes back cut to the 32,767 characters
// it can hold, never as a missing cell.
TEST(ImportReadingTest, WorkbookTextsComeBackAsWritten) {
  const QString longest(32767, QLatin1Char('a'));
  // One character to the reader but two UTF-16 units in a QString, and the cell limit is counted
  // in those units.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Case {
    const char* name;
    QString text;
    QString back;
  };
  // Several texts would change without escaping: XML readers turn \r\n into \n, character 1 is not
  // allowed in XML, and _x0041_ is the workbook notation for "A". In the last case 32766 letters
  // and the emoji make 32768 units; cutting at 32767 would split the pair, so the whole emoji
  // goes.
  const Case cases[] = {
      {"phone", "+923001234567", "+923001234567"},
      {"minus", "-5 kg returned", "-5 kg returned"},
      {"at", "@home", "@home"},
      {"formula-like", "=SUM(A1)", "=SUM(A1)"},
      {"apostrophe", "'quoted", "'quoted"},
      {"line break", "line1\r\nline2", "line1\r\nline2"},
      {"control character", QStringLiteral("Ali") + QChar(1) + QStringLiteral("Khan"), QStringLiteral("Ali") + QChar(1) + QStringLiteral("Khan")},
      {"escape-like text", "_x0041_ and _x005F_", "_x0041_ and _x005F_"},
      {"Urdu and emoji", QString::fromUtf8("\xD8\xB9\xD9\x84\xDB\x8C ") + emoji, QString::fromUtf8("\xD8\xB9\xD9\x84\xDB\x8C ") + emoji},
      {"longest", longest, longest},
      {"one too long", longest + QLatin1Char('b'), longest},
      {"cut before a pair", QString(32766, QLatin1Char('a')) + emoji, QString(32766, QLatin1Char('a'))},
  };
  QList<QList<pdf::SheetCell>> rows;
  for (const Case& c : cases) rows << QList<pdf::SheetCell>{pdf::SheetCell::t(QString::fromUtf8(c.name)), pdf::SheetCell::t(c.text)};
  const QByteArray bytes = pdf::encodeXlsx({pdf::SheetCell::t("Case"), pdf::SheetCell::t("Text")}, rows, QStringLiteral("Sheet1"));
  ASSERT_FALSE(bytes.isEmpty());
  const RowGrid grid = importing::parseXlsxRows(bytes);
  // The header takes the first row, so the text of case i is found in row i + 1, second column.
  ASSERT_EQ(grid.size(), qsizetype(std::size(cases)) + 1);
  for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(grid[i + 1].size(), 2);
    EXPECT_EQ(grid[i + 1][1].toStdString(), cases[i].back.toStdString());
  }
}

// The import screen's paste box: an inch mark in a product name keeps every later line.
TEST(ImportReadingTest, PastedInchMarksPreviewEveryProduct) {
  // Joins the CSV reader and the product preview. Were the inch mark taken as an opening quote,
  // the rest of the text would be swallowed into one field and only one product would be left.
  const importing::ProductPreview p =
      importing::productsFromRows(importing::parseCsvRows(QStringLiteral("name,price\nLED 32\" TV,45000\nRemote,800\nHDMI cable,350")));
  EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(p.products.size(), 3);
  EXPECT_EQ(p.products[0].name.toStdString(), "LED 32\" TV");
  // 45000 in the text becomes 4500000 in hundredths.
  EXPECT_EQ(p.products[0].pricePaisa, 4500000);
  EXPECT_EQ(p.products[2].name.toStdString(), "HDMI cable");
  EXPECT_EQ(p.products[2].pricePaisa, 35000);
}

}  // namespace
}  // namespace qirvane::test
