// The meeting after a pull in short steps (derived_rows.h): what the pulls noted, the step
// of the rule under way and the records it has still to reconcile live in the file, in
// `derived_rows_pending` (bucket, id), so a meeting cut off between two steps goes on
// where it stopped. Its buckets:
//   ids:<table>, sets:<set table>, moved:<set table>  what the pulls noted (kept until the end)
//   landed:<set table>                                the backend's stamps of the sets' rows pulled
//   phase                                             the step of the rule under way (one row)
//   work                                              the records that step has still to reconcile
//   products                                          the products whose stock the sets moved
//   wrote                                             the tables the meeting wrote so far
#include <QElapsedTimer>

#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/sync/derived_rows.h"
#include "core/sync/derived_rows_parts.h"
#include "core/sync/tracked_units_meeting.h"
#include "core/sync/installment_plans_meeting.h"

namespace qirvane::sync {

namespace {

const QString kPending = QStringLiteral("derived_rows_pending");
const QString kWork = QStringLiteral("work");
const QString kPhase = QStringLiteral("phase");
const QString kProducts = QStringLiteral("products");
const QString kWrote = QStringLiteral("wrote");
const QString kCursor = QStringLiteral("cursor");
// What one step may spend on its records before it commits and lets the event loop turn.
constexpr qint64 kStepBudgetNs = 6'000'000;
// The records read from the list at a time.
constexpr int kBatch = 32;

int stepRecords = 0;
std::function<bool()> stepObserver;

enum class MeetRule { note, hold, plans, follow, legs, set, units, stock, clear };

struct MeetPhase {
  QString name;
  MeetRule rule;
  int index = 0;  // the place in its list of kinds (hold: in holdOrder())
};

// The tables whose trash holds, in the order the rule puts them back: a party and a
// khata before the entries under them.
const QStringList& holdOrder() {
  static const QStringList order = {QStringLiteral("parties"),   QStringLiteral("khatas"),        QStringLiteral("entries"),
                                    QStringLiteral("loan_txns"), QStringLiteral("employee_txns"), QStringLiteral("supplier_purchases"),
                                    QStringLiteral("loan_people"), QStringLiteral("products"),
                                    QStringLiteral("product_variants"), QStringLiteral("investors"),
                                    QStringLiteral("recurring_expenses")};
  return order;
}

// Every step of the rule in order: what the pulls noted written into the file, the trash held first (the legs then follow the row as
// it stays), then the rows that follow a trashed parent, each kind's legs, each record's
// set of rows and their stock movements, and the stock of the products moved.
const QList<MeetPhase>& phases() {
  static const QList<MeetPhase> list = [] {
    QList<MeetPhase> out;
    out.append({QStringLiteral("note"), MeetRule::note, 0});
    for (int i = 0; i < holdOrder().size(); ++i) out.append({QStringLiteral("hold:") + holdOrder()[i], MeetRule::hold, i});
    // A khata's plans (installment_plans_meeting.h), after its trash is held.
    out.append({QStringLiteral("plans"), MeetRule::plans, 0});
    for (int i = 0; i < parentTrashKinds().size(); ++i)
      out.append({QStringLiteral("follow:%1<%2").arg(parentTrashKinds()[i].table, parentTrashKinds()[i].parentTable), MeetRule::follow, i});
    for (int i = 0; i < legSourceKinds().size(); ++i) out.append({QStringLiteral("legs:") + legSourceKinds()[i].table, MeetRule::legs, i});
    for (int i = 0; i < derivedSetKinds().size(); ++i) out.append({QStringLiteral("set:") + derivedSetKinds()[i].table, MeetRule::set, i});
    // A unit kept by its code that two sales took (tracked_units_meeting.h), before the
    // stock of the products moved.
    out.append({QStringLiteral("units"), MeetRule::units, 0});
    out.append({QStringLiteral("stock"), MeetRule::stock, 0});
    out.append({QStringLiteral("clear"), MeetRule::clear, 0});
    return out;
  }();
  return list;
}

QString idsBucket(const QString& table) { return QStringLiteral("ids:") + table; }
QString setsBucket(const QString& table) { return QStringLiteral("sets:") + table; }
QString movedBucket(const QString& table) { return QStringLiteral("moved:") + table; }
// Each row of a set pulled, under its record: record, row and stamp joined by kLandedSep.
QString landedBucket(const QString& table) { return QStringLiteral("landed:") + table; }
const QChar kLandedSep(0x1f);

bool pendingTableExists(AppDb& db) {
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"),
                               kPending) == 1;
}

void ensurePendingTable(AppDb& db) {
  if (pendingTableExists(db)) return;
  db.connection().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS derived_rows_pending (bucket TEXT NOT NULL, id TEXT NOT NULL, "
                                      "PRIMARY KEY (bucket, id)) WITHOUT ROWID"));
}

