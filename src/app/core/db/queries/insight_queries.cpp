/*
 * Answers report questions from SQLite: sales profit, top-selling items, khata discounts and
 * write-offs, what a business is worth on chosen days, note suggestions and reminders. A read
 * method joins SQL from shared fragments (which sale lines count, which have a cost, which seconds
 * a window spans), binds the values and maps the rows into plain structs. Its watch method hands
 * the same read to AppDb::watch as a closure over the database pointer and copied arguments. The
 * sale fragments expect the alias `si` and the business id at ?1. topSalesView groups and ranks in
 * memory instead, so its rules have to stay in step with the grouped statements.
 */
#include "core/db/queries/insight_queries.h"

#include "core/db/queries/khata_expressions.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/clock.h"

namespace qirvane {

namespace {

// fromLatin1 turns one byte into one character, so a literal passed here has to stay within
// Latin-1. Ids and other text from callers are bound as values instead of passing through here.
QString insq(const char* s) { return QString::fromLatin1(s); }
using IqArgs = QList<QVariant>;

// Midnight in the local time zone, because the day grouping further down turns seconds back into
// dates in local time too. A UTC midnight here would move sales near midnight into a neighbouring
// day's window.
qint64 insightDayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch(); }

// The range is half-open: the first second of `from` is in, the first second after `to` is out, so
// adjoining windows never share a row. With `from` equal to `to` it spans one day. The bounds go
// into the text as integers and take no parameter number, which leaves the callers' ?N numbering
// alone.
QString windowOn(const char* column, const QDate& from, const QDate& to) {
  return QString::fromLatin1(column) + insq(" >= ") + QString::number(insightDayStart(from)) + insq(" AND ") + QString::fromLatin1(column) +
         insq(" < ") + QString::number(insightWindowEnd(to));
}

// The hidden-group rule for a column that is never NULL, as a set read once per
// statement: the same khatas as the row-by-row rule, without two lookups for each row.
QString notInHiddenKhatas(const char* khataColumn) {
  // Only live memberships of live groups are in the set, so deleting the membership or the group,
  // or clearing `hidden`, brings the khata's rows back. One hidden group is enough to drop a khata
  // that also sits in visible ones.
  return QString::fromLatin1(khataColumn) +
         insq(" NOT IN (SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id WHERE hm.deleted_at "
              "IS NULL AND hg.deleted_at IS NULL AND hg.hidden = 1)");
}

// The counted-sale rule on `si` (business ?1), without the window. The entry is checked
// off `idx_entries_sale_check`, which holds every column the check reads: the planner
// would take the primary key's index for a look-up by id and read each entry's row.
QString countedRule() {
  // A line counts through either link: a live `gave` entry outside the hidden khatas, or a live
  // counter sale that is no return. COALESCE matters because NULL <> 'return' is NULL and would
  // drop sales without a kind. INDEXED BY is binding in SQLite: if the index is renamed or
  // dropped, the statement fails to prepare rather than falling back to another plan.
  return insq("si.deleted_at IS NULL AND si.business_id = ?1 AND ((si.entry_id IS NOT NULL AND EXISTS (SELECT 1 FROM entries e INDEXED BY "
            "idx_entries_sale_check WHERE e.id = "
            "si.entry_id AND e.deleted_at IS NULL AND e.type = 'gave' AND ") +
         notInHiddenKhatas("e.khata_id") +
         insq(")) OR (si.counter_sale_id IS NOT NULL AND EXISTS (SELECT 1 FROM counter_sales cs WHERE cs.id = si.counter_sale_id AND "
            "cs.deleted_at IS NULL AND COALESCE(cs.kind, '') <> 'return')))");
}

// Both cost columns have to be present for a line to count as costed. Selected as a plain column
// the expression gives 1 or 0, which topSalesView reads back as a flag.
const char* kCosted = "(si.unit_cost_paisa IS NOT NULL AND si.cost_value_paisa IS NOT NULL)";
// An uncosted line gives 0, not its whole amount, so missing costs don't inflate profit. A line of
// 500 with a cost value of 350 gives 150; a line of 200 without a cost gives 0 and shows up in the
// uncosted figures. The condition has to stay the same as in kCosted.
const char* kProfit =
    "(CASE WHEN si.unit_cost_paisa IS NOT NULL AND si.cost_value_paisa IS NOT NULL THEN si.amount_paisa - si.cost_value_paisa ELSE 0 END)";
// Runs per sale line and picks the supplier of the product's newest live purchase that names one;
// the id settles purchases with the same date, so the answer is stable. It is NULL when no such
// purchase exists, and the bazaar filter relies on that.
const char* kLatestSupplier =
    "(SELECT x.supplier_party_id FROM purchase_items x WHERE x.product_id = si.product_id AND x.business_id = si.business_id AND "
    "x.deleted_at IS NULL AND x.supplier_party_id IS NOT NULL ORDER BY x.purchase_date DESC, x.id DESC LIMIT 1)";

// The shared top-seller condition on the lines `si` that `rule` chooses of the business
// (?1); args gets ?1 and the numbered ones that follow.
QString topWhereOn(const QString& rule, const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f,
                   IqArgs& args) {
  // The list is replaced, not extended, so whatever the caller had in it is lost. Callers that
  // need more parameters append them after this call.
  args = {businessId};
  QString w = rule + insq(" AND ") + windowOn("si.sale_date", from, to);
  // Each value is appended first and its number read from the list size, so text and bindings
  // can't drift apart. With two folders and a supplier the business is ?1, the folders ?2 and ?3,
  // and the supplier ?4. An empty folder list adds no condition, since it means no narrowing.
  if (!f.folderIds.isEmpty()) {
    QStringList marks;
    for (const auto& id : f.folderIds) {
      args << id;
      marks << QStringLiteral("?%1").arg(args.size());
    }
    // Lines without a product can't be in a folder, so this filter leaves them out. The product
    // also has to belong to the line's own business.
    w += insq(" AND si.product_id IS NOT NULL AND EXISTS (SELECT 1 FROM products fp WHERE fp.id = si.product_id AND fp.business_id = "
            "si.business_id AND fp.folder_id IN (") +
         marks.join(insq(", ")) + insq("))");
  }
  // bazaarOnly wins over supplierId when both are set. It keeps products whose purchases name no
  // supplier, including products with no purchase at all. Lines without a product are excluded
  // first, because their supplier look-up would be NULL as well and they would slip in.
  if (f.bazaarOnly) w += insq(" AND si.product_id IS NOT NULL AND ") + insq(kLatestSupplier) + insq(" IS NULL");
  else if (f.supplierId) {
    args << *f.supplierId;
    w += insq(" AND si.product_id IS NOT NULL AND ") + insq(kLatestSupplier) + QStringLiteral(" = ?%1").arg(args.size());
  }
  return w;
}

// The same over the counted lines of sale_items.
QString topWhere(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f, IqArgs& args) {
  return topWhereOn(countedRule(), businessId, from, to, f, args);
}

// Takes the reader last, so a call reads as statement, values, then mapping. `args` binds by
// position: its first element is ?1.
template <typename R, typename Read>
QList<R> insightMapped(sqlite::Connection& c, const QString& sql, const IqArgs& args, Read read) {
  return query::queryMapped<R>(c, sql, read, args);
}

}  // namespace

QString notInHiddenGroupCondition(const QString& khataColumn) { return notInHiddenGroupSql(khataColumn); }

// Plain reads go through c_ alone, while watches go through db(). Both pointers are borrowed, so
// the database has to outlive this object.
InsightQueries::InsightQueries(AppDb& db) : db_(&db), c_(&db.connection()) {}

