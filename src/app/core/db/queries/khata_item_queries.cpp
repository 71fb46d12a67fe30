// A khata's principal entry, what a khata or an entry sold, its installment markup,
// and sample rows for the document-settings preview.
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"

namespace qirvane {

namespace {
// Finds the khata's earliest live 'gave' entry, leaving out the one whose note is exactly
// 'Installment profit'. The IS NULL test matters: in SQL a NULL note compared with <> gives NULL,
// so without it entries that have no note would be dropped. The id breaks ties between entries
// with the same created_at, so repeated reads pick the same row.
const QString kPrincipal = QStringLiteral(
    "SELECT id, note FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND type = 'gave' "
    "AND (note IS NULL OR note <> 'Installment profit') ORDER BY created_at ASC, id ASC LIMIT 1");

// The two optionals mean different things: an empty outer one says the khata has no principal
// entry, an empty inner one says the entry exists but its note is NULL.
std::optional<std::pair<QString, std::optional<QString>>> principalOf(AppDb& db, const QString& khataId) {
  const auto rows = query::queryMapped<std::pair<QString, std::optional<QString>>>(
      db.connection(), kPrincipal, [](const sqlite::Statement& s) { return std::pair{s.text(0), s.optText(1)}; }, khataId);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}
}  // namespace

std::optional<db::Entry> RedesignHomeQueries::principalGaveEntry(const QString& khataId) {
  const auto p = principalOf(db_, khataId);
  if (!p) return std::nullopt;
  return Phase1Queries(db_).getEntry(p->first);
}

// Both a missing principal entry and a principal entry without a note come out as nullopt. The
// closure holds the AppDb pointer and its own copy of the id, not this query object, so the AppDb
// has to outlive the watch.
std::shared_ptr<Watch<std::optional<QString>>> RedesignHomeQueries::watchKhataPrincipalItemNote(const QString& khataId) {
  return db_.watch<std::optional<QString>>([d = &db_, khataId]() -> std::optional<QString> {
    const auto p = principalOf(*d, khataId);
    return p ? p->second : std::nullopt;
  });
}

QList<db::SaleItem> RedesignHomeQueries::entrySaleItems(const QString& entryId) {
  return query::queryList<db::SaleItemsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL ORDER BY position ASC, id ASC"),
      entryId);
}

// Sale movements carry a negative qty, so the sum is negated to give the quantity sold: rows of -3
// and +1 yield 2, while -2 and +2 net to zero and HAVING drops the line. Each variant of a product
// gets its own line, and rows with a NULL variant_id form one group.
QList<SaleProductLine> RedesignHomeQueries::entrySaleProductLines(const QString& entryId) {
  return query::queryMapped<SaleProductLine>(
      db_.connection(),
      QStringLiteral("SELECT MAX(note), product_id, SUM(-qty) AS q, variant_id FROM stock_movements WHERE entry_id = ? "
                     "AND deleted_at IS NULL AND reason = 'sale' GROUP BY product_id, variant_id HAVING SUM(-qty) > 0"),
      [](const sqlite::Statement& s) { return SaleProductLine{s.optText(0), s.text(1), s.dbl(2), s.optText(3)}; }, entryId);
}

// Entries without live stock movements get no key in the result, so callers must allow for a
// missing id. Movements of every reason count here, not just sales. Pass distinct ids: one
// repeated in a later slice would have its names appended twice.
QHash<QString, QStringList> RedesignHomeQueries::entryProductNamesFor(const QStringList& entryIds) {
  QHash<QString, QStringList> out;
  if (entryIds.isEmpty()) return out;
  // Long lists go in slices below SQLite's parameter limit; each slice keeps its order.
  constexpr qsizetype kSlice = 500;
  // With 1200 ids the slices hold 500, 500 and 200, as mid() stops at the end of the list.
  for (qsizetype from = 0; from < entryIds.size(); from += kSlice) {
    const QStringList slice = entryIds.mid(from, kSlice);
    const auto rows = query::queryMapped<std::pair<QString, QString>>(
        db_.connection(),
        QStringLiteral("SELECT sm.entry_id, p.name FROM stock_movements sm JOIN products p ON p.id = sm.product_id "
                       "WHERE sm.deleted_at IS NULL AND sm.entry_id IN (") +
            query::placeholders(slice.size()) + QStringLiteral(") GROUP BY sm.entry_id, sm.product_id ORDER BY MIN(sm.created_at), MIN(sm.id)"),
        [](const sqlite::Statement& s) { return std::pair{s.text(0), s.text(1)}; }, slice);
    // Rows of different entries may interleave, but all rows of one entry come from the same
    // slice, so each list keeps the query's order.
    for (const auto& [entry, name] : rows) out[entry].append(name);
  }
  return out;
}

