/*
 * Turns CSV text or the first sheet of an xlsx workbook into a RowGrid of texts, and holds the
 * small header and cell helpers that the customer and product imports share. parseXlsxRows opens
 * the bytes as a zip archive, follows the workbook's relationships to the sheet, loads the shared
 * strings and date styles, and then streams the cells, which refer to both by position. An absent
 * strings or styles part is accepted, while a broken archive or missing sheet throws AppError.
 */
#include "core/import/import_reading.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <zip.h>

#include "core/pdf/pdf_exports.h"
#include "core/util/errors.h"

namespace qirvane::importing {

RowGrid parseCsvRows(const QString& text) { return pdf::parseCsv(text); }

// Names are trimmed and in lower case. When a header occurs twice, insert replaces the entry, so
// the last column is the one read.
QHash<QString, int> headerIndex(const QStringList& headerRow) {
  QHash<QString, int> index;
  for (int i = 0; i < headerRow.size(); ++i) index.insert(headerRow[i].trimmed().toLower(), i);
  return index;
}

bool isBlankRow(const QStringList& row) {
  for (const QString& c : row)
    if (!c.trimmed().isEmpty()) return false;
  return true;
}

// Rows may be shorter than the header, and absent columns are passed as -1; both read as empty
// text.
QString cellAt(const QStringList& row, int position) {
  return position >= 0 && position < row.size() ? row[position] : QString();
}

// Takes off exactly one quote, and only when a formula sign follows the run of quotes. "'=A1"
// becomes "=A1" and "''=A1" becomes "'=A1", while "'hello" stays whole.
QString unguardedCell(const QString& cell) {
  qsizetype quotes = 0;
  while (quotes < cell.size() && cell[quotes] == u'\'') ++quotes;
  return quotes > 0 && pdf::beginsWithFormulaSign(QStringView(cell).mid(quotes)) ? cell.mid(1) : cell;
}

namespace {

const QString kNotAWorkbook = QStringLiteral("This file is not a readable workbook.");

// The parts of a workbook held in memory, read through libzip.
class WorkbookArchive {
 public:
  // The buffer is used in place, not copied, so `bytes` must outlive this object. Once the open
  // succeeds the archive owns the source; until then it has to be freed here.
  explicit WorkbookArchive(const QByteArray& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    src_ = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
    if (src_) archive_ = zip_open_from_source(src_, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!archive_) {
      if (src_) zip_source_free(src_);
      src_ = nullptr;
      throw AppError::withMessage(kNotAWorkbook);
    }
  }
  ~WorkbookArchive() {
    if (archive_) zip_discard(archive_);  // also frees the source
  }
  // A copy would discard the same archive a second time.
  WorkbookArchive(const WorkbookArchive&) = delete;
  WorkbookArchive& operator=(const WorkbookArchive&) = delete;

  // None means that the part is not there, which callers may accept. A part that is too large or
  // cannot be read to its stated size throws instead.
  std::optional<QByteArray> read(const QString& name) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    // Checked before the buffer is allocated, so an oversized part costs no memory.
    if (qint64(st.size) > kMaxWorkbookPartBytes) throw AppError::withMessage(kNotAWorkbook);
    zip_file_t* f = zip_fopen(archive_, name.toUtf8().constData(), 0);
    if (!f) return std::nullopt;
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    qint64 got = 0;
    // zip_fread may give fewer bytes than asked, hence the loop. The buffer starts uninitialised
    // and is returned only if the count reaches the full size.
    while (got < qint64(st.size)) {
      const zip_int64_t r = zip_fread(f, out.data() + got, st.size - zip_uint64_t(got));
      if (r <= 0) break;
      got += r;
    }
    // Closed before the length check so that the throw does not leave the entry open.
    zip_fclose(f);
    if (got != qint64(st.size)) throw AppError::withMessage(kNotAWorkbook);
    return out;
  }

