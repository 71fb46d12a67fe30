/*
 * Builds the content of exports: PDF tables, workbooks and CSV text, plus sample rows for a
 * preview. The functions ending in Table give a TableReport, with amounts already formatted as
 * text, for buildTablePdfBytes to lay out; those ending in Sheet give SheetData, with amounts as
 * numbers, in the shape encodeXlsx takes. shareXlsx encodes a workbook and passes it to the
 * platform's share, holding a staging gate while it does. csvText and parseCsv write and read the
 * same kind of rows, but a text that csvText marked with an apostrophe keeps it when parsed.
 */
#include "core/pdf/pdf_exports.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <cmath>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_text.h"
#include "core/platform/facades.h"
#include "core/util/errors.h"

namespace qirvane::pdf {

// Uses the page header and footer of "khatas_export" whatever the report is. One right-to-left
// text in a heading or cell switches the whole table to pdfUrduTable; otherwise a TableBlock is
// built here. The title and subtitle have no say in that choice, as they go through pdfUrduText
// either way.
QByteArray buildTablePdfBytes(const ChromeInputs& chromeIn, const TableReport& t) {
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("khatas_export"));
  PageFormat fmt{595.28, 841.89, 24};
  if (t.landscape) fmt = fmt.landscape();
  // 48 is the margin of 24 on both sides. The width is taken after the landscape switch, so a
  // landscape report is laid out on its own width.
  const double W = fmt.width - 48;
  bool rtl = false;
  for (const QString& h : t.headings) rtl = rtl || pdfHasRtl(h);
  for (const QStringList& r : t.rows)
    for (const QString& c : r) rtl = rtl || pdfHasRtl(c);
  QStringList headings;
  for (const QString& h : t.headings) headings << pdfSafeText(h);
  QList<QStringList> rows;
  rows.reserve(t.rows.size());
  for (const QStringList& r : t.rows) {
    QStringList out;
    for (const QString& c : r) out << pdfSafeText(c);
    rows << out;
  }
  const QList<ColumnWidth> widths = pdfAutoColumnWidths(headings, rows, t.maxCharsByColumn);
  BlockPtr table;
  if (rows.isEmpty()) {
    table = text(QStringLiteral("No data"), 10, false, colors::grey);
  } else if (rtl) {
    UrduTableOptions o;
    o.cellFont = t.cellFont;
    o.headerFont = t.headerFont;
    o.zebra = colors::cardFill;
    o.columnWidths = widths;
    table = pdfUrduTable(colors::titleBlue, headings, t.rightAligned, rows, W, o);
  } else {
    TableRow header;
    header.fill = colors::titleBlue;
    for (int i = 0; i < headings.size(); ++i) {
      const bool right = t.rightAligned.contains(i);
      header.cells << TableCell{std::make_shared<TextBlock>(headings[i], TextStyle{t.headerFont, true, Qt::white, 0}, right ? Qt::AlignRight : Qt::AlignHCenter),
                                (right ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter};
    }
    QList<TableRow> body;
    body.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
      TableRow tr;
      for (int i = 0; i < headings.size(); ++i) {
        const bool right = t.rightAligned.contains(i);
        // A row may be shorter than the headings: its missing cells are drawn empty. Cells past
        // the last heading are left out.
        const QString cell = i < rows[r].size() ? rows[r][i] : QString();
        tr.cells << TableCell{std::make_shared<TextBlock>(cell, TextStyle{t.cellFont, false, QColor(0, 0, 0), 0}, right ? Qt::AlignRight : Qt::AlignLeft),
                              right ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignTop)};
      }
      // Rows count from 0 without the header, so the second, fourth and so on are shaded.
      if (r % 2 == 1) tr.fill = colors::cardFill;
      body << tr;
    }
    TableStyle st;
    st.borderColor = QColor(0, 0, 0);
    st.borderWidth = 1;
    st.cellPadding = 4;
    st.repeatHeader = true;
    table = std::make_shared<TableBlock>(widths, header, body, st);
  }
  QList<BlockPtr> titleBlock{pdfUrduText(t.title, W, 15, UrduTextOptions{Qt::AlignLeft, true})};
  if (!t.subtitle.isEmpty()) {
    UrduTextOptions o;
    o.color = colors::grey;
    titleBlock << pdfUrduText(t.subtitle, W, 10, o);
  }
  titleBlock << vspace(10);
  MultiPage doc;
  doc.format = fmt;
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << column(titleBlock) << table;
  return renderPdf(doc, t.title);
}