void addPending(AppDb& db, const QString& bucket, const QString& id) {
  db.connection().run(QStringLiteral("INSERT OR IGNORE INTO derived_rows_pending (bucket, id) VALUES (?, ?)"), bucket, id);
}

QString bucketIds(const QString& bucket) {
  return QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = '%1'").arg(bucket);
}

std::optional<QString> phaseUnderWay(AppDb& db) {
  return query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ? LIMIT 1"), kPhase);
}

// What the pulls noted, still to be written into the file by the meeting's first steps
// (UI thread only).
QHash<const AppDb*, QList<std::pair<QString, QString>>>& stagedNotes() {
  static QHash<const AppDb*, QList<std::pair<QString, QString>>> map;
  return map;
}

void stageNotes(const AppDb& db, const meet::Pulled& pulled) {
  QList<std::pair<QString, QString>>& rows = stagedNotes()[&db];
  rows.clear();
  for (auto it = pulled.ids.constBegin(); it != pulled.ids.constEnd(); ++it)
    for (const QString& id : it.value()) rows.append({idsBucket(it.key()), id});
  for (auto it = pulled.sets.constBegin(); it != pulled.sets.constEnd(); ++it)
    for (const QString& id : it.value()) rows.append({setsBucket(derivedSetKinds().value(it.key()).table), id});
  for (auto it = pulled.moved.constBegin(); it != pulled.moved.constEnd(); ++it)
    for (const QString& id : it.value()) rows.append({movedBucket(derivedSetKinds().value(it.key()).table), id});
  for (auto it = pulled.landed.constBegin(); it != pulled.landed.constEnd(); ++it)
    for (auto row = it.value().constBegin(); row != it.value().constEnd(); ++row)
      rows.append({landedBucket(derivedSetKinds().value(it.key()).table), row.key().first + kLandedSep + row.key().second + kLandedSep + row.value()});
}

// The bucket a phase walks in the order of its ids (a cursor keeps its place); what else
// it looks at is copied into work.
QString primaryBucket(const MeetPhase& p) {
  switch (p.rule) {
    case MeetRule::hold:
      return idsBucket(holdOrder()[p.index]);
    case MeetRule::plans:
      return idsBucket(QStringLiteral("installment_plans"));
    case MeetRule::follow:
      return idsBucket(parentTrashKinds()[p.index].table);
    case MeetRule::legs:
      return idsBucket(legSourceKinds()[p.index].table);
    case MeetRule::set:
      return setsBucket(derivedSetKinds()[p.index].table);
    case MeetRule::stock:
      return kProducts;
    case MeetRule::note:
    case MeetRule::units:
    case MeetRule::clear:
      break;
  }
  return {};
}

// Adds to work what the select gives (its column id) that the primary bucket holds not.
void addExtra(AppDb& db, const QString& primary, const QString& select) {
  db.connection().run(QStringLiteral("INSERT OR IGNORE INTO derived_rows_pending (bucket, id) SELECT 'work', w.id FROM (%1) w WHERE w.id IS NOT NULL "
                                     "AND NOT EXISTS (SELECT 1 FROM derived_rows_pending o WHERE o.bucket = ? AND o.id = w.id)")
                          .arg(select),
                      primary);
}