 private:
  zip_source_t* src_ = nullptr;
  zip_t* archive_ = nullptr;
};

// A cell text as written: the format carries characters that XML cannot (a CR, control
// characters) as "_xHHHH_", and a "_" that would start such an escape as "_x005F_".
QString unescapedText(const QString& raw) {
  if (!raw.contains(QStringLiteral("_x"))) return raw;
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString out;
  out.reserve(raw.size());
  qsizetype at = 0;
  // Matches do not overlap and the output is not scanned again: "_x005F_x000D_" gives the literal
  // "_x000D_", while "_x000D_" alone gives a CR.
  for (auto it = escape.globalMatch(raw); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(raw).mid(at, m.capturedStart() - at);
    out += QChar(char16_t(m.capturedView(1).toUInt(nullptr, 16)));
    at = m.capturedEnd();
  }
  out += QStringView(raw).mid(at);
  return out;
}

// "xl/worksheets/sheet1.xml" from a relationship target.
QString partPath(const QString& target) {
  // Targets are relative to "xl/" unless they start with "/", which means the root of the archive.
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  return QStringLiteral("xl/") + target;
}

// Goes from the first sheet with an id to the relationship of that id and its target. An empty
// result means that the workbook lists no such sheet; a missing part or relationship throws.
QString firstSheetPath(const WorkbookArchive& zip) {
  const std::optional<QByteArray> workbook = zip.read(QStringLiteral("xl/workbook.xml"));
  if (!workbook) throw AppError::withMessage(kNotAWorkbook);
  QString relId;
  QXmlStreamReader x(*workbook);
  while (!x.atEnd() && relId.isEmpty()) {
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
      for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == QLatin1String("id")) relId = a.value().toString();
  }
  if (x.hasError()) throw AppError::withMessage(kNotAWorkbook);
  if (relId.isEmpty()) return {};
  const std::optional<QByteArray> rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
  if (!rels) throw AppError::withMessage(kNotAWorkbook);
  QXmlStreamReader r(*rels);
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship") &&
        r.attributes().value(QLatin1String("Id")) == relId)
      return partPath(r.attributes().value(QLatin1String("Target")).toString());
  }
  throw AppError::withMessage(kNotAWorkbook);
}

QStringList sharedStrings(const WorkbookArchive& zip) {
  QStringList out;
  const std::optional<QByteArray> bytes = zip.read(QStringLiteral("xl/sharedStrings.xml"));
  if (!bytes) return out;
  QXmlStreamReader x(*bytes);
  QString current;
  bool inItem = false;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement) {
      if (x.name() == QLatin1String("si")) {
        inItem = true;
        current.clear();
      } else if (x.name() == QLatin1String("t") && inItem) {
        // Rich text splits one item into several runs, each with its own "t", and they are joined
        // here.
        current += unescapedText(x.readElementText(QXmlStreamReader::IncludeChildElements));
      } else if (x.name() == QLatin1String("rPh")) {
        x.skipCurrentElement();  // phonetic hints are not part of the text
      }
    } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
      // An empty item is added too, since cells refer to these strings by position and a gap would
      // shift the later ones.
      out << current;
      inItem = false;
    }
  }
  if (x.hasError()) throw AppError::withMessage(kNotAWorkbook);
  return out;
}

bool isDateFormatCode(const QString& code) {
  QString plain = code;
  // Quoted text, bracketed parts and escaped characters go first, otherwise the "d" in "[Red]0.00"
  // would make it a date. "m" alone is not enough: "mm:ss" counts because of the "s" and because
  // it has no digit placeholder.
  plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
  return plain.contains(QRegularExpression(QStringLiteral("[dDyY]"))) ||
         (plain.contains(QLatin1Char('m'), Qt::CaseInsensitive) && !plain.contains(QLatin1Char('0')) &&
          !plain.contains(QLatin1Char('#')) && plain.contains(QRegularExpression(QStringLiteral("[hHsS]"))));
}

// Per cell style index: whether it shows a date.
QList<bool> dateStyles(const WorkbookArchive& zip) {
  QList<bool> out;
  const std::optional<QByteArray> bytes = zip.read(QStringLiteral("xl/styles.xml"));
  if (!bytes) return out;
  QHash<int, bool> custom;
  QXmlStreamReader x(*bytes);
  // Other lists in the styles part hold "xf" elements too, but a cell's style number counts only
  // those inside cellXfs.
  bool inXfs = false;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement) {
      if (x.name() == QLatin1String("numFmt"))
        custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                      isDateFormatCode(x.attributes().value(QLatin1String("formatCode")).toString()));
      else if (x.name() == QLatin1String("cellXfs")) inXfs = true;
      else if (inXfs && x.name() == QLatin1String("xf")) {
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        // Built-in date and time formats are known by id alone. Other ids are looked up among the
        // file's own formats, and an unknown one counts as no date.
        const bool builtIn = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
        out << (builtIn || custom.value(id, false));
      }
    } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
      inXfs = false;
    }
  }
  return out;
}

// "BC12" -> column 54 (0-based), -1 when there are no letters; a column past the
// last one gives kMaxWorkbookColumns (the count stops there, so it cannot overflow).
int columnOf(const QString& ref) {
  int col = 0, letters = 0;
  for (const QChar c : ref) {
    // For "BC", B gives 2 and C gives 2 * 26 + 3 = 55, which is column 54 counted from 0.
    if (c >= u'A' && c <= u'Z') col = std::min(col * 26 + (c.unicode() - u'A' + 1), kMaxWorkbookColumns + 1);
    else break;
    ++letters;
  }
  return letters == 0 ? -1 : col - 1;
}

const QString kTooWide = QStringLiteral("This workbook has cells beyond its last column.");