bool beginsWithFormulaSign(QStringView text) {
  // Leading tabs and line breaks are skipped, so a sign behind them still counts; a leading space
  // is not skipped and ends the search.
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
  return i < text.size() && QStringView(u"=+-@").contains(text[i]);
}

// With the apostrophe in front the text no longer begins with a sign: "=1+1" becomes "'=1+1".
// Negative numbers are changed as well, "-5" becoming "'-5".
QString neutraliseCellText(const QString& text) {
  // A lone sign is no formula.
  if (text.size() > 1 && beginsWithFormulaSign(text)) return QLatin1Char('\'') + text;
  return text;
}

namespace {

// The longest text a workbook cell holds, in UTF-16 units (so in characters as well).
constexpr qsizetype kMostCellText = 32767;

// The text as the workbook writer takes it. A "_x" that the format would read as an
// escaped character (the "_x0041_" of "A") is written as an escaped "_" itself, and the
// text is cut to what a cell holds, never inside a surrogate pair or an escape.
QByteArray workbookText(const QString& text) {
  // The lookahead leaves the closing "_" unconsumed, so it can open a further match. "_x0041_"
  // becomes "_x005F_x0041_".
  static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
  QString t = text;
  t.replace(escapeLike, QStringLiteral("_x005F_"));
  if (t.size() > kMostCellText) {
    // Cutting has to follow the escaping, which adds six characters per match and could push a
    // text cut earlier past the limit again.
    qsizetype cut = kMostCellText;
    if (t[cut - 1].isHighSurrogate()) --cut;
    // Steps back when an inserted escape straddles the cut. One that starts at 32764 ends at
    // 32771, so the text stops at 32764; 7 is the length of "_x005F_".
    const qsizetype escape = t.lastIndexOf(QStringLiteral("_x005F_"), cut - 1);
    if (escape >= 0 && escape + 7 > cut) cut = escape;
    t.truncate(cut);
  }
  return t.toUtf8();
}

}  // namespace

// Writes the workbook to a temporary folder and reads the bytes back, since the library is given a
// path to write to. An empty result means failure at some step. A headerFontSize makes the header
// bold as well as sized; without one the header has no format.
QByteArray encodeXlsx(const QList<SheetCell>& header, const QList<QList<SheetCell>>& rows, const QString& sheetName,
                      std::optional<double> headerFontSize) {
  // The folder and its file are removed when dir is destroyed, so the bytes have to be read before
  // returning.
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
  lxw_workbook* wb = workbook_new(path.constData());
  if (!wb) return {};
  // The workbook format allows sheet names of at most 31 characters.
  const QByteArray name = (sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31)).toUtf8();
  lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
  if (!ws) {
    workbook_close(wb);
    return {};
  }
  lxw_format* bold = nullptr;
  if (headerFontSize) {
    bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_font_size(bold, *headerFontSize);
  }
  // Text cells hold the texts as given: a workbook's string cell is never a formula.
  // A cell the writer refuses fails the whole workbook rather than going missing.
  bool written = true;
  // Remembers a refusal instead of returning at once, so that workbook_close still runs and frees
  // the workbook.
  auto put = [&](int r, int c, const SheetCell& cell, lxw_format* f) {
    const lxw_error e = cell.number ? worksheet_write_number(ws, r, c, cell.value, f)
                                    : worksheet_write_string(ws, r, c, workbookText(cell.text).constData(), f);
    written = written && e == LXW_NO_ERROR;
  };
  for (int c = 0; c < header.size(); ++c) put(0, c, header[c], bold);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) put(r + 1, c, rows[r][c], nullptr);
  // Closing is what writes the file, so it comes before the read. It stands first in the condition
  // so that it runs even when a cell was refused.
  if (workbook_close(wb) != LXW_NO_ERROR || !written) return {};
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The formula check comes before the quoting, so the apostrophe lands inside the quotes: =A,"B" is
// written as "'=A,""B""". Each row ends with CR LF, the last one too.
QString csvText(const QList<QStringList>& rows) {
  QString out;
  for (const QStringList& r : rows) {
    QStringList fields;
    for (const QString& raw : r) {
      QString f = neutraliseCellText(raw);
      if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r')) {
        f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        f = QLatin1Char('"') + f + QLatin1Char('"');
      }
      fields << f;
    }
    out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  }
  return out;
}

