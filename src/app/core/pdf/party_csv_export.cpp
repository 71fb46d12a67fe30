/*
 * Builds the parties of one kind in a business as CSV text and passes such text on as a shared
 * file. The parties are read first; phones, section names, tag names and tag links then go into
 * hashes for the whole business, so each line is put together by lookup, without a query per
 * party. A text value passes two stages in a fixed order: the formula guard on the raw value, then
 * cell() for the CSV quoting. The two coroutines only wrap the synchronous partiesCsv, so a failed
 * read surfaces when their task is awaited.
 */
#include "core/pdf/party_csv_export.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdlib>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/pdf/pdf_exports.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

const Provider<ExportService> exportServiceProvider{QStringLiteral("exportServiceProvider"), [](Ref& ref) {
                                                      return std::make_shared<ExportService>(ref.read(dbProvider));
                                                    }};

namespace {
struct CsvPartyRow {
  QString id;
  QString name;
  std::optional<QString> whatsapp, email, cnic, address, ratingNote, sectionId;
  std::optional<qint64> rating;
  qint64 balance = 0;
};
}  // namespace

QString ExportService::cell(const QString& value) {
  if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
      !value.contains(QLatin1Char('\r')))
    return value;
  QString v = value;
  // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
  // a"b becomes "a""b".
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

QString ExportService::amountCell(qint64 paisa) {
  if (paisa == 0) return {};
  // Negating in unsigned arithmetic also works for the smallest qint64, whose positive value does
  // not fit in a qint64.
  const quint64 abs = paisa < 0 ? quint64(0) - quint64(paisa) : quint64(paisa);
  const quint64 units = abs / 100, rest = abs % 100;
  if (rest == 0) return QString::number(units);
  // The remainder is padded to two digits: 100005 gives 1000.05, and -50 gives 0.50. The lost sign
  // is carried by the opening_type column.
  return QString::number(units) + QLatin1Char('.') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString ExportService::partiesCsv(const QString& businessId, const QString& kind) {
  sqlite::Connection& c = db_.connection();
  const QList<CsvPartyRow> parties = query::queryMapped<CsvPartyRow>(
      c,
      QStringLiteral("SELECT id, name, whatsapp, email, cnic_number, address, rating, rating_note, section_id, balance_paisa "
                     "FROM parties WHERE business_id = ? AND kind = ? AND deleted_at IS NULL ORDER BY name COLLATE BINARY ASC"),
      [](const sqlite::Statement& s) {
        // The indexes follow the column order of the SELECT above, so a column added in the middle
        // shifts the ones after it.
        CsvPartyRow r;
        r.id = s.text(0);
        r.name = s.text(1);
        r.whatsapp = s.optText(2);
        r.email = s.optText(3);
        r.cnic = s.optText(4);
        r.address = s.optText(5);
        r.rating = s.optI64(6);
        r.ratingNote = s.optText(7);
        r.sectionId = s.optText(8);
        r.balance = s.i64(9);
        return r;
      },
      businessId, kind);
  // Rows arrive by position, so appending keeps each party's numbers in that order. Parties of
  // both kinds are loaded; numbers of the other kind are never looked up.
  QHash<QString, QStringList> phones;
  for (const auto& [party, phone] : query::queryMapped<QPair<QString, QString>>(
           c,
           QStringLiteral("SELECT party_id, phone FROM party_phones WHERE business_id = ? AND deleted_at IS NULL "
                          "ORDER BY position ASC"),
           [](const sqlite::Statement& s) { return qMakePair(s.text(0), s.text(1)); }, businessId))
    phones[party] << phone;
  // The table name is joined into the SQL because a placeholder can stand only for a value, not
  // for an identifier. Pass literals only, as the two calls below do.
  auto names = [&](const QString& table) {
    QHash<QString, QString> out;
    for (const auto& [id, name] : query::queryMapped<QPair<QString, QString>>(
             c, QStringLiteral("SELECT id, name FROM ") + table + QStringLiteral(" WHERE business_id = ?"),
             [](const sqlite::Statement& s) { return qMakePair(s.text(0), s.text(1)); }, businessId))
      out.insert(id, name);
    return out;
  };
  const QHash<QString, QString> sections = names(QStringLiteral("sections"));
  const QHash<QString, QString> tags = names(QStringLiteral("tags"));
  QHash<QString, QString> partyTag;
  // A line has room for one tag, so the first link read for a party wins and later ones are
  // ignored. A tag id without a name yields an empty cell.
  for (const auto& [party, tag] : query::queryMapped<QPair<QString, QString>>(
           c, QStringLiteral("SELECT party_id, tag_id FROM party_tags WHERE business_id = ? AND deleted_at IS NULL"),
           [](const sqlite::Statement& s) { return qMakePair(s.text(0), s.text(1)); }, businessId))
    if (!partyTag.contains(party)) partyTag.insert(party, tags.value(tag));

  QString out = QStringLiteral("name,phones,whatsapp,email,cnic,address,rating,rating_note,tag,section,opening_amount,opening_type\n");
  for (const CsvPartyRow& p : parties) {
    // Text cells are neutralised against formulas; the rating and the amount are numbers.
    // The import takes one apostrophe off again, so a text that already starts with
    // apostrophes before one of those signs keeps them by taking one more.
    const auto txt = [](const QString& v) {
      // '=5 becomes ''=5, while 'abc has no sign after its apostrophe and goes through the
      // ordinary guard.
      qsizetype quotes = 0;
      while (quotes < v.size() && v[quotes] == u'\'') ++quotes;
      const bool guardLike = quotes > 0 && pdf::beginsWithFormulaSign(QStringView(v).mid(quotes));
      return guardLike ? QLatin1Char('\'') + v : pdf::neutraliseCellText(v);
    };
    // The order must match the heading line above. A balance of -2500 gives 25 and "received"; a
    // zero balance leaves both of the last two cells empty.
    const QStringList cells{
        txt(p.name),
        txt(phones.value(p.id).join(QLatin1Char(';'))),
        txt(p.whatsapp.value_or(QString())),
        txt(p.email.value_or(QString())),
        txt(p.cnic.value_or(QString())),
        txt(p.address.value_or(QString())),
        p.rating ? QString::number(*p.rating) : QString(),
        txt(p.ratingNote.value_or(QString())),
        txt(partyTag.value(p.id)),
        txt(p.sectionId ? sections.value(*p.sectionId) : QString()),
        amountCell(p.balance),
        p.balance > 0 ? QStringLiteral("gave") : p.balance < 0 ? QStringLiteral("received") : QString(),
    };
    QStringList line;
    line.reserve(cells.size());
    // Quoting comes last so that the guard's apostrophe lands inside the quotes: =A,B ends up as
    // "'=A,B".
    for (const QString& v : cells) line << cell(v);
    out += line.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  return out;
}

QCoro::Task<QString> ExportService::customersCsv(QString businessId) { co_return partiesCsv(businessId, QStringLiteral("customer")); }

QCoro::Task<QString> ExportService::guarantorsCsv(QString businessId) { co_return partiesCsv(businessId, QStringLiteral("guarantor")); }

// The strings are taken by value because the coroutine may suspend; its frame then owns them, and
// also keeps share alive until the awaited task has finished.
QCoro::Task<> ExportService::shareOne(QString fileName, QString text, PluginRegistry* registry) {
  Share share(registry);
  auto shared = share.shareFile(text.toUtf8(), fileName);
  co_await shared;
}

}  // namespace qirvane