// Makes the phase the one under way, its cursor at the start and its other records in work.
void beginPhase(AppDb& db, int at) {
  db.connection().run(QStringLiteral("DELETE FROM derived_rows_pending WHERE bucket IN (?, ?, ?)"), kPhase, kWork, kCursor);
  const MeetPhase& p = phases()[at];
  addPending(db, kPhase, p.name);
  const QString primary = primaryBucket(p);
  switch (p.rule) {
    case MeetRule::follow:
      // After the rows themselves, the rows under the parents pulled.
      addExtra(db, QString(),
               QStringLiteral("SELECT 'p:' || id AS id FROM derived_rows_pending WHERE bucket = '%1'").arg(idsBucket(parentTrashKinds()[p.index].parentTable)));
      break;
    case MeetRule::legs: {
      const LegSourceKind& kind = legSourceKinds()[p.index];
      // The records under the khatas and parties pulled, as each kind names them.
      const QString parents = QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket IN ('%1', '%2')")
                                  .arg(idsBucket(QStringLiteral("khatas")), idsBucket(QStringLiteral("parties")));
      for (const QString& sql : kind.parents) addExtra(db, primary, sql.arg(parents));
      // A wallet pulled in the trash: the records with a live leg on it.
      addExtra(db, primary,
               QStringLiteral("SELECT DISTINCT t.source_id AS id FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id "
                              "WHERE w.deleted_at IS NOT NULL AND t.deleted_at IS NULL AND t.source = '%1' AND t.source_id IS NOT NULL "
                              "AND w.id IN (%2)")
                   .arg(kind.source, bucketIds(idsBucket(QStringLiteral("wallets")))));
      break;
    }
    case MeetRule::plans:
      // The plans of the installments pulled, and of the khatas whose markup entries were.
      addExtra(db, primary,
               QStringLiteral("SELECT DISTINCT plan_id AS id FROM installments WHERE id IN (%1)").arg(bucketIds(idsBucket(QStringLiteral("installments")))));
      addExtra(db, primary,
               QStringLiteral("SELECT min(p.id) AS id FROM installment_plans p JOIN entries e ON e.khata_id = p.khata_id WHERE e.id IN (%1) AND "
                              "((e.type = 'gave' AND e.note = 'Installment profit') OR (e.type = 'received' AND e.settlement = 'markup')) "
                              "GROUP BY p.khata_id")
                   .arg(bucketIds(idsBucket(QStringLiteral("entries")))));
      break;
    case MeetRule::units: {
      const QString noted = unitsTakenOverSelect(db);
      if (!noted.isEmpty()) addExtra(db, QString(), noted);
      break;
    }
    case MeetRule::set: {
      // The records whose rows a pulled movement names.
      const DerivedSetKind& kind = derivedSetKinds()[p.index];
      addExtra(db, primary,
               QStringLiteral("SELECT DISTINCT s.\"%1\" AS id FROM \"%2\" s WHERE s.id IN (%3)")
                   .arg(kind.parentColumn, kind.table, bucketIds(movedBucket(kind.table))));
      break;
    }
    default:
      break;
  }
}

// The phase's next records: from its primary bucket past the cursor, then from work.
// Answers them and whether they came from work.
std::pair<QStringList, bool> nextRecords(AppDb& db, const MeetPhase& p, int limit) {
  const QString primary = primaryBucket(p);
  if (!primary.isEmpty()) {
    const QString after =
        query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ? LIMIT 1"), kCursor).value_or(QString());
    const QStringList rows = query::queryMapped<QString>(
        db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ? AND id > ? ORDER BY id LIMIT ?"),
        [](const sqlite::Statement& s) { return s.text(0); }, primary, after, limit);
    if (!rows.isEmpty()) return {rows, false};
  }
  return {query::queryMapped<QString>(db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ? ORDER BY id LIMIT ?"),
                                      [](const sqlite::Statement& s) { return s.text(0); }, kWork, limit),
          true};
}

// Takes the records done off the list.
void doneWith(AppDb& db, const QStringList& items, bool fromWork) {
  if (fromWork) {
    for (const QString& id : items) db.connection().run(QStringLiteral("DELETE FROM derived_rows_pending WHERE bucket = 'work' AND id = ?"), id);
    return;
  }
  db.connection().run(QStringLiteral("DELETE FROM derived_rows_pending WHERE bucket = ?"), kCursor);
  addPending(db, kCursor, items.last());
}