// Walks the text once. quoted is true inside a quoted field, where commas and line breaks are
// content; started says the field has begun, so a later quote is plain text; any says the current
// line has held something. The line a,"b""c" gives the cells a and b"c.
QList<QStringList> parseCsv(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false, any = false, started = false;
  // A leading byte-order mark (files saved by spreadsheet programs) is not a cell's.
  for (int i = text.startsWith(QChar(0xFEFF)) ? 1 : 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    any = true;
    // Only a quote that opens a field quotes it; one inside a field is text (5" nail).
    if (c == u'"' && !started) {
      quoted = true;
      started = true;
    } else if (c == u',') {
      row << field;
      field.clear();
      started = false;
    } else if (c == u'\r' || c == u'\n') {
      // CR LF counts as one line end, and a lone CR or LF ends a row too. An empty line becomes a
      // row with one empty cell.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      row << field;
      rows << row;
      row.clear();
      field.clear();
      any = false;
      started = false;
    } else {
      field += c;
      started = true;
    }
  }
  // Adds a last line that has no line end, including a trailing empty cell ("a," gives two cells)
  // or an unclosed quote. After a final line end nothing is pending, so no extra row appears.
  if (any || !field.isEmpty() || !row.isEmpty()) {
    row << field;
    rows << row;
  }
  return rows;
}

// Parameters are taken by value because the coroutine suspends, and a caller's objects could be
// gone when it resumes. registry is a bare pointer and has to stay valid until the task ends.
// Encoding comes before the gate, so a failed workbook never takes it.
QCoro::Task<> shareXlsx(QString fileBase, QList<SheetCell> header, QList<QList<SheetCell>> rows, QString sheetName,
                        std::optional<double> fontSize, PluginRegistry* registry) {
  const QByteArray bytes = encodeXlsx(header, rows, sheetName, fontSize);
  // A workbook that cannot be written is a failure the caller reports, not a silent stop.
  if (bytes.isEmpty()) throw AppError::withCode(QStringLiteral("workbook_failed"));
  const QString fileName = fileBase + QStringLiteral(".xlsx");
  auto gate = acquireShareStaging();
  co_await gate;
  const auto staged = stageSharePngs({bytes}, {fileName});
  // A failed share is stored instead of leaving at once, so the staged copy is still cleaned up
  // and the gate released before the exception goes on to the caller.
  std::exception_ptr failure;
  try {
    // The desktop share takes the bytes; the staged copy is what an external app would open.
    Share share(registry);
    auto shared = share.shareFile(bytes, fileName);
    co_await shared;
  } catch (...) {
    failure = std::current_exception();
  }
  cleanupStagedShare(staged.value_or(QStringList{}));
  releaseShareStaging();
  if (failure) std::rethrow_exception(failure);
}

// Passing a size of 12 also makes the header row bold, as encodeXlsx ties the two together.
QCoro::Task<> shareDynamicXlsx(QList<SheetCell> header, QList<QList<SheetCell>> rows, QString sheetName, PluginRegistry* registry) {
  auto t = shareXlsx(QStringLiteral("qirvane-khatas"), std::move(header), std::move(rows), std::move(sheetName), 12, registry);
  co_await t;
}

