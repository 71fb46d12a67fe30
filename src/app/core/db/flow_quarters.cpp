#include "core/db/flow_quarters.h"

#include <limits>
#include <optional>
#include <utility>

#include "core/db/kept_objects.h"

namespace qirvane::flow_quarters {

namespace {

using Trigger = kept::TriggerDef;

// The quarter of the entry r (floored, also before 1970).
QString quarterOf(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.entry_date >= 0 THEN %1.entry_date / 900 ELSE (%1.entry_date - 899) / 900 END)").arg(r);
}

// The entry r counts.
QString counts(const QString& r) {
  return QStringLiteral("%1.deleted_at IS NULL AND %1.settlement IS NULL AND %1.entry_date IS NOT NULL AND %1.type IN ('received', 'gave')")
      .arg(r);
}

const char* kUpsert =
    " ON CONFLICT (business_id, quarter) DO UPDATE SET in_paisa = in_paisa + excluded.in_paisa, out_paisa = out_paisa + "
    "excluded.out_paisa;";

// What the entries that `where` chooses (over `r`, from `from`) add, times `sign`.
QString add(const char* sign, const QString& r, const QString& from, const QString& where) {
  return QStringLiteral(
             "INSERT INTO business_flow_quarters (business_id, quarter, in_paisa, out_paisa) SELECT %3.business_id, %4, "
             "%1 * COALESCE(SUM(CASE WHEN %3.type = 'received' THEN %3.amount_paisa END), 0), "
             "%1 * COALESCE(SUM(CASE WHEN %3.type = 'gave' THEN %3.amount_paisa END), 0)%2 WHERE (%5) AND %6 GROUP BY 1, 2")
             .arg(QLatin1String(sign), from, r, quarterOf(r), where, counts(r)) +
         QLatin1String(kUpsert);
}

// One entry row r (NEW or OLD), times `sign`.
QString addRow(const QString& r, const char* sign) { return add(sign, r, QString(), QStringLiteral("1")); }

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  return {
      {"business_flow_quarters_entry_in", "AFTER INSERT ON entries", addRow(N, "1")},
      {"business_flow_quarters_entry_change",
       "AFTER UPDATE OF business_id, entry_date, type, amount_paisa, settlement, deleted_at ON entries WHEN OLD.business_id IS NOT "
       "NEW.business_id OR OLD.entry_date IS NOT NEW.entry_date OR OLD.type IS NOT NEW.type OR OLD.amount_paisa IS NOT NEW.amount_paisa "
       "OR OLD.settlement IS NOT NEW.settlement OR OLD.deleted_at IS NOT NEW.deleted_at",
       addRow(O, "-1") + addRow(N, "1")},
      {"business_flow_quarters_entry_out", "AFTER DELETE ON entries", addRow(O, "-1")},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS business_flow_quarters (business_id TEXT NOT NULL, quarter INTEGER NOT NULL, "
    "in_paisa INTEGER NOT NULL DEFAULT 0, out_paisa INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, quarter)) WITHOUT ROWID";

// The entries one step of a fill covers, about 20 ms of work.
constexpr int kEntriesPerStep = 16000;

constexpr qint64 kLeast = std::numeric_limits<qint64>::min();

// The quarter of a date, floored as quarterOf floors it.
qint64 quarterOfDate(qint64 date) {
  if (date >= 0) return date / kQuarterSeconds;
  return date < kLeast + kQuarterSeconds ? kLeast / kQuarterSeconds - 1 : (date - (kQuarterSeconds - 1)) / kQuarterSeconds;
}

// The quarter's first second (the least date for a quarter no date reaches).
qint64 firstDateOf(qint64 quarter) { return quarter <= kLeast / kQuarterSeconds ? kLeast : quarter * kQuarterSeconds; }

// The (business, quarter) that the range from `at` ends at: `rows` entries on, and at
// least the next quarter; none when fewer remain.
std::optional<std::pair<QString, qint64>> quarterAfter(sqlite::Connection& c, const kept::FillCursor& at, int rows) {
  auto s = c.prepare(QStringLiteral("SELECT business_id, entry_date FROM entries WHERE (business_id, entry_date) >= (?1, ?2) "
                                    "ORDER BY business_id, entry_date LIMIT 1 OFFSET ?3"));
  s->bindAll(at.text, firstDateOf(at.number), rows);
  std::optional<std::pair<QString, qint64>> out;
  if (s->step()) out = std::make_pair(s->text(0), quarterOfDate(s->i64(1)));
  s->reset();
  if (out && out->first == at.text && out->second <= at.number) out->second = at.number + 1;
  return out;
}

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c, {{QStringLiteral("entries")}, {{kTable, QString::fromLatin1(kCreateTable)}}, {}, triggers()}, refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM business_flow_quarters"));
  c.exec(add("1", QStringLiteral("e"), QStringLiteral(" FROM entries e"), QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM business_flow_quarters"));
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  const auto to = quarterAfter(c, at, at.rowsOf(kEntriesPerStep));
  const QVariant upper = kept::upperBound(to ? std::optional<QString>(to->first) : std::nullopt);
  const qint64 toQuarter = to ? to->second : 0;
  c.run(QStringLiteral("DELETE FROM business_flow_quarters WHERE (business_id, quarter) >= (?1, ?2) AND (business_id, quarter) < (?3, ?4)"),
        at.text, at.number, upper, toQuarter);
  // A quarter's dates are exactly its 900 seconds: the date bounds are the quarter bounds,
  // on the entries' (business, date) index.
  c.run(add("1", QStringLiteral("e"), QStringLiteral(" FROM entries e"),
            QStringLiteral("(e.business_id, e.entry_date) >= (?1, ?5) AND (e.business_id, e.entry_date) < (?3, ?6)")),
        at.text, at.number, upper, toQuarter, firstDateOf(at.number), firstDateOf(toQuarter));
  if (!to) return false;
  at.text = to->first;
  at.number = to->second;
  return true;
}

}  // namespace qirvane::flow_quarters