// Reconciles the records given of the phase; the tables written go to wrote.
void runRecords(AppDb& db, const MeetPhase& p, const QStringList& items, bool fromWork, const QString& actor, QSet<QString>& wrote) {
  switch (p.rule) {
    case MeetRule::note:
    case MeetRule::clear:
      break;
    case MeetRule::hold: {
      const QString& table = holdOrder()[p.index];
      for (const QString& id : items) {
        if (!meet::holdTrash(db, table, id, actor)) continue;
        wrote << table;
        // A record put back in the trash: its set of rows is looked at.
        for (const DerivedSetKind& kind : derivedSetKinds())
          if (kind.parentTable == table) addPending(db, setsBucket(kind.table), id);
      }
      break;
    }
    case MeetRule::plans:
      for (const QString& t : meetInstallmentPlans(db, items, actor)) wrote << t;
      break;
    case MeetRule::follow: {
      const ParentTrashKind& kind = parentTrashKinds()[p.index];
      QStringList rows, parents;
      for (const QString& item : items) (fromWork ? parents : rows) << (fromWork ? item.mid(2) : item);
      QStringList gone = meet::followTrashedParents(db, kind, rows, false);
      gone += meet::followTrashedParents(db, kind, parents, true);
      if (gone.isEmpty()) break;
      // What derives from them follows in the steps after, as from rows pulled in the trash.
      wrote << kind.table;
      for (const QString& id : gone) {
        addPending(db, idsBucket(kind.table), id);
        for (const DerivedSetKind& set : derivedSetKinds())
          if (set.parentTable == kind.table) addPending(db, setsBucket(set.table), id);
      }
      if (kind.table == QLatin1String("employee_txns")) {
        const QStringList expenses = meet::followPayLines(db, gone);
        if (!expenses.isEmpty()) wrote << QStringLiteral("expenses");
        for (const QString& id : expenses) addPending(db, idsBucket(QStringLiteral("expenses")), id);
      }
      break;
    }
    case MeetRule::legs: {
      const LegSourceKind& kind = legSourceKinds()[p.index];
      for (const QString& id : items)
        if (meet::reconcileLegs(db, kind, id, actor)) wrote << QStringLiteral("wallet_transactions") << QStringLiteral("wallets");
      break;
    }
    case MeetRule::set: {
      const DerivedSetKind& kind = derivedSetKinds()[p.index];
      QSet<QString> moved;
      for (const QString& id : items) {
        // The stamps the pulls brought of the record's rows (the latest of each).
        QHash<QString, QString> landed;
        for (const QString& note : query::queryMapped<QString>(
                 db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ? AND id > ? AND id < ?"),
                 [](const sqlite::Statement& s) { return s.text(0); }, landedBucket(kind.table), id + kLandedSep, id + QChar(0x20))) {
          const QStringList parts = note.split(kLandedSep);
          if (parts.size() == 3 && parts[2] > landed.value(parts[1])) landed.insert(parts[1], parts[2]);
        }
        wrote += meet::reconcileSet(db, kind, id, actor, landed, moved);
      }
      for (const QString& id : std::as_const(moved)) addPending(db, kProducts, id);
      break;
    }
    case MeetRule::units: {
      QSet<QString> moved;
      for (const QString& id : items) wrote += settleUnitTakenOver(db, id, actor, moved);
      for (const QString& id : std::as_const(moved)) addPending(db, kProducts, id);
      break;
    }
    case MeetRule::stock: {
      Phase5Queries q(db);
      q.rebuildStockCaches(items);
      q.reconcileLotStates(items);
      wrote << QStringLiteral("products");
      break;
    }
  }
}

// The place of the phase under way; a name this program does not know (a list of kinds
// changed since the meeting was cut off) starts the rule again, which decides alike.
int placeOf(const QString& name) {
  for (int i = 0; i < phases().size(); ++i)
    if (phases()[i].name == name) return i;
  return -1;
}

void dropAll(AppDb& db) {
  stagedNotes().remove(&db);
  db.transaction([&] {
    meet::clearAllUnmetMarks(db);
    if (pendingTableExists(db)) db.connection().exec(QStringLiteral("DELETE FROM derived_rows_pending"));
  });
}

}  // namespace