// Names are grouped after trimming, so "Rice" and " Rice " add up to one line. Rounding to three
// decimals before the comparison drops lines that cancel out but leave a floating-point residue,
// such as 0.1 + 0.2 - 0.3.
QList<KhataProductLine> RedesignHomeQueries::khataSaleLineSums(const QString& khataId) {
  return query::queryMapped<KhataProductLine>(
      db_.connection(),
      QStringLiteral("SELECT TRIM(si.name) AS n, SUM(si.qty), MAX(si.product_id) FROM sale_items si JOIN entries e ON e.id = si.entry_id "
                     "WHERE e.khata_id = ? AND e.deleted_at IS NULL AND e.type = 'gave' AND si.deleted_at IS NULL AND TRIM(si.name) <> '' "
                     "GROUP BY TRIM(si.name) HAVING ROUND(SUM(si.qty), 3) > 0 ORDER BY MIN(si.position), MIN(si.id)"),
      [](const sqlite::Statement& s) { return KhataProductLine{s.text(0), s.optText(2), s.dbl(1)}; }, khataId);
}

namespace {
// Groups by product alone, so variants merge into one line, unlike entrySaleProductLines. The
// label is the greatest non-empty movement note in text order, and the product's name when no
// movement has one.
const QString kKhataMovementLines = QStringLiteral(
    "SELECT CASE WHEN COALESCE(MAX(sm.note), '') <> '' THEN MAX(sm.note) ELSE p.name END, p.id, SUM(-sm.qty) "
    "FROM stock_movements sm JOIN entries e ON e.id = sm.entry_id JOIN products p ON p.id = sm.product_id "
    "WHERE e.khata_id = ? AND e.deleted_at IS NULL AND sm.deleted_at IS NULL AND sm.reason = 'sale' "
    "GROUP BY p.id HAVING SUM(-sm.qty) > 0 ORDER BY MIN(sm.created_at), MIN(sm.id)");
}

std::shared_ptr<Watch<QList<KhataProductLine>>> RedesignHomeQueries::watchKhataProductLines(const QString& khataId) {
  return db_.watch<QList<KhataProductLine>>([d = &db_, khataId] {
    return query::queryMapped<KhataProductLine>(
        d->connection(), kKhataMovementLines,
        [](const sqlite::Statement& s) { return KhataProductLine{s.text(0), s.optText(1), s.dbl(2)}; }, khataId);
  });
}

// Stock movements are read only when no sale item has a non-blank name; the two sources are never
// mixed. The fallback does not filter on reason, so movements other than sales can supply names
// too.
QStringList RedesignHomeQueries::khataProductNames(const QString& khataId) {
  auto text0 = [](const sqlite::Statement& s) { return s.text(0); };
  const QStringList lines = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT si.name FROM sale_items si JOIN entries e ON e.id = si.entry_id WHERE e.khata_id = ? "
                     "AND e.deleted_at IS NULL AND si.deleted_at IS NULL AND TRIM(si.name) <> '' GROUP BY si.name "
                     "ORDER BY MIN(si.position), MIN(si.id) LIMIT 30"),
      text0, khataId);
  if (!lines.isEmpty()) return lines;
  return query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT CASE WHEN COALESCE(MAX(sm.note), '') <> '' THEN MAX(sm.note) ELSE p.name END FROM stock_movements sm "
                     "JOIN entries e ON e.id = sm.entry_id JOIN products p ON p.id = sm.product_id WHERE e.khata_id = ? "
                     "AND e.deleted_at IS NULL AND sm.deleted_at IS NULL GROUP BY p.id ORDER BY MIN(sm.created_at), MIN(sm.id) LIMIT 30"),
      text0, khataId);
}