AppDb& InsightQueries::db() {
  // An object without a database can still run the plain reads. Asking it for a watch throws here,
  // while the watch is being set up, instead of failing later inside a re-run.
  if (!db_) throw std::logic_error("insight watches need the database");
  return *db_;
}

// The exclusive end of a day's window: 86400 seconds after its local midnight. Compare with `<`; a
// `<=` would also take in the first second of the following day.
qint64 insightWindowEnd(const QDate& day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch() + 86400; }

// ---------------------------------------------------------------- sales profit

QList<ProfitDayRow> InsightQueries::profitDayRows(const QString& businessId, const QDate& from, const QDate& to) {
  // SQL groups by the exact sale second, not by day, because the local day is worked out in C++.
  // The counted rule and the window apply before grouping, so a date with no counted line returns
  // no row.
  const auto rows = insightMapped<std::pair<qint64, qint64>>(
      *c_,
      insq("SELECT si.sale_date, COALESCE(SUM(") + insq(kProfit) + insq("), 0) FROM sale_items si WHERE ") + countedRule() + insq(" AND ") +
          windowOn("si.sale_date", from, to) + insq(" GROUP BY si.sale_date ORDER BY si.sale_date"),
      {businessId}, [](const sqlite::Statement& s) { return std::pair{s.i64(0), s.i64(1)}; });
  QMap<QDate, qint64> days;
  // Several seconds of one day fold into one entry: 150 at 10:00 and 50 at 17:00 become 200 for
  // that date. QMap keeps the dates ascending, which the returned list relies on. Days without
  // sales are absent rather than zero, so a chart has to fill the gaps itself.
  for (const auto& [at, gross] : rows) days[QDateTime::fromSecsSinceEpoch(at).date()] += gross;
  QList<ProfitDayRow> out;
  for (auto it = days.begin(); it != days.end(); ++it) out.append({it.key(), it.value()});
  return out;
}

std::shared_ptr<Watch<QList<ProfitDayRow>>> InsightQueries::watchProfitDayRows(const QString& businessId, const QDate& from, const QDate& to) {
  // The closure captures the AppDb pointer and copies of the arguments, not `this`, so a watch can
  // outlive the query object that made it. Each run builds a fresh InsightQueries. The other
  // watches here follow the same pattern, and new ones should too.
  return db().watch<QList<ProfitDayRow>>([db = &db(), businessId, from, to] { return InsightQueries(*db).profitDayRows(businessId, from, to); });
}