bool stepDerivedRows(AppDb& db, const QString& actorUserId, QSet<QString>& wrote) {
  if (!meet::reconcileEnabled()) {
    meet::takePulled(db);
    return false;
  }
  const bool underWay = pendingTableExists(db) && phaseUnderWay(db).has_value();
  if (!underWay) {
    const meet::Pulled pulled = meet::takePulled(db);
    // The marks of the pages these notes came from; any other page keeps its mark.
    meet::takeUnmetMarks(db, pulled);
    // A unit two sales took waits in the file for a meeting of its own.
    if (pulled.empty() && !anyUnitTakenOver(db)) {
      db.transaction([&] { meet::clearTakenUnmetMarks(db); });
      return false;
    }
    stageNotes(db, pulled);
  }
  bool more = true;
  try {
    db.transaction([&] {
      QElapsedTimer spent;
      spent.start();
      const auto spentAll = [&] { return spent.nsecsElapsed() >= kStepBudgetNs; };
      QSet<QString> wroteNow;
      int place = 0;
      if (underWay) {
        place = placeOf(phaseUnderWay(db).value_or(QString()));
        if (place < 0) beginPhase(db, place = 0);
      } else {
        ensurePendingTable(db);
        beginPhase(db, 0);
      }
      int done = 0;
      while (more) {
        const MeetPhase& p = phases()[place];
        if (p.rule == MeetRule::note) {
          // What the pulls noted goes into the file as a few milliseconds allow.
          QList<std::pair<QString, QString>>& rows = stagedNotes()[&db];
          qsizetype n = 0;
          for (; n < rows.size() && (n % 256 != 0 || !spentAll()); ++n) addPending(db, rows[n].first, rows[n].second);
          rows.remove(0, n);
          if (!rows.isEmpty()) break;
          stagedNotes().remove(&db);
          // What was noted is in the file now: the pages it came from are no longer unmet.
          meet::clearTakenUnmetMarks(db);
          beginPhase(db, ++place);
          continue;
        }
        if (p.rule == MeetRule::clear) {
          // The meeting's list goes a few hundred rows at a time; at its end the meeting
          // answers the tables it wrote.
          const qint64 gone = db.connection().run(
              QStringLiteral("DELETE FROM derived_rows_pending WHERE (bucket, id) IN (SELECT bucket, id FROM derived_rows_pending "
                             "WHERE bucket NOT IN ('phase', 'wrote') LIMIT 512)"));
          if (gone > 0) {
            if (spentAll()) break;
            continue;
          }
          for (const QString& t : query::queryMapped<QString>(
                   db.connection(), QStringLiteral("SELECT id FROM derived_rows_pending WHERE bucket = ?"),
                   [](const sqlite::Statement& s) { return s.text(0); }, kWrote))
            wrote.insert(t);
          wrote += wroteNow;
          wroteNow.clear();
          db.connection().exec(QStringLiteral("DELETE FROM derived_rows_pending"));
          more = false;
          break;
        }
        const int limit = stepRecords > 0 ? std::min(kBatch, stepRecords - done) : kBatch;
        if (limit <= 0) break;
        const auto [items, fromWork] = nextRecords(db, p, limit);
        if (items.isEmpty()) {
          beginPhase(db, ++place);
          continue;
        }
        runRecords(db, p, items, fromWork, actorUserId, wroteNow);
        doneWith(db, items, fromWork);
        done += int(items.size());
        if (stepRecords == 0 && spentAll()) break;
      }
      for (const QString& t : std::as_const(wroteNow)) addPending(db, kWrote, t);
    });
  } catch (...) {
    // A step that fails drops the meeting, as a reconcile in one transaction lost what it
    // had noted: a record that fails each time would hold every meeting after it back.
    try {
      dropAll(db);
    } catch (...) {
    }
    throw;
  }
  // What the pulls noted meanwhile meets next.
  return more || meet::anyPulled(db);
}

QStringList reconcileDerivedRows(AppDb& db, const QString& actorUserId) {
  QSet<QString> wrote;
  while (stepDerivedRows(db, actorUserId, wrote)) {
  }
  QStringList out(wrote.begin(), wrote.end());
  std::sort(out.begin(), out.end());
  return out;
}

void meet::forgetStagedNotes(const AppDb& db) { stagedNotes().remove(&db); }

bool derivedRowsMeetingUnderWay(AppDb& db) { return pendingTableExists(db) && phaseUnderWay(db).has_value(); }

void dropDerivedRowsMeeting(AppDb& db) {
  forgetPulledRows(db);
  dropAll(db);
}

void setDerivedRowsStepRecords(int records) { stepRecords = records; }
void setDerivedRowsStepObserver(std::function<bool()> keepMeeting) { stepObserver = std::move(keepMeeting); }
bool keepDerivedRowsMeeting() { return !stepObserver || stepObserver(); }

}  // namespace qirvane::sync