// Falls back in steps: product names, then the principal entry's trimmed note, then an empty list.
// A note of spaces alone counts as no note.
QStringList RedesignHomeQueries::khataItems(const QString& khataId) {
  const QStringList names = khataProductNames(khataId);
  if (!names.isEmpty()) return names;
  const auto p = principalOf(db_, khataId);
  const QString note = p && p->second ? p->second->trimmed() : QString();
  return note.isEmpty() ? QStringList{} : QStringList{note};
}

// Markup charged minus markup settled: a 'gave' profit entry of 5000 and a 'received' markup
// settlement of 1200 give 3800. COALESCE turns the NULL sum of no matching rows into 0. The note
// literal must stay identical to the one in kPrincipal, or a markup entry could be taken for the
// principal.
qint64 RedesignHomeQueries::installmentMarkupPaisa(const QString& khataId) {
  return query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type = 'gave' THEN amount_paisa ELSE -amount_paisa END), 0) FROM entries "
                     "WHERE khata_id = ? AND deleted_at IS NULL AND ((type = 'gave' AND note = 'Installment profit') "
                     "OR (type = 'received' AND settlement = 'markup'))"),
      khataId);
}

// The comparison in ORDER BY yields 1 or 0, so a received entry wins even over a newer 'gave' one;
// created_at decides only within the same type.
std::optional<EntrySample> RedesignHomeQueries::previewEntryExampleOn(sqlite::Connection& c, const QString& businessId) {
  const auto rows = query::queryMapped<EntrySample>(
      c,
      QStringLiteral("SELECT id, khata_id FROM entries WHERE business_id = ? AND deleted_at IS NULL AND type IN ('gave', 'received') "
                     "ORDER BY (type = 'received') DESC, created_at DESC LIMIT 1"),
      [](const sqlite::Statement& s) { return EntrySample{s.text(0), s.text(1)}; }, businessId);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

// The inner join leaves out people without a live, unclosed khata. Among the rest, the one with
// the most such khatas is chosen.
std::optional<QString> RedesignHomeQueries::previewPersonExampleOn(sqlite::Connection& c, const QString& businessId) {
  return query::scalarOpt<QString>(
      c,
      QStringLiteral("SELECT p.id FROM parties p JOIN khatas k ON k.party_id = p.id AND k.deleted_at IS NULL AND k.status <> 'closed' "
                     "WHERE p.business_id = ? AND p.deleted_at IS NULL AND p.kind <> 'supplier' GROUP BY p.id "
                     "ORDER BY COUNT(k.id) DESC LIMIT 1"),
      businessId);
}

// EXISTS gives 1 or 0, so khatas with a live active installment plan come first and the newest of
// them wins. Closed khatas can be picked here, unlike in previewPersonExampleOn.
std::optional<KhataSample> RedesignHomeQueries::previewKhataExampleOn(sqlite::Connection& c, const QString& businessId) {
  const auto rows = query::queryMapped<KhataSample>(
      c,
      QStringLiteral("SELECT k.id, k.party_id FROM khatas k JOIN parties p ON p.id = k.party_id WHERE k.business_id = ? "
                     "AND k.deleted_at IS NULL AND p.deleted_at IS NULL AND p.kind <> 'supplier' ORDER BY EXISTS (SELECT 1 FROM "
                     "installment_plans ip WHERE ip.khata_id = k.id AND ip.deleted_at IS NULL AND ip.status = 'active') DESC, "
                     "k.created_at DESC LIMIT 1"),
      [](const sqlite::Statement& s) { return KhataSample{s.text(0), s.text(1)}; }, businessId);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

// This and the two wrappers below run the matching On query on the AppDb's own connection; the On
// forms let a caller supply a different one.
std::optional<EntrySample> RedesignHomeQueries::previewEntryExample(const QString& businessId) {
  return previewEntryExampleOn(db_.connection(), businessId);
}
std::optional<QString> RedesignHomeQueries::previewPersonExample(const QString& businessId) {
  return previewPersonExampleOn(db_.connection(), businessId);
}
std::optional<KhataSample> RedesignHomeQueries::previewKhataExample(const QString& businessId) {
  return previewKhataExampleOn(db_.connection(), businessId);
}

}  // namespace qirvane