ProfitSaleRollup InsightQueries::profitSaleRollup(const QString& businessId, const QDate& from, const QDate& to) {
  // An aggregate without GROUP BY returns one row even when no line matches, and COALESCE turns
  // its NULL sums into 0, so an empty window gives a rollup of zeros.
  return insightMapped<ProfitSaleRollup>(*c_,
                                  insq("SELECT COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                                      insq(" THEN si.amount_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                                      insq(" THEN si.cost_value_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                                      insq(" THEN 0 ELSE 1 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                                      insq(" THEN 0 ELSE si.amount_paisa END), 0) FROM sale_items si WHERE ") + countedRule() + insq(" AND ") +
                                      windowOn("si.sale_date", from, to),
                                  {businessId},
                                  [](const sqlite::Statement& s) {
                                    ProfitSaleRollup r;
                                    // Revenue and cost cover costed lines only, which keeps the
                                    // gross figure honest. With a line of 500 costing 350 and an
                                    // uncosted line of 200, revenue is 500, cost 350, gross 150,
                                    // and the uncosted side reads 1 line and 200.
                                    r.revenuePaisa = s.i64(0);
                                    r.cogsPaisa = s.i64(1);
                                    r.uncostedCount = s.i64(2);
                                    r.uncostedPaisa = s.i64(3);
                                    r.grossPaisa = r.revenuePaisa - r.cogsPaisa;
                                    return r;
                                  })
      .value(0);
}

std::shared_ptr<Watch<ProfitSaleRollup>> InsightQueries::watchProfitSaleRollup(const QString& businessId, const QDate& from, const QDate& to) {
  return db().watch<ProfitSaleRollup>([db = &db(), businessId, from, to] { return InsightQueries(*db).profitSaleRollup(businessId, from, to); });
}

ProfitCountingFrom InsightQueries::profitCountingFrom(const QString& businessId) {
  // The inner query finds the first counted line that has a cost; the outer one asks whether an
  // older live `gave` entry exists outside the hidden khatas. With no costed line `m` is NULL, and
  // the largest 64-bit value stands in for it, so practically any such entry counts as older. The
  // note is tested for NULL first because NULL <> 'Installment profit' would drop entries without
  // a note.
  return insightMapped<ProfitCountingFrom>(
             *c_,
             insq("SELECT m, EXISTS (SELECT 1 FROM entries ce WHERE ce.business_id = ?1 AND ce.deleted_at IS NULL AND ce.type = 'gave' AND "
                "(ce.note IS NULL OR ce.note <> 'Installment profit') AND ") +
                 notInHiddenGroupCondition(insq("ce.khata_id")) +
                 insq(" AND ce.entry_date < COALESCE(m, 9223372036854775807)) AS older FROM (SELECT MIN(si.sale_date) AS m FROM sale_items si "
                    "WHERE ") +
                 countedRule() + insq(" AND ") + insq(kCosted) + insq(")"),
             {businessId},
             [](const sqlite::Statement& s) {
               ProfitCountingFrom r;
               // `from` is left unset when nothing costed has been sold. Reading the NULL as a
               // number would turn it into a date in 1970.
               if (!s.isNull(0)) r.from = QDateTime::fromSecsSinceEpoch(s.i64(0));
               r.olderExists = s.i64(1) != 0;
               return r;
             })
      .value(0);
}

// ---------------------------------------------------------------- top sellers

TopSalesTotals InsightQueries::topSalesTotals(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f) {
  IqArgs args;
  const QString where = topWhere(businessId, from, to, f, args);
  // Items are counted by product id, or by 'x|' plus the line's name when there is no product; the
  // prefix keeps a typed name from matching an id. A line with neither has a NULL key, which
  // COUNT(DISTINCT) skips, yet it still counts in the lines and sums.
  return insightMapped<TopSalesTotals>(*c_,
                                insq("SELECT COUNT(DISTINCT COALESCE(si.product_id, 'x|' || si.name)), COUNT(*), COALESCE(SUM(") + insq(kProfit) +
                                    insq("), 0), COALESCE(SUM(si.qty), 0.0), COALESCE(SUM(si.amount_paisa), 0), COALESCE(SUM(CASE WHEN ") +
                                    insq(kCosted) + insq(" THEN 0 ELSE 1 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                                    insq(" THEN 0 ELSE si.amount_paisa END), 0) FROM sale_items si WHERE ") + where,
                                args,
                                [](const sqlite::Statement& s) {
                                  // The struct is filled by position, so the order of the SELECT
                                  // columns and the order of the struct's fields have to change
                                  // together. Column 3 is the quantity and the only fractional
                                  // one.
                                  return TopSalesTotals{s.i64(0), s.i64(1), s.i64(2), s.dbl(3), s.i64(4), s.i64(5), s.i64(6)};
                                })
      .value(0);
}

std::shared_ptr<Watch<TopSalesTotals>> InsightQueries::watchTopSalesTotals(const QString& businessId, const QDate& from, const QDate& to,
                                                                           const TopSalesNarrowing& f) {
  return db().watch<TopSalesTotals>([db = &db(), businessId, from, to, f] { return InsightQueries(*db).topSalesTotals(businessId, from, to, f); });
}

QList<TopProduct> InsightQueries::topProducts(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f, int limit,
                                              const QString& rank) {
  IqArgs args;
  const QString where = topWhere(businessId, from, to, f, args);
  // The limit has to be appended after topWhere has numbered its own values; the LIMIT clause then
  // takes its number from the final list size.
  args << qint64(limit);
  // The ORDER BY text comes from three fixed strings, and `rank` itself never enters the SQL. An
  // unknown rank falls through to revenue. rankedBefore repeats these orders for topSalesView, so
  // a change here needs the same change there.
  QString order;
  if (rank == insq("qty")) order = insq("qty DESC, line_name ASC");
  else if (rank == insq("profit")) order = insq("profit DESC, revenue DESC, line_name ASC");
  else order = insq("revenue DESC, qty DESC, line_name ASC");
  // The lines are grouped first and the product is joined afterwards, once per item instead of
  // once per line. It is a LEFT JOIN because items keyed by name have no product and would vanish
  // otherwise. `pid` is the same for the whole group whenever the key is a product id.
  return insightMapped<TopProduct>(
      *c_,
      insq("SELECT g.*, cp.name AS cur_name, cp.unit AS cur_unit FROM (SELECT COALESCE(si.product_id, 'x|' || si.name) AS item_key, "
         "MAX(si.product_id) AS pid, MAX(si.name) AS line_name, MAX(si.unit) AS line_unit, SUM(si.qty) AS qty, COALESCE(SUM(si.amount_paisa), "
         "0) AS revenue, COALESCE(SUM(") +
          insq(kProfit) + insq("), 0) AS profit, COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
          insq(" THEN 0 ELSE 1 END), 0) AS uncosted, COUNT(*) AS lines FROM sale_items si WHERE ") + where +
          insq(" GROUP BY item_key) g LEFT JOIN products cp ON cp.id = g.pid ORDER BY ") + order + QStringLiteral(" LIMIT ?%1").arg(args.size()),
      args, [](const sqlite::Statement& s) {
        TopProduct t;
        t.key = s.text(insq("item_key"));
        t.productId = s.optText(insq("pid"));
        // The product's present name comes first, so a renamed product shows its new name for old
        // sales too. Without a product row the largest name among the lines is used.
        t.name = s.optText(insq("cur_name")).value_or(s.text(insq("line_name")));
        t.unit = s.optText(insq("cur_unit"));
        // The unit falls back on its own: a product that has a name but no unit still takes the
        // unit from its sale lines.
        if (!t.unit) t.unit = s.optText(insq("line_unit"));
        // The sum is NULL when no line of the item has a quantity. It shows as 0 here, but the
        // database has already ranked it below real quantities.
        t.qty = s.isNull(insq("qty")) ? 0.0 : s.dbl(insq("qty"));
        t.revenuePaisa = s.i64(insq("revenue"));
        t.profitPaisa = s.i64(insq("profit"));
        t.uncostedLines = s.i64(insq("uncosted"));
        t.lines = s.i64(insq("lines"));
        return t;
      });
}

std::shared_ptr<Watch<QList<TopProduct>>> InsightQueries::watchTopProducts(const QString& businessId, const QDate& from, const QDate& to,
                                                                           const TopSalesNarrowing& f, int limit, const QString& rank) {
  return db().watch<QList<TopProduct>>(
      [db = &db(), businessId, from, to, f, limit, rank] { return InsightQueries(*db).topProducts(businessId, from, to, f, limit, rank); });
}

QList<TopSalesDayRow> InsightQueries::topSalesDayRows(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f) {
  IqArgs args;
  const QString where = topWhere(businessId, from, to, f, args);
  struct Raw {
    qint64 at, revenue, profit;
    double qty;
  };
  const auto rows = insightMapped<Raw>(*c_,
                                insq("SELECT si.sale_date, COALESCE(SUM(si.amount_paisa), 0), COALESCE(SUM(") + insq(kProfit) +
                                    insq("), 0), COALESCE(SUM(si.qty), 0.0) FROM sale_items si WHERE ") + where +
                                    insq(" GROUP BY si.sale_date ORDER BY si.sale_date"),
                                args, [](const sqlite::Statement& s) { return Raw{s.i64(0), s.i64(1), s.i64(2), s.dbl(3)}; });
  // Adds up the rows of each local day as profitDayRows does, here for revenue, profit and
  // quantity together. A day's row appears on the first sale of that day, so the values come out
  // ascending with no rows for empty days.
  QMap<QDate, TopSalesDayRow> days;
  for (const auto& r : rows) {
    const QDate d = QDateTime::fromSecsSinceEpoch(r.at).date();
    auto& day = days[d];
    day.day = d;
    day.revenuePaisa += r.revenue;
    day.profitPaisa += r.profit;
    day.qty += r.qty;
  }
  return days.values();
}

std::shared_ptr<Watch<QList<TopSalesDayRow>>> InsightQueries::watchTopSalesDayRows(const QString& businessId, const QDate& from,
                                                                                   const QDate& to, const TopSalesNarrowing& f) {
  return db().watch<QList<TopSalesDayRow>>(
      [db = &db(), businessId, from, to, f] { return InsightQueries(*db).topSalesDayRows(businessId, from, to, f); });
}

// ---------------------------------------------------------------- khata profit and adjustments

namespace {

// One item of a window, summed as the grouped statements sum it; the text maxima compare
// as the database compares text (by UTF-8 bytes), a missing value below any other.
struct ViewItem {
  // For display and for breaking ties. It stays empty for the group of lines without a key, so
  // `keyed` is what tells that group apart.
  QString key;
  bool keyed = false;
  std::optional<std::string> pid, name, unit;
  // Unset until a line with a quantity arrives, like a SQL SUM over nothing but NULLs. Starting
  // from 0 would rank items of unknown quantity level with items that really sum to 0.
  std::optional<double> qty;
  qint64 revenue = 0, profit = 0, uncosted = 0, lines = 0;
};

void keepMax(std::optional<std::string>& slot, const sqlite::Statement& s, int col) {
  // A NULL never replaces a value, just as MAX ignores NULLs, and the slot stays empty if every
  // line was NULL.
  if (s.isNull(col)) return;
  const std::string_view v = s.utf8(col);
  // string_view compares bytes as unsigned values, which matches SQLite's default text order.
  // QString's comparison by UTF-16 units can differ for characters outside the basic plane. The
  // text is copied only when it becomes the new maximum.
  if (!slot || std::string_view(*slot) < v) slot = std::string(v);
}

// Item keys looked up by the bytes of the row, without a copy.
struct KeyHash {
  using is_transparent = void;
  // The transparent tag works only together with std::equal_to<> in the containers; both are
  // needed for find() to accept a string_view. The standard guarantees that a string and a view of
  // the same bytes hash alike, so stored and looked-up keys meet.
  size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
};

// The order of topProducts for a rank: the figure, then the next one, then the line name.
bool rankedBefore(const ViewItem& x, const ViewItem& y, const QString& rank) {
  // Returns no answer on a tie, which lets the caller go on to its next criterion. A missing
  // quantity comes last because NULL sorts last in a descending SQLite order.
  auto qtyBefore = [](const ViewItem& a, const ViewItem& b) -> std::optional<bool> {
    if (a.qty.has_value() != b.qty.has_value()) return a.qty.has_value();  // no quantity sorts last
    if (a.qty && *a.qty != *b.qty) return *a.qty > *b.qty;
    return std::nullopt;
  };
  auto nameBefore = [](const ViewItem& a, const ViewItem& b) {
    // Names sort ascending, where SQLite puts NULL first, so an item without a name comes before
    // the named ones.
    if (a.name.has_value() != b.name.has_value()) return !a.name.has_value();
    if (a.name && *a.name != *b.name) return *a.name < *b.name;
    // The last resort for items with equal figures and equal names. Keys differ between items, so
    // the sort gets a strict order and the same data always gives the same list.
    return a.key < b.key;
  };
  // Quantity rank skips revenue and goes straight to the name. Two items with 12 pieces each are
  // listed by name even if one earned far more.
  if (rank == insq("qty")) {
    if (const auto q = qtyBefore(x, y)) return *q;
    return nameBefore(x, y);
  }
  if (rank == insq("profit")) {
    if (x.profit != y.profit) return x.profit > y.profit;
    if (x.revenue != y.revenue) return x.revenue > y.revenue;
    return nameBefore(x, y);
  }
  if (x.revenue != y.revenue) return x.revenue > y.revenue;
  if (const auto q = qtyBefore(x, y)) return *q;
  return nameBefore(x, y);
}

}  // namespace

TopSalesView InsightQueries::topSalesView(const QString& businessId, const TopSalesViewArgs& a) {
  TopSalesView v;
  // The windows and what each one sums: the items (and totals) of the window, the totals
  // of the earlier window, the day rows of the window and of the two bars.
  struct Window {
    QDate from, to;
    bool items = false;
    TopSalesTotals* totals = nullptr;
    QList<TopSalesDayRow>* days = nullptr;
    // Maps a key to a position in itemList rather than to a pointer, because appending to the list
    // may move its elements.
    std::unordered_map<std::string, qsizetype, KeyHash, std::equal_to<>> itemAt;
    QList<ViewItem> itemList;
    // Filled only for a window that has totals but no items; a window with items gets its item
    // count from itemList.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> keys;
    QMap<QDate, TopSalesDayRow> dayMap;
    TopSalesDayRow* dayRow = nullptr;  // the row of the day being read (lines come in date order)
  };
  QList<Window> windows;
  auto add = [&](const QDate& from, const QDate& to, bool items, TopSalesTotals* totals, QList<TopSalesDayRow>* days) {
    // A window with an invalid date or a reversed range is dropped, and its part of the result
    // keeps its default values. Callers can leave out the earlier window or the bars by passing
    // empty dates.
    if (!from.isValid() || !to.isValid() || from > to) return;
    Window w;
    w.from = from;
    w.to = to;
    w.items = items;
    w.totals = totals;
    w.days = days;
    windows.append(std::move(w));
  };
  // The pointers lead straight into the result `v`, which lives for the whole function. This is
  // the only window with items, and it has totals as well; the closing loop depends on that
  // pairing.
  add(a.from, a.to, true, &v.now, &v.days);
  add(a.prevFrom, a.prevTo, false, &v.prev, nullptr);
  add(a.weekFrom, a.weekTo, false, nullptr, &v.week7);
  add(a.sixFrom, a.sixTo, false, nullptr, &v.six);
  // Indexes are sorted instead of the windows themselves. The window list doesn't change from here
  // on, so the Window pointers collected during the scan stay valid.
  QList<qsizetype> order(windows.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) { return windows[x].from < windows[y].from; });

  // One pass over the counted lines of each run of windows that touch or overlap, off
  // the kept copy of them (core/db/counted_sale_lines.h: triggers keep it in every
  // writer's transaction), so no line's entry or counter sale is looked up.
  for (qsizetype first = 0; first < order.size();) {
    // Joins windows in order of their start while the next one begins no later than the day after
    // the current end. Windows of 1-7 and 8-14 June share a scan, while 1-7 and 10-14 June need
    // two. The maximum keeps a short window nested in a long one from pulling the end back.
    qsizetype last = first;
    QDate end = windows[order[first]].to;
    while (last + 1 < order.size() && windows[order[last + 1]].from <= end.addDays(1)) end = std::max(end, windows[order[++last]].to);
    IqArgs args;
    // Only the business is tested here, since the kept table already holds counted lines and no
    // others. It gets the alias `si` so that the profit, cost and supplier fragments work on it
    // unchanged.
    const QString where = topWhereOn(insq("si.business_id = ?1"), businessId, windows[order[first]].from, end, a.narrowing, args);
    sqlite::Statement s = c_->prepareUncached(
        insq("SELECT si.sale_date, COALESCE(si.product_id, 'x|' || si.name), si.product_id, si.name, si.unit, si.qty, si.amount_paisa, ") +
        insq(kProfit) + insq(", ") + insq(kCosted) + insq(" FROM counted_sale_lines si WHERE ") + where);
    query::bindList(s, 1, args);
    // The starting range is empty (1 up to 0), so the first line always works out its day. Later
    // lines of that day skip the date conversion, which would otherwise run for each line.
    qint64 dayStart = 1, dayEnd = 0;  // the local day of the last line, as [start, end) seconds
    QDate day;
    QList<Window*> in;
    while (s.step()) {
      const qint64 at = s.i64(0);
      // The statement has no ORDER BY and the totals don't depend on one: a line from another day
      // recomputes the day, and its day row is found again by date. Lines arriving in date order
      // only save work.
      if (at < dayStart || at >= dayEnd) {
        day = QDateTime::fromSecsSinceEpoch(at).date();
        dayStart = insightDayStart(day);
        dayEnd = insightDayStart(day.addDays(1));
        in.clear();
        for (qsizetype k = first; k <= last; ++k) {
          Window& w = windows[order[k]];
          // Has to be cleared for all windows of the run when the day changes. A pointer left over
          // from the day before would book the new day's sales under the old date.
          w.dayRow = nullptr;
          if (day >= w.from && day <= w.to) in.append(&w);
        }
      }
      if (in.isEmpty()) continue;
      const bool keyed = !s.isNull(1);
      // Lines without a key (no product and no name) are one group of their own.
      const std::string_view key = keyed ? s.utf8(1) : std::string_view("\0", 1);
      // A missing quantity is kept apart from 0 because the item ranking treats the two
      // differently. The totals and day rows below simply add 0 for it.
      const std::optional<double> qty = s.isNull(5) ? std::nullopt : std::optional<double>(s.dbl(5));
      const qint64 amount = s.isNull(6) ? 0 : s.i64(6);
      const qint64 profit = s.i64(7);
      const bool costed = s.i64(8) != 0;
      // One line can belong to several windows, for example to the main window and to a bar that
      // overlaps it, and it is added to each of them separately.
      for (Window* w : in) {
        if (w->items) {
          auto it = w->itemAt.find(key);
          if (it == w->itemAt.end()) {
            // The position is stored just before the item is appended, so the current size is the
            // index the new item gets. The key is copied into a string here, once per new item.
            it = w->itemAt.emplace(std::string(key), w->itemList.size()).first;
            ViewItem item;
            item.keyed = keyed;
            if (keyed) item.key = QString::fromUtf8(key.data(), qsizetype(key.size()));
            w->itemList.append(std::move(item));
          }
          ViewItem& item = w->itemList[it->second];
          // A line with a product is keyed by it: the group's product is that key.
          if (!item.pid && !s.isNull(2)) item.pid = std::string(s.utf8(2));
          keepMax(item.name, s, 3);
          keepMax(item.unit, s, 4);
          // The first known quantity turns the unset sum into a number. Lines with none, 2.5 and 1
          // give 3.5, while lines that all lack one leave it unset.
          if (qty) item.qty = item.qty.value_or(0) + *qty;
          item.revenue += amount;
          item.profit += profit;
          item.uncosted += costed ? 0 : 1;
          ++item.lines;
        }
        if (w->totals) {
          TopSalesTotals& t = *w->totals;
          // Lines without a key are left out of the distinct set, matching COUNT(DISTINCT) in
          // topSalesTotals, but they still add to the sums below.
          if (keyed && !w->items && w->keys.find(key) == w->keys.end()) w->keys.emplace(key);
          ++t.lines;
          t.profitPaisa += profit;
          t.qty += qty.value_or(0);
          t.revenuePaisa += amount;
          if (!costed) {
            ++t.uncostedLines;
            t.uncostedPaisa += amount;
          }
        }
        if (w->days) {
          if (!w->dayRow) {
            w->dayRow = &w->dayMap[day];
            w->dayRow->day = day;
          }
          TopSalesDayRow& r = *w->dayRow;
          r.revenuePaisa += amount;
          r.profitPaisa += profit;
          r.qty += qty.value_or(0);
        }
      }
    }
    first = last + 1;
  }

  for (Window& w : windows) {
    // Only the copying waits until the end: day rows build up in a map by date and come out as an
    // ascending list.
    if (w.days) *w.days = w.dayMap.values();
    if (w.totals && !w.items) w.totals->items = w.keys.size();
    if (!w.items) continue;
    // The group without a key is in itemList, since topProducts lists it as well, but it doesn't
    // count as an item. Two products and one batch of nameless lines give 2 here and three rows to
    // rank.
    w.totals->items = 0;
    for (const ViewItem& i : w.itemList)
      if (i.keyed) ++w.totals->items;
    // Pointers are ranked so that the items, with their strings, are never moved. The scan is
    // over, so itemList no longer grows and the pointers hold.
    QList<const ViewItem*> ranked;
    ranked.reserve(w.itemList.size());
    for (const ViewItem& i : w.itemList) ranked.append(&i);
    auto top = [&](const QString& rank, int n) {
      // A negative count becomes 0 and a large one is cut to the number of items, so the middle
      // iterator stays inside the list.
      const qsizetype count = std::min<qsizetype>(std::max(n, 0), ranked.size());
      // Only the first `count` places get sorted, which is cheaper than a full sort when a few
      // rows are shown. The call reorders the shared list, but `mid` returns a copy, so ranking
      // again for the leaders doesn't disturb the rows already taken.
      std::partial_sort(ranked.begin(), ranked.begin() + count, ranked.end(),
                        [&](const ViewItem* x, const ViewItem* y) { return rankedBefore(*x, *y, rank); });
      return ranked.mid(0, count);
    };
    const QList<const ViewItem*> rows = top(a.rank, a.limit);
    // The leaders are the top five by profit whatever rank and limit the rows use, so an item can
    // appear in both lists.
    const QList<const ViewItem*> leaders = a.leaders ? top(insq("profit"), 5) : QList<const ViewItem*>{};
    // The current name and unit of the products shown.
    QStringList ids;
    for (const auto* list : {&rows, &leaders})
      for (const ViewItem* i : *list)
        if (i->pid && !ids.contains(QString::fromStdString(*i->pid))) ids << QString::fromStdString(*i->pid);
    QHash<QString, std::pair<std::optional<QString>, std::optional<QString>>> current;
    // An empty IN list is skipped, as there is nothing to look up. One statement covers the rows
    // and the leaders together.
    if (!ids.isEmpty()) {
      sqlite::Statement p = c_->prepareUncached(insq("SELECT id, name, unit FROM products WHERE id IN (") + query::placeholders(ids.size()) +
                                                insq(")"));
      query::bindList(p, 1, ids);
      while (p.step()) current.insert(p.text(0), {p.optText(1), p.optText(2)});
    }
    // Follows the same fallbacks as the mapping in topProducts: name and unit are replaced
    // separately, and an unknown quantity shows as 0. Both have to give the same text for the same
    // item.
    auto shown = [&](const ViewItem& i) {
      TopProduct t;
      t.key = i.key;
      if (i.pid) t.productId = QString::fromStdString(*i.pid);
      const auto cur = t.productId ? current.value(*t.productId) : std::pair<std::optional<QString>, std::optional<QString>>{};
      t.name = cur.first.value_or(i.name ? QString::fromStdString(*i.name) : QString());
      t.unit = cur.second;
      if (!t.unit && i.unit) t.unit = QString::fromStdString(*i.unit);
      t.qty = i.qty.value_or(0);
      t.revenuePaisa = i.revenue;
      t.profitPaisa = i.profit;
      t.uncostedLines = i.uncosted;
      t.lines = i.lines;
      return t;
    };
    for (const ViewItem* i : rows) v.rows.append(shown(*i));
    for (const ViewItem* i : leaders) v.leaders.append(shown(*i));
  }
  return v;
}

KhataCostProfit InsightQueries::khataCostProfit(const QString& khataId) {
  // Looks at one khata over all dates, taking live lines of live `gave` entries. The markup comes
  // from subqueries of its own: 'Installment profit' entries with no live sale line, less received
  // entries settled as 'markup'. Profit entries of 1000 and a markup settlement of 200 give 800.
  // Entries that do have sale lines are skipped there, because their amounts are already summed as
  // lines.
  return insightMapped<KhataCostProfit>(
             *c_,
             insq("SELECT COALESCE(SUM(CASE WHEN ") + insq(kCosted) + insq(" THEN si.cost_value_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN ") +
                 insq(kCosted) + insq(" THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                 insq(" THEN si.amount_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN ") + insq(kCosted) +
                 insq(" THEN 0 ELSE 1 END), 0), COALESCE((SELECT SUM(g.amount_paisa) FROM entries g WHERE g.khata_id = ?1 AND g.deleted_at IS NULL "
                    "AND g.type = 'gave' AND g.note = 'Installment profit' AND NOT EXISTS (SELECT 1 FROM sale_items gs WHERE gs.entry_id = g.id "
                    "AND gs.deleted_at IS NULL)), 0) - COALESCE((SELECT SUM(r.amount_paisa) FROM entries r WHERE r.khata_id = ?1 AND "
                    "r.deleted_at IS NULL AND r.type = 'received' AND r.settlement = 'markup'), 0) FROM sale_items si JOIN entries e ON e.id = "
                    "si.entry_id WHERE si.deleted_at IS NULL AND e.deleted_at IS NULL AND e.khata_id = ?1 AND e.type = 'gave'"),
             {khataId},
             [](const sqlite::Statement& s) {
               KhataCostProfit k;
               k.cogs = s.i64(0);
               k.costed = s.i64(1);
               k.revenue = s.i64(2);
               k.uncosted = s.i64(3);
               k.markup = s.i64(4);
               return k;
             })
      .value(0);
}

std::shared_ptr<Watch<KhataCostProfit>> InsightQueries::watchKhataCostProfit(const QString& khataId) {
  return db().watch<KhataCostProfit>([db = &db(), khataId] { return InsightQueries(*db).khataCostProfit(khataId); });
}

qint64 InsightQueries::khataDiscountPaisa(const QString& khataId) {
  // Covers the khata's whole life, with no date window. COALESCE gives 0 for a khata without
  // discounts instead of a NULL scalar.
  return query::scalar<qint64>(*c_,
                               insq("SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND type = "
                                  "'received' AND settlement = 'discount'"),
                               khataId);
}

std::shared_ptr<Watch<qint64>> InsightQueries::watchKhataDiscountPaisa(const QString& khataId) {
  return db().watch<qint64>([db = &db(), khataId] { return InsightQueries(*db).khataDiscountPaisa(khataId); });
}

SettlementWriteOffs InsightQueries::settlementWriteOffs(const QString& businessId, const QDate& from, const QDate& to) {
  // One pass fills two pairs, the discounts (count, sum) and then the losses (count, sum), and the
  // struct takes them in that order. The joins drop entries of deleted khatas or parties and those
  // of suppliers, so only write-offs on customers' khatas remain.
  return insightMapped<SettlementWriteOffs>(
             *c_,
             insq("SELECT COALESCE(SUM(CASE WHEN e.settlement = 'discount' THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN e.settlement = "
                "'discount' THEN e.amount_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN e.settlement = 'loss' THEN 1 ELSE 0 END), 0), "
                "COALESCE(SUM(CASE WHEN e.settlement = 'loss' THEN e.amount_paisa ELSE 0 END), 0) FROM entries e JOIN khatas k ON k.id = "
                "e.khata_id AND k.deleted_at IS NULL JOIN parties p ON p.id = k.party_id AND p.deleted_at IS NULL AND p.kind <> 'supplier' "
                "WHERE e.business_id = ?1 AND e.deleted_at IS NULL AND e.type = 'received' AND e.settlement IN ('loss', 'discount') AND ") +
                 windowOn("e.entry_date", from, to) + insq(" AND ") + notInHiddenGroupCondition(insq("e.khata_id")),
             {businessId}, [](const sqlite::Statement& s) { return SettlementWriteOffs{s.i64(0), s.i64(1), s.i64(2), s.i64(3)}; })
      .value(0);
}

std::shared_ptr<Watch<SettlementWriteOffs>> InsightQueries::watchSettlementWriteOffs(const QString& businessId, const QDate& from,
                                                                                     const QDate& to) {
  return db().watch<SettlementWriteOffs>(
      [db = &db(), businessId, from, to] { return InsightQueries(*db).settlementWriteOffs(businessId, from, to); });
}

namespace {
// Expects a statement that uses ?1 for the business and nothing else, and returns a count followed
// by a sum. COUNT without GROUP BY always yields a row, so an empty window gives 0 and 0.
CountPaisa insightCountPaisa(sqlite::Connection& c, const QString& sql, const QString& businessId) {
  return query::queryMapped<CountPaisa>(c, sql, [](const sqlite::Statement& s) { return CountPaisa{s.i64(0), s.i64(1)}; }, businessId)
      .value(0);
}
}  // namespace

CountPaisa InsightQueries::loanWriteOffs(const QString& businessId, const QDate& from, const QDate& to) {
  return insightCountPaisa(*c_,
                    insq("SELECT COUNT(*), COALESCE(SUM(amount_paisa), 0) FROM loan_txns WHERE business_id = ?1 AND deleted_at IS NULL AND "
                       "kind = 'dead' AND ") +
                        windowOn("tx_date", from, to),
                    businessId);
}

std::shared_ptr<Watch<CountPaisa>> InsightQueries::watchLoanWriteOffs(const QString& businessId, const QDate& from, const QDate& to) {
  return db().watch<CountPaisa>([db = &db(), businessId, from, to] { return InsightQueries(*db).loanWriteOffs(businessId, from, to); });
}

CountPaisa InsightQueries::rateCorrections(const QString& businessId, const QDate& from, const QDate& to) {
  // Adds the corrections with the sign they are stored with, so one of 300 and one of -100 give a
  // count of 2 and a sum of 200.
  return insightCountPaisa(*c_,
                    insq("SELECT COUNT(*), COALESCE(SUM(amount_paisa), 0) FROM cost_corrections WHERE business_id = ?1 AND deleted_at IS NULL "
                       "AND ") +
                        windowOn("correction_date", from, to),
                    businessId);
}

std::shared_ptr<Watch<CountPaisa>> InsightQueries::watchRateCorrections(const QString& businessId, const QDate& from, const QDate& to) {
  return db().watch<CountPaisa>([db = &db(), businessId, from, to] { return InsightQueries(*db).rateCorrections(businessId, from, to); });
}

CountPaisa InsightQueries::supplierBonusPaisa(const QString& businessId, const QDate& from, const QDate& to) {
  // Two kinds of payment row count as bonus: `in` with reason 'bonus' and `out` with reason
  // 'bonus_cut'. ABS makes both add up, so a bonus of 300 and a cut of 200 give a count of 2 and a
  // sum of 500.
  return insightCountPaisa(*c_,
                    insq("SELECT COUNT(*), COALESCE(SUM(ABS(amount_paisa)), 0) FROM supplier_payments WHERE business_id = ?1 AND deleted_at IS "
                       "NULL AND ((direction = 'in' AND reason = 'bonus') OR (direction = 'out' AND reason = 'bonus_cut')) AND ") +
                        windowOn("payment_date", from, to),
                    businessId);
}

std::shared_ptr<Watch<CountPaisa>> InsightQueries::watchSupplierBonusPaisa(const QString& businessId, const QDate& from, const QDate& to) {
  return db().watch<CountPaisa>([db = &db(), businessId, from, to] { return InsightQueries(*db).supplierBonusPaisa(businessId, from, to); });
}

// ---------------------------------------------------------------- worth

namespace {
// The worth as of a bound (?2, exclusive) apart from what the customers owe and are
// owed: cash in the wallets, the suppliers' balances and the stock at hand (?3 = 1 on
// today: the stock at its kept value).
const char* kWorthRestSql =
    "WITH sup AS (SELECT (CASE WHEN COALESCE(a.opening_as_of, a.created_at) < ?2 OR EXISTS (SELECT 1 FROM supplier_purchases x WHERE "
    "x.business_id = ?1 AND x.supplier_party_id = a.party_id AND x.deleted_at IS NULL AND x.purchase_date < ?2) OR EXISTS (SELECT 1 "
    "FROM supplier_payments y WHERE y.business_id = ?1 AND y.supplier_party_id = a.party_id AND y.deleted_at IS NULL AND "
    "y.payment_date < ?2) THEN a.opening_owed_paisa ELSE 0 END) + COALESCE((SELECT SUM(CASE WHEN sp.kind = 'return' THEN "
    "-sp.amount_paisa ELSE sp.amount_paisa END) FROM supplier_purchases sp WHERE sp.business_id = ?1 AND sp.supplier_party_id = "
    "a.party_id AND sp.deleted_at IS NULL AND sp.purchase_date < ?2), 0) + COALESCE((SELECT SUM(CASE WHEN spm.direction = 'in' THEN "
    "(CASE WHEN COALESCE(spm.reason, '') = 'bonus' THEN 0 ELSE spm.amount_paisa END) ELSE -spm.amount_paisa END) FROM "
    "supplier_payments spm WHERE spm.business_id = ?1 AND spm.supplier_party_id = a.party_id AND spm.deleted_at IS NULL AND "
    "spm.payment_date < ?2), 0) AS bal FROM supplier_accounts a JOIN parties ap ON ap.id = a.party_id AND ap.deleted_at IS NULL WHERE "
    "a.business_id = ?1 AND a.deleted_at IS NULL UNION ALL SELECT COALESCE((SELECT SUM(CASE WHEN sp.kind = 'return' THEN "
    "-sp.amount_paisa ELSE sp.amount_paisa END) FROM supplier_purchases sp WHERE sp.business_id = ?1 AND sp.supplier_party_id IS NULL "
    "AND sp.deleted_at IS NULL AND sp.purchase_date < ?2), 0) + COALESCE((SELECT SUM(CASE WHEN spm.direction = 'in' THEN (CASE WHEN "
    "COALESCE(spm.reason, '') = 'bonus' THEN 0 ELSE spm.amount_paisa END) ELSE -spm.amount_paisa END) FROM supplier_payments spm WHERE "
    "spm.business_id = ?1 AND spm.supplier_party_id IS NULL AND spm.deleted_at IS NULL AND spm.payment_date < ?2), 0)), pools AS "
    "(SELECT product_id, COALESCE(variant_id, '') AS vid, SUM(qty) AS q FROM stock_movements WHERE business_id = ?1 AND deleted_at IS "
    "NULL AND created_at < ?2 GROUP BY product_id, COALESCE(variant_id, '')), stock AS (SELECT pl.product_id, pl.q, pc.avg_cost_paisa, "
    "pc.on_hand_value_paisa, pr.buy_rate_paisa FROM pools pl JOIN products pr ON pr.id = pl.product_id AND pr.deleted_at IS NULL LEFT "
    "JOIN product_costs pc ON pc.id = ?1 || '|' || pl.product_id || '|' || pl.vid WHERE pl.q > 0.0001) SELECT (SELECT "
    "COALESCE(SUM((CASE WHEN COALESCE(w.opening_as_of, w.created_at) < ?2 OR EXISTS (SELECT 1 FROM wallet_transactions t WHERE "
    "t.wallet_id = w.id AND t.deleted_at IS NULL AND t.tx_date < ?2) THEN w.opening_paisa ELSE 0 END) + COALESCE((SELECT SUM(CASE WHEN "
    "t.direction = 'in' THEN t.amount_paisa ELSE -t.amount_paisa END) FROM wallet_transactions t WHERE t.wallet_id = w.id AND "
    "t.deleted_at IS NULL AND t.tx_date < ?2), 0)), 0) FROM wallets w WHERE w.business_id = ?1 AND w.deleted_at IS NULL) AS cash, "
    "(SELECT COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0) FROM sup) AS sdena, (SELECT COALESCE(SUM(CASE WHEN bal < 0 THEN "
    "-bal ELSE 0 END), 0) FROM sup) AS slena, (SELECT COALESCE(SUM(CASE WHEN ?3 = 1 AND avg_cost_paisa IS NOT NULL THEN "
    "on_hand_value_paisa ELSE CAST(ROUND(q * COALESCE(avg_cost_paisa, buy_rate_paisa, 0)) AS INTEGER) END), 0) FROM stock) AS stockv, "
    "(SELECT COUNT(DISTINCT product_id) FROM stock WHERE COALESCE(avg_cost_paisa, buy_rate_paisa, 0) = 0) AS norate";

// A khata's balance counts toward the worth when the khata is live, its party is live
// and no supplier, and it is in no hidden group; its entries are the business's (?1)
// live ones. Each khata's signed sum of them over every date is kept
// (core/db/entry_balance_cache.h: triggers keep it in every writer's transaction), so
// no entry is read for it.
const char* kKhataBalancesSql =
    "SELECT b.khata_id, b.balance_paisa FROM khata_entry_balances b JOIN khatas k ON k.id = b.khata_id AND k.deleted_at IS NULL JOIN "
    "parties p ON p.id = k.party_id AND p.deleted_at IS NULL AND p.kind <> 'supplier' WHERE b.business_id = ?1 AND %HIDDEN%";
// The same khatas' entries dated ?2 or later, each with its signed amount (from the
// index on the business and the date, which holds every column read of an entry).
const char* kKhataEntriesFromSql =
    "SELECT e.khata_id, e.entry_date, CASE WHEN e.type = 'received' THEN -e.amount_paisa ELSE e.amount_paisa END FROM entries e JOIN "
    "khatas k ON k.id = e.khata_id AND k.deleted_at IS NULL JOIN parties p ON p.id = k.party_id AND p.deleted_at IS NULL AND p.kind <> "
    "'supplier' WHERE e.business_id = ?1 AND e.deleted_at IS NULL AND e.entry_date >= ?2 AND %HIDDEN%";

// Both customer statements name the khata table `k`, which the inserted rule depends on. A
// statement with another alias would fail to prepare.
QString withHiddenRule(const char* sql) { return insq(sql).replace(insq("%HIDDEN%"), notInHiddenKhatas("k.id")); }

// Today and later days count every stored row.
qint64 worthBound(const QDate& day, const QDate& today) {
  // The far bound lets rows dated after today count as well. It also makes today and all later
  // days share one bound, so they are computed once. A past day ends, exclusively, 86400 seconds
  // after its midnight.
  return day >= today ? QDateTime(QDate(9999, 1, 1), QTime(0, 0)).toSecsSinceEpoch() : insightDayStart(day) + 86400;
}

// What the customers owe (first) and are owed at each bound, ascending: the khatas'
// kept balances less their entries dated on or after the first bound, then those
// entries added back bound by bound (one pass over the entries since the first bound
// for the whole series; today's bound has none after it).
QList<std::pair<qint64, qint64>> customerSidesAt(sqlite::Connection& c, const QString& businessId, const QList<qint64>& bounds) {
  // Holds one signed balance per khata and is changed in place from bound to bound. `bounds` has
  // to be non-empty, ascending and free of duplicates; the first one is read without a check and
  // the binary search needs the order.
  QHash<QString, qint64> balances;
  {
    auto s = c.prepare(withHiddenRule(kKhataBalancesSql));
    s->bindAll(businessId);
    while (s->step()) balances.insert(s->text(0), s->i64(1));
  }
  // The entries of each span [bounds[i - 1], bounds[i]) in slot i; those dated on or
  // after the last bound count at none.
  QList<QList<std::pair<QString, qint64>>> spans(bounds.size());
  {
    auto s = c.prepare(withHiddenRule(kKhataEntriesFromSql));
    s->bindAll(businessId, bounds.first());
    while (s->step()) {
      const QString khata = s->text(0);
      const qint64 at = s->i64(1), paisa = s->i64(2);
      // Takes the entry out of the kept balance, winding it back to the first bound. With a kept
      // balance of 900 and one later entry of 300, the first bound sees 600.
      balances[khata] -= paisa;
      // upper_bound, because bounds are exclusive: an entry dated exactly at a bound counts only
      // from the next one. Entries read here are never older than the first bound, so slot 0 stays
      // empty and the first result is the wound-back balance.
      const auto slot = std::upper_bound(bounds.cbegin(), bounds.cend(), at) - bounds.cbegin();
      if (slot < bounds.size()) spans[slot].append({khata, paisa});
    }
  }
  QList<std::pair<qint64, qint64>> out;
  for (const auto& span : spans) {
    // Spans are added cumulatively, so every result builds on the one before it. In the example
    // above the 300 returns at the second bound if it is dated before it, and the balance is 900
    // again.
    for (const auto& [khata, paisa] : span) balances[khata] += paisa;
    qint64 lena = 0, dena = 0;
    // Balances are split by sign per khata and not netted against each other. Balances of 500,
    // -200 and 300 give 800 owed by customers and 200 owed to them.
    for (const qint64 bal : std::as_const(balances)) {
      if (bal > 0) lena += bal;
      else dena -= bal;
    }
    out.append({lena, dena});
  }
  return out;
}
}  // namespace

WorthMoney WorthQueries::worthMoneyAsOfOnce(const QString& businessId, const QDate& day) {
  // Reads today's date from the app's clock. The versions that take `todayDate` leave that choice
  // to the caller, so a series can use one fixed day throughout.
  return worthMoneyAsOfOn(db_.connection(), businessId, day, QDate(qirvane::now().date()));
}

WorthMoney WorthQueries::worthMoneyAsOfOn(sqlite::Connection& c, const QString& businessId, const QDate& day, const QDate& todayDate) {
  return worthMoneyAsOfDays(c, businessId, {day}, todayDate).value(0);
}

QList<WorthMoney> WorthQueries::worthMoneyAsOfDays(sqlite::Connection& c, const QString& businessId, const QList<QDate>& days,
                                                   const QDate& todayDate) {
  if (days.isEmpty()) return {};
  QList<qint64> bounds;
  for (const QDate& d : days) bounds << worthBound(d, todayDate);
  std::sort(bounds.begin(), bounds.end());
  // Duplicates have to go before the customer pass, which treats neighbouring bounds as separate
  // spans. Asking for today, an earlier day and today again leaves two bounds to compute but still
  // returns three results.
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  const QList<std::pair<qint64, qint64>> customers = customerSidesAt(c, businessId, bounds);
  // Today's bound marks the run that may use the stock value kept now. Earlier days have to work
  // their stock out from movements, because the kept value describes only the present.
  const qint64 everything = worthBound(todayDate, todayDate);
  QHash<qint64, WorthMoney> byBound;
  for (int i = 0; i < bounds.size(); ++i) {
    // Supplier balances are opening plus purchases, less returns and payments out; money in adds,
    // except a bonus. Opening 1000, purchases 500, a return of 100 and 700 paid leave 700 owed. An
    // opening counts once it is dated, or anything moved, before the bound. Purchases and payments
    // without a supplier form one balance together. Stock of 2.5 at a rate of 333 is 832.5,
    // rounded to 833.
    WorthMoney m = query::queryMapped<WorthMoney>(
                       c, insq(kWorthRestSql),
                       [](const sqlite::Statement& s) {
                         // The two zeros hold the places of the customer sides, which come from
                         // the pass above and are filled in just below. The last column counts
                         // products in stock that have neither an average cost nor a buy rate, so
                         // their stock adds nothing to the value.
                         return WorthMoney{s.i64(insq("cash")), 0, 0, s.i64(insq("sdena")), s.i64(insq("slena")), s.i64(insq("stockv")),
                                           s.i64(insq("norate"))};
                       },
                       businessId, bounds[i], qint64(bounds[i] == everything ? 1 : 0))
                       .value(0);
    m.custLenaPaisa = customers[i].first;
    m.custDenaPaisa = customers[i].second;
    byBound.insert(bounds[i], m);
  }
  QList<WorthMoney> out;
  // Maps each requested day back to its bound, so the results follow the order of `days`, repeats
  // included, and not the sorted order of the bounds.
  for (const QDate& d : days) out << byBound.value(worthBound(d, todayDate));
  return out;
}

std::shared_ptr<Watch<WorthMoney>> WorthQueries::watchWorthMoneyAsOf(const QString& businessId, const QDate& day) {
  // The closure goes through the version that reads the clock, so `today` is taken afresh on each
  // run. A watch left open past midnight treats its day as a past one from its next run on.
  return db_.watch<WorthMoney>([db = &db_, businessId, day] { return WorthQueries(*db).worthMoneyAsOfOnce(businessId, day); });
}

KhataSignTotals WorthQueries::khataCachedSignTotals(const QString& businessId) {
  return khataCachedSignTotalsOn(db_.connection(), businessId);
}

KhataSignTotals WorthQueries::khataCachedSignTotalsOn(sqlite::Connection& c, const QString& businessId) {
  // Reads the balance kept on each khata row, so it covers every date and touches no entries. It
  // picks khatas by the same conditions as the customer side of the worth: live, with a live party
  // that is no supplier, and in no hidden group.
  return query::queryMapped<KhataSignTotals>(
             c,
             insq("SELECT COALESCE(SUM(CASE WHEN k.balance_paisa > 0 THEN k.balance_paisa ELSE 0 END), 0), COALESCE(SUM(CASE WHEN "
                "k.balance_paisa < 0 THEN -k.balance_paisa ELSE 0 END), 0) FROM khatas k JOIN parties p ON p.id = k.party_id AND p.deleted_at IS "
                "NULL AND p.kind <> 'supplier' WHERE k.business_id = ? AND k.deleted_at IS NULL AND ") +
                 notInHiddenGroupCondition(insq("k.id")),
             [](const sqlite::Statement& s) { return KhataSignTotals{s.i64(0), s.i64(1)}; }, businessId)
      .value(0);
}

std::shared_ptr<Watch<KhataSignTotals>> WorthQueries::watchKhataCachedSignTotals(const QString& businessId) {
  return db_.watch<KhataSignTotals>([db = &db_, businessId] { return WorthQueries(*db).khataCachedSignTotals(businessId); });
}

// ---------------------------------------------------------------- note suggestions

QStringList NoteSuggestQueries::noteSuggestions(const QString& businessId, const std::optional<QString>& assignedUserId,
                                                const QString& khataId) {
  // A blank business id returns at once, without running a query.
  if (businessId.trimmed().isEmpty()) return {};
  // Notes that differ only in case or outer spaces form one group, and MIN picks the spelling: of
  // 'Milk' and 'milk' the capital wins, as it sorts first by bytes. SQLite's built-in LOWER folds
  // ASCII letters only, so other scripts group by exact text. `here` is 1 when any use of the note
  // was in the given khata.
  QString sql = insq("SELECT MIN(TRIM(e.note)) AS t, MAX(e.created_at) AS last_used, MAX(CASE WHEN e.khata_id = ?2 THEN 1 ELSE 0 END) AS here "
                   "FROM entries e JOIN khatas k ON k.id = e.khata_id JOIN parties p ON p.id = k.party_id WHERE e.business_id = ?1 AND "
                   "e.deleted_at IS NULL AND k.deleted_at IS NULL AND p.deleted_at IS NULL AND e.note IS NOT NULL AND TRIM(e.note) <> '' AND ") +
                notInHiddenGroupCondition(insq("k.id"));
  IqArgs args{businessId, khataId};
  // With a user given, only notes from parties assigned to that user remain, either directly or
  // through a tag that party and user share. ?3 appears twice in the text but is bound once.
  // Without a user there is no such limit.
  if (assignedUserId) {
    sql += insq(" AND (EXISTS (SELECT 1 FROM party_assignments pa WHERE pa.party_id = p.id AND pa.deleted_at IS NULL AND pa.assigned_user_id = "
              "?3) OR EXISTS (SELECT 1 FROM member_tag_assignments mt WHERE mt.deleted_at IS NULL AND mt.assigned_user_id = ?3 AND EXISTS "
              "(SELECT 1 FROM party_tags pt WHERE pt.tag_id = mt.tag_id AND pt.party_id = p.id AND pt.deleted_at IS NULL)))");
    args << *assignedUserId;
  }
  // Notes used in this khata come first, then the most recently used. The limit applies after
  // sorting, so it cuts off the oldest notes from other khatas first.
  sql += insq(" GROUP BY LOWER(TRIM(e.note)) ORDER BY here DESC, last_used DESC LIMIT 200");
  QStringList out;
  for (const auto& t : query::queryMapped<QString>(db_.connection(), sql, [](const sqlite::Statement& s) { return s.text(0); }, args)) {
    // SQLite's TRIM removes spaces only, while trimmed() also strips tabs and line breaks. A note
    // made only of those passes the SQL test and is dropped here, so the list can be shorter than
    // the limit.
    const QString trimmed = t.trimmed();
    if (!trimmed.isEmpty()) out.append(trimmed);
  }
  return out;
}

// ---------------------------------------------------------------- reminders

std::shared_ptr<Watch<std::optional<db::Reminder>>> ReminderQueries::watchReminder(const QString& id) {
  return db_.watch<std::optional<db::Reminder>>([db = &db_, id] {
    // Unlike the list below, this look-up doesn't filter on deleted_at, so a reminder marked
    // deleted is still returned. The optional is empty only when no row has the id.
    return query::queryOne<db::RemindersTable>(db->connection(), insq("SELECT * FROM reminders WHERE id = ? LIMIT 1"), id);
  });
}

std::shared_ptr<Watch<QList<db::Reminder>>> ReminderQueries::watchMyReminders(const QString& businessId, const QString& userId) {
  return db_.watch<QList<db::Reminder>>([db = &db_, businessId, userId] {
    // Keeps live reminders of kind 'self' without a tag that the user created in this business.
    // The id breaks ties between equal due times, so the list doesn't reshuffle between runs.
    return query::queryList<db::RemindersTable>(db->connection(),
                                                insq("SELECT * FROM reminders WHERE business_id = ? AND created_by = ? AND kind = 'self' AND tag "
                                                   "IS NULL AND deleted_at IS NULL ORDER BY due_at ASC, id ASC"),
                                                businessId, userId);
  });
}

}  // namespace qirvane