namespace {
// There are 100 paisa to a rupee, so 12345 gives 123.45. Used for number cells only; totals are
// added up in whole paisa.
double rupees(qint64 p) { return double(p) / 100.0; }
QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

// The currency goes into the headings so that the cells stay plain numbers a spreadsheet can add
// up. Unlike dailyCollectionTable, no total row is added.
SheetData dailyCollectionSheet(const QList<CollectionDay>& days, const QString& cur) {
  SheetData s{QStringLiteral("Daily collection"),
              {SheetCell::t("Date"), SheetCell::t("Collected (" + cur + ")"), SheetCell::t("Total sales (" + cur + ")")},
              {}};
  for (const auto& d : days) s.rows << QList<SheetCell>{SheetCell::t(dmy(d.day)), SheetCell::n(rupees(d.receivedPaisa)), SheetCell::n(rupees(d.givenPaisa))};
  return s;
}

SheetData topDebtorsSheet(const QList<DebtorRow>& parties, const QString& cur) {
  SheetData s{QStringLiteral("Top debtors"), {SheetCell::t("Name"), SheetCell::t("Phone"), SheetCell::t("Owes (" + cur + ")")}, {}};
  for (const auto& p : parties) s.rows << QList<SheetCell>{SheetCell::t(p.name), SheetCell::t(p.whatsapp), SheetCell::n(rupees(p.balancePaisa))};
  return s;
}

// other and phones are keyed by the customer's id, and an id without an entry gives an empty cell.
// Cells are matched to the ten headings by position alone, so a new column needs a change in both
// lists at the same place.
SheetData customersSheet(const QList<CustomerRow>& parties, const QString& cur, const QHash<QString, QStringList>& other,
                         const QHash<QString, QStringList>& phones) {
  SheetData s{QStringLiteral("Customers"), {}, {}};
  for (const char* h : {"Name", "S/O", "Phone", "WhatsApp", "Email", "CNIC", "Address", "Profession", "Other details"})
    s.header << SheetCell::t(QString::fromLatin1(h));
  s.header << SheetCell::t("Balance (" + cur + ")");
  for (const auto& p : parties)
    s.rows << QList<SheetCell>{SheetCell::t(p.name), SheetCell::t(p.fatherName), SheetCell::t(phones.value(p.id).join(", ")),
                               SheetCell::t(p.whatsapp), SheetCell::t(p.email), SheetCell::t(p.cnic), SheetCell::t(p.address),
                               SheetCell::t(p.profession), SheetCell::t(other.value(p.id).join(", ")), SheetCell::n(rupees(p.balancePaisa))};
  return s;
}

TableReport dailyCollectionTable(const QList<CollectionDay>& days, const QString& cur, const QString& title, const QString& subtitle) {
  TableReport t;
  t.headings = {QStringLiteral("Date"), QStringLiteral("Collected"), QStringLiteral("Total sales")};
  t.rightAligned = {1, 2};
  qint64 got = 0, sold = 0;
  for (const auto& d : days) {
    t.rows << QStringList{dmy(d.day), formatPaisaAscii(d.receivedPaisa, cur), formatPaisaAscii(d.givenPaisa, cur)};
    got += d.receivedPaisa;
    sold += d.givenPaisa;
  }
  // With no days the rows stay empty, so buildTablePdfBytes shows "No data" instead of a lone
  // total of zero.
  if (!days.isEmpty()) t.rows << QStringList{QStringLiteral("Total"), formatPaisaAscii(got, cur), formatPaisaAscii(sold, cur)};
  t.title = title;
  t.subtitle = subtitle;
  return t;
}

// The "#" column is the position in the list, so the order given by the caller sets the ranking.
TableReport topDebtorsTable(const QList<DebtorRow>& parties, const QString& cur, const QString& title) {
  TableReport t;
  t.headings = {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Owes")};
  t.rightAligned = {3};
  for (int i = 0; i < parties.size(); ++i)
    t.rows << QStringList{QString::number(i + 1), parties[i].name, parties[i].whatsapp, formatPaisaAscii(parties[i].balancePaisa, cur)};
  t.title = title;
  return t;
}

TableReport customersTable(const QList<CustomerRow>& parties, const QString& cur, const QHash<QString, QStringList>& other,
                           const QHash<QString, QStringList>& phones) {
  TableReport t;
  t.headings = {"#", "Name", "S/O", "Phone", "WhatsApp", "Email", "CNIC", "Address", "Profession", "Other details", "Balance"};
  // Index 10 is Balance, the eleventh column; it has to move along when a column is added before
  // it.
  t.rightAligned = {10};
  for (int i = 0; i < parties.size(); ++i) {
    const auto& p = parties[i];
    t.rows << QStringList{QString::number(i + 1), p.name, p.fatherName, phones.value(p.id).join('\n'), p.whatsapp, p.email, p.cnic,
                          p.address, p.profession, other.value(p.id).join('\n'), formatPaisaAscii(p.balancePaisa, cur)};
  }
  t.title = QStringLiteral("Customers");
  t.subtitle = QString::number(parties.size());
  t.landscape = true;
  t.cellFont = 7.5;
  t.headerFont = 8.5;
  return t;
}

// Rounds to whole rupees before choosing the form, so 99,999,950 paisa (999,999.50 rupees) becomes
// "1M" and not a seven-digit number. From a million on one decimal is kept and ".0" dropped:
// 1,540,000 rupees gives "1.5M". An amount that rounds to zero loses its minus sign, so -40 paisa
// gives "0".
QString sampleAmountShort(qint64 paisa) {
  const qint64 rupeesWhole = static_cast<qint64>(std::llround(std::fabs(double(paisa)) / 100.0));
  QString body;
  if (rupeesWhole < 1000000) {
    body = QString::number(rupeesWhole);
    for (int i = body.size() - 3; i > 0; i -= 3) body.insert(i, QLatin1Char(','));
  } else {
    const double m = std::round(double(rupeesWhole) / 1000000.0 * 10) / 10;
    body = QString::number(m, 'f', 1);
    if (body.endsWith(QStringLiteral(".0"))) body.chop(2);
    body += QLatin1Char('M');
  }
  return (paisa < 0 && rupeesWhole != 0 ? QStringLiteral("-") : QString()) + body;
}

// Builds a fixed preview table by walking the sample rows once, with running sums per customer and
// for the whole list. boldRows and banners refer to positions in rows, so each index is taken from
// rows.size() just before the row it belongs to is added.
SampleExport sampleExportData(bool totalsRow) {
  struct K {
    const char* no;
    const char* customer;
    const char* item;
    const char* guarantor;
    int total;
    int paid;
  };
  // Rows of one customer have to stand next to each other, as a subtotal is closed when the name
  // changes. The label "Total (37)" below is written by hand and has to follow the number of rows
  // here.
  static const K ks[] = {
      {"101", "Customer A", "Oppo A78", "", 60000, 20000},          {"102", "Customer A", "Fridge 12cft", "", 120000, 30000},
      {"102B", "Customer A", "LED 32\"", "", 48000, 48000},        {"103", "Customer B", "LED 43\"", "", 85000, 85000},
      {"104", "Customer C", "Washing machine", "Guarantor A", 95000, 25000},
      {"105", "Customer D", "Motorcycle CD-70", "", 250000, 100000}, {"106", "Customer E", "Mobile S24", "Customer D", 145000, 45000},
      {"107", "Customer E", "Generator 3kVA", "Customer D", 180000, 60000},
      {"108", "Customer F", "AC 1.5 ton", "", 210000, 70000},       {"109", "Customer G", "Sewing machine", "", 38000, 18000},
      {"110", "Customer H", "Iron + kettle", "", 24000, 9000},      {"111", "Customer H", "Ceiling fans x3", "", 33000, 12000},
      {"112", "Customer I", "Tyres + battery", "", 64000, 14000},   {"113", "Customer J", "Water dispenser", "", 52000, 32000},
      {"114", "Customer K", "Microwave oven", "", 42000, 22000},    {"115", "Customer L", "Cement 20 bags", "", 27000, 27000},
      {"116", "Customer M", "Bridal dress", "", 58000, 8000},       {"117", "Customer N", "Laptop i5", "", 165000, 65000},
      {"118", "Customer O", "Room cooler", "", 46000, 16000},       {"119", "Customer P", "Gold ring", "", 88000, 38000},
      {"120", "Customer Q", "Sound system", "", 74000, 24000},      {"121", "Customer R", "Grocery (month)", "", 19000, 7000},
      {"122", "Customer S", "Rickshaw parts", "", 57000, 17000},    {"123", "Customer T", "Paint + labour", "", 92000, 42000},
      {"124", "Customer U", "Parlour chair", "", 36000, 6000},      {"125", "Customer V", "Karahi + stove", "", 21000, 21000},
      {"126", "Customer W", "Solar battery", "", 135000, 55000},    {"127", "Customer X", "School uniforms", "", 16000, 11000},
      {"128", "Customer Y", "Shop shelves", "", 44000, 4000},       {"129", "Customer Z", "Mobile Y17", "", 39000, 29000},
      {"130", "Customer AA", "Stitching machine", "", 31000, 13000}, {"131", "Customer AB", "Door + windows", "", 78000, 28000},
      {"132", "Customer AC", "Freezer 9cft", "", 89000, 39000},     {"133", "Customer AC", "UPS 1000W", "", 47000, 17000},
      {"134", "Customer AD", "Crockery set", "", 23000, 13000},     {"135", "Customer AE", "Bike tyres x2", "", 18000, 3000},
      {"A-1", "Customer AF", "Solar panel 550W", "", 96000, 46000},
  };
  auto money = [](qint64 rupees) { return sampleAmountShort(rupees * 100); };
  SampleExport out;
  QString current;
  qint64 cTotal = 0, cPaid = 0, gTotal = 0, gPaid = 0;
  int cCount = 0;
  // Adds a subtotal only for customers with more than one row, but resets the sums for all. The
  // three rows of Customer A give 228,000 in total, 98,000 paid and 130,000 left, placed at index
  // 3.
  auto close = [&]() {
    if (cCount > 1) {
      out.boldRows << out.rows.size();
      out.rows << QStringList{QString(), current + QStringLiteral(" - Total"), QString(), QString(), money(cTotal), money(cPaid), money(cTotal - cPaid)};
    }
    cTotal = cPaid = 0;
    cCount = 0;
  };
  for (const K& k : ks) {
    const QString customer = QString::fromUtf8(k.customer);
    if (customer != current) {
      if (!current.isEmpty()) close();
      current = customer;
    }
    // Comes after close(), so a subtotal of the customer before is already counted. The index is 6
    // here: five sample rows and one subtotal stand before it.
    if (QLatin1String(k.no) == QLatin1String("105")) out.banners.insert(out.rows.size(), QStringLiteral("Customer D - guaranteeing for Customer E"));
    out.rows << QStringList{QString::fromUtf8(k.no), customer, QString::fromUtf8(k.item), QString::fromUtf8(k.guarantor), money(k.total), money(k.paid),
                            money(k.total - k.paid)};
    cTotal += k.total;
    cPaid += k.paid;
    gTotal += k.total;
    gPaid += k.paid;
    ++cCount;
  }
  // The loop closes a customer only when the next name appears, so the last one is closed here.
  close();
  if (totalsRow) {
    out.boldRows << out.rows.size();
    // The sums are large enough for the short form: 2,745,000 shows as "2.7M", 1,119,000 paid as
    // "1.1M" and the remaining 1,626,000 as "1.6M".
    out.rows << QStringList{QString(), QStringLiteral("Total (37)"), QString(), QString(), money(gTotal), money(gPaid), money(gTotal - gPaid)};
  }
  return out;
}

// With both switches on and 37 khatas the result is "All khatas · Total: 37 khatas". With both off
// it is none, which the caller can tell from a subtitle with text.
std::optional<QString> previewExportSubtitle(const PdfDocConfig& c, int khataCount) {
  QStringList parts;
  if (c.exportFilterSummary) parts << QStringLiteral("All khatas");
  if (c.exportKhataCount) parts << QStringLiteral("Total: %1 khatas").arg(khataCount);
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

}  // namespace qirvane::pdf