// "007" becomes "7" and "2.50" becomes "2.5", while "3.0" keeps its ".0". Text that is not a
// number comes back unchanged.
QString numberText(const QString& raw) {
  static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
  if (whole.match(raw).hasMatch()) return raw.startsWith(QLatin1Char('-')) ? raw : QString::number(raw.toLongLong());
  bool ok = false;
  const double v = raw.toDouble(&ok);
  if (!ok) return raw;
  QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
  if (s.contains(QLatin1Char('e'))) return s;
  if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".0");
  return s;
}

QString dateText(const QString& raw) {
  bool ok = false;
  const double serial = raw.toDouble(&ok);
  if (!ok) return raw;
  // Day 0 of the serial count. The whole part counts days and the fraction is the time of day:
  // 45296 gives "05/01/2024" and 45296.5 gives "2024-01-05 12:00:00".
  const QDate epoch(1899, 12, 30);
  const qint64 days = qint64(std::floor(serial));
  const double fraction = serial - double(days);
  const QDate d = epoch.addDays(days);
  if (fraction == 0.0)
    return QStringLiteral("%1/%2/%3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year());
  const QTime t = QTime(0, 0).addMSecs(int(std::lround(fraction * 86400000.0)));
  // A serial below one day is a time without a date, so 0.75 gives "18:00:00".
  if (days == 0) return t.toString(QStringLiteral("HH:mm:ss"));
  return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RowGrid parseXlsxRows(const QByteArray& bytes) {
  const WorkbookArchive zip(bytes);
  const QString sheetPath = firstSheetPath(zip);
  if (sheetPath.isEmpty()) return {};
  const std::optional<QByteArray> sheet = zip.read(sheetPath);
  if (!sheet) throw AppError::withMessage(kNotAWorkbook);
  const QStringList shared = sharedStrings(zip);
  const QList<bool> dates = dateStyles(zip);

  RowGrid grid;
  QXmlStreamReader x(*sheet);
  QStringList row;
  int rowNumber = 0;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("row")) {
      const int r = x.attributes().value(QLatin1String("r")).toInt();
      // A row without a number follows the one before it. After row 1, a row numbered 4 first gets
      // two empty rows in front of it.
      const int number = r > 0 ? r : rowNumber + 1;
      // Rows the sheet leaves out are empty rows, so the numbering stays the sheet's.
      while (rowNumber + 1 < number && grid.size() < 1000000) {
        grid << QStringList();
        ++rowNumber;
      }
      rowNumber = number;
      row.clear();
    } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("row")) {
      grid << row;
    } else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("c")) {
      const auto attrs = x.attributes();
      const QString type = attrs.value(QLatin1String("t")).toString();
      const int style = attrs.value(QLatin1String("s")).toInt();
      int col = columnOf(attrs.value(QLatin1String("r")).toString());
      // A cell without a reference goes right after the last one in its row.
      if (col < 0) col = int(row.size());
      // Must come before the padding below, which would otherwise fill the row with blanks up to a
      // far-off column.
      if (col >= kMaxWorkbookColumns) throw AppError::withCode(QString::fromLatin1(kWorkbookTooWide), kTooWide);
      QString value, inline_;
      bool hasValue = false;
      // Reads on to the closing "c", so the outer loop continues with the next cell. Elements
      // other than "v" and "t", such as a formula, are passed over.
      while (!x.atEnd()) {
        const auto ct = x.readNext();
        if (ct == QXmlStreamReader::StartElement && x.name() == QLatin1String("v")) {
          value = x.readElementText();
          hasValue = true;
        } else if (ct == QXmlStreamReader::StartElement && x.name() == QLatin1String("t")) {
          inline_ += unescapedText(x.readElementText(QXmlStreamReader::IncludeChildElements));
          hasValue = true;
        } else if (ct == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) {
          break;
        }
      }
      QString text;
      // The cell type comes first, and the style matters only for cells left over as numbers,
      // where a date style turns the serial into a date. A shared string index past the list gives
      // empty text.
      if (!hasValue) text = QString();
      else if (type == QLatin1String("s")) text = shared.value(value.toInt());
      else if (type == QLatin1String("inlineStr")) text = inline_;
      else if (type == QLatin1String("b")) text = value.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
      else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) text = value;
      else if (style >= 0 && style < dates.size() && dates[style]) text = dateText(value);
      else text = numberText(value);
      while (row.size() < col) row << QString();
      // With A1 and D1 filled, the row holds one text when D1 arrives, gets two blanks and then
      // takes D1 at index 3. A cell for a column already present overwrites it.
      if (row.size() == col) row << text;
      else row[col] = text;
    }
  }
  // A sheet that breaks off midway throws, so the rows read up to there are not returned as if
  // they were complete.
  if (x.hasError()) throw AppError::withMessage(kNotAWorkbook);
  return grid;
}

}  // namespace qirvane::importing
