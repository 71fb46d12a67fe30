#include "core/sync/derived_rows.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/wallet_transactions.h"

namespace qirvane::sync {

namespace {

const QString kLegs = QStringLiteral("wallet_transactions");
const QString kWallets = QStringLiteral("wallets");
const QString kEditLogs = QStringLiteral("edit_logs");
const QChar kSep(0x1f);

bool enabledFlag = true;

// What the pulls stored since the last reconcile, per database: the ids of each watched
// table's rows, and for legs and history lines the record they speak for.
struct Pulled {
  QHash<QString, QSet<QString>> ids;  // table -> record ids
  bool empty() const { return ids.isEmpty(); }
};
QMutex pulledLock;
QHash<const AppDb*, Pulled>& pulledByDb() {
  static QHash<const AppDb*, Pulled> map;
  return map;
}

const QSet<QString>& watchedTables() {
  static const QSet<QString> set = [] {
    QSet<QString> s{kLegs, kWallets, kEditLogs, QStringLiteral("khatas"), QStringLiteral("parties")};
    for (const auto& k : legSourceKinds()) s.insert(k.table);
    return s;
  }();
  return set;
}

QString sourceTableOf(const QString& legSource) {
  for (const auto& k : legSourceKinds())
    if (k.source == legSource) return k.table;
  return {};
}

// Runs use over the statement of sql with args bound.
template <typename F, typename... A>
void withRows(AppDb& db, const QString& sql, F&& use, const A&... args) {
  auto st = db.connection().prepare(sql);
  st->bindAll(args...);
  use(*st);
  st->reset();
}

bool pendingInOutbox(AppDb& db, const QString& table, const QString& id) {
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM outbox WHERE table_name = ? AND row_id = ?)"),
                               table, id) == 1;
}

// ---- trash against an edit ----

template <typename Table>
bool holdTrash(AppDb& db, const QString& table, const QString& id) {
  if (pendingInOutbox(db, table, id)) return false;
  const bool live = query::scalar<qint64>(db.connection(),
                                          QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"%1\" WHERE id = ? AND deleted_at IS NULL)").arg(table),
                                          id) == 1;
  if (!live) return false;
  bool trashLast = false;
  qint64 at = 0;
  QString by;
  withRows(
      db,
      QStringLiteral("SELECT action, at, actor_user_id FROM edit_logs WHERE table_name = ? AND row_id = ? AND action IN ('delete', 'restore') "
                     "ORDER BY at DESC, id DESC LIMIT 1"),
      [&](sqlite::Statement& s) {
        if (!s.step()) return;
        trashLast = s.text(0) == QLatin1String("delete");
        at = s.i64(1);
        by = s.text(2);
      },
      table, id);
  if (!trashLast) return false;
  typename Table::Companion c;
  c.id = id;
  c.deletedAt = std::optional<QDateTime>(fromUnixSeconds(at));
  c.deletedBy = std::optional<QString>(by);
  c.updatedAt = fromUnixSeconds(at);
  OutboxTx(db).update<Table>(c);
  return true;
}

// ---- a record's legs ----

struct Leg {
  db::WalletTransaction row;
  std::optional<qint64> walletTrashedAt;  // the wallet in the trash (or gone), with its stamp
  bool walletMissing = false;
};

struct Candidate {
  QList<int> legs;  // places in the record's legs
  int live = 0;
  qint64 stamp = 0;  // the latest backend stamp among them; unpushed counts as latest
  QString gen;
};

// Every set of the record's legs that one write of it derived for exactly its amount and
// day: one leg a wallet, one direction, and each id the one the set's composition gives.
QList<Candidate> candidatesOf(const LegSourceKind& kind, const QString& id, const QList<Leg>& legs, qint64 amount, qint64 day) {
  QList<Candidate> out;
  const int n = int(legs.size());
  if (n == 0 || n > 12) return out;
  const QString wantDay = dateOnly(fromUnixSeconds(day));
  for (int mask = 1; mask < (1 << n); ++mask) {
    QList<WalletLeg> parts;
    QList<int> places;
    QSet<QString> wallets;
    qint64 sum = 0;
    QString direction;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      if (!(mask & (1 << i))) continue;
      const auto& r = legs[i].row;
      if (wallets.contains(r.walletId()) || dateOnly(r.txDate()) != wantDay) ok = false;
      else if (!direction.isEmpty() && r.direction() != direction) ok = false;
      direction = r.direction();
      wallets.insert(r.walletId());
      sum += r.amountPaisa();
      parts.append({r.walletId(), r.amountPaisa()});
      places.append(i);
    }
    if (!ok || sum != amount) continue;
    const QString gen = legGenFor(legs[places.first()].row.txDate(), direction, parts);
    Candidate c{places, 0, 0, gen};
    for (const int i : places) {
      const auto& r = legs[i].row;
      if (r.id() != derivedLegId(kind.source, id, gen, r.walletId())) {
        ok = false;
        break;
      }
      if (!r.deletedAt()) ++c.live;
      const qint64 s = r.serverUpdatedAt() ? toUnixSeconds(*r.serverUpdatedAt()) : std::numeric_limits<qint64>::max();
      c.stamp = std::max(c.stamp, s);
    }
    if (ok) out.append(c);
  }
  return out;
}

// Keeps the record's legs to the one set that stands for it as it is now.
bool reconcileLegs(AppDb& db, const LegSourceKind& kind, const QString& id, const QString& actor) {
  if (pendingInOutbox(db, kind.table, id)) return false;
  std::optional<bool> wants;
  qint64 off = 0, amount = 0, day = 0, updated = 0;
  withRows(
      db,
      QStringLiteral("SELECT (%1), (%2), (%3), (%4), r.updated_at FROM %5 WHERE r.id = ?").arg(kind.wants, kind.off, kind.amount, kind.day, kind.from),
      [&](sqlite::Statement& s) {
        if (!s.step()) return;
        wants = s.i64(0) != 0;
        off = s.i64(1);
        amount = s.i64(2);
        day = s.i64(3);
        updated = s.i64(4);
      },
      id);
  if (!wants) return false;
  QList<Leg> legs;
  withRows(
      db,
      QStringLiteral("SELECT t.id, w.id IS NULL, w.deleted_at FROM wallet_transactions t LEFT JOIN wallets w ON w.id = t.wallet_id "
                     "WHERE t.source = ? AND t.source_id = ? ORDER BY t.id"),
      [&](sqlite::Statement& s) {
        while (s.step()) {
          const auto row = money::rowById<db::WalletTransactionsTable>(db, s.text(0));
          if (!row) continue;
          legs.append({*row, s.optI64(2), s.i64(1) != 0});
        }
      },
      kind.source, id);
  if (legs.isEmpty()) return false;
  WalletOps ops(db);
  QList<db::WalletTransaction> toTrash;
  if (!*wants) {
    for (const auto& l : legs)
      if (!l.row.deletedAt()) toTrash.append(l.row);
    if (toTrash.isEmpty()) return false;
    ops.setDeleted(toTrash, actor, false, fromUnixSeconds(off));
    return true;
  }
  QList<Candidate> found = candidatesOf(kind, id, legs, amount, day);
  if (found.isEmpty()) return false;  // the version that won has not brought its legs (yet)
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    const bool aWhole = a.live == a.legs.size(), bWhole = b.live == b.legs.size();
    if (aWhole != bWhole) return aWhole;
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return a.gen < b.gen;
  });
  const Candidate& kept = found.first();
  const QSet<int> keep(kept.legs.begin(), kept.legs.end());
  bool wrote = false;
  QList<db::WalletTransaction> revive;
  for (int i = 0; i < legs.size(); ++i) {
    const Leg& l = legs[i];
    if (!keep.contains(i)) {
      if (!l.row.deletedAt()) toTrash.append(l.row);
      continue;
    }
    // A leg of the set on a wallet that is in the trash goes with its wallet, under the
    // wallet's stamp, so that the wallet's restore brings it back.
    if (l.walletTrashedAt || l.walletMissing) {
      if (!l.row.deletedAt() && l.walletTrashedAt) {
        ops.setDeleted({l.row}, actor, false, fromUnixSeconds(*l.walletTrashedAt));
        wrote = true;
      }
      continue;
    }
    if (l.row.deletedAt()) revive.append(l.row);
  }
  if (!toTrash.isEmpty()) {
    ops.setDeleted(toTrash, actor, false, fromUnixSeconds(updated));
    wrote = true;
  }
  if (!revive.isEmpty()) {
    ops.setDeleted(revive, actor, true, fromUnixSeconds(updated));
    wrote = true;
  }
  return wrote;
}

QStringList idsOf(AppDb& db, const QString& sql, const QStringList& among) {
  QStringList out;
  for (qsizetype at = 0; at < among.size(); at += 400) {
    const QStringList some = among.mid(at, 400);
    out += query::queryMapped<QString>(db.connection(), sql.arg(query::placeholders(some.size())),
                                       [](const sqlite::Statement& s) { return s.text(0); }, some);
  }
  return out;
}

const QString kParentLegs = QStringLiteral(
    "SELECT e.id FROM entries e JOIN khatas k ON k.id = e.khata_id LEFT JOIN parties p ON p.id = k.party_id WHERE %1 IN (%2) "
    "AND e.type IN ('received', 'gave') AND EXISTS (SELECT 1 FROM wallet_transactions t WHERE t.source = 'entry' AND "
    "t.source_id = e.id AND ((k.deleted_at IS NOT NULL OR p.deleted_at IS NOT NULL) = (t.deleted_at IS NULL)))");

}  // namespace

const QList<LegSourceKind>& legSourceKinds() {
  static const QList<LegSourceKind> kinds = {
      // A khata's entry: legs while it, its khata and the khata's party are live, for a
      // payment given or received on a wallet.
      {QStringLiteral("entries"), QStringLiteral("entry"),
       QStringLiteral("entries r LEFT JOIN khatas k ON k.id = r.khata_id LEFT JOIN parties p ON p.id = k.party_id"),
       QStringLiteral("r.deleted_at IS NULL AND r.type IN ('received', 'gave') AND coalesce(r.account_id, '') != '' AND "
                      "k.id IS NOT NULL AND k.deleted_at IS NULL AND p.id IS NOT NULL AND p.deleted_at IS NULL"),
       QStringLiteral("coalesce(r.deleted_at, k.deleted_at, p.deleted_at, r.updated_at)"), QStringLiteral("r.amount_paisa"),
       QStringLiteral("r.entry_date"),
       // The entries of a khata or party pulled whose legs disagree with it: a live leg
       // under a trashed khata or party, or a trashed one under a live khata and party.
       {kParentLegs.arg(QStringLiteral("k.id")), kParentLegs.arg(QStringLiteral("k.party_id"))}},
      // An expense: legs while live and paid.
      {QStringLiteral("expenses"), QStringLiteral("expense"), QStringLiteral("expenses r"),
       QStringLiteral("r.deleted_at IS NULL AND coalesce(r.status, 'paid') != 'due'"), QStringLiteral("coalesce(r.deleted_at, r.updated_at)"),
       QStringLiteral("r.amount_paisa"), QStringLiteral("r.expense_date"), {}},
      // An investor's line, a supplier payment, a loan line and a staff pay line: legs
      // while live.
      {QStringLiteral("investor_txns"), QStringLiteral("investor"), QStringLiteral("investor_txns r"), QStringLiteral("r.deleted_at IS NULL"),
       QStringLiteral("coalesce(r.deleted_at, r.updated_at)"), QStringLiteral("abs(r.amount_paisa)"), QStringLiteral("r.tx_date"), {}},
      {QStringLiteral("supplier_payments"), QStringLiteral("supplier_payment"), QStringLiteral("supplier_payments r"),
       QStringLiteral("r.deleted_at IS NULL"), QStringLiteral("coalesce(r.deleted_at, r.updated_at)"), QStringLiteral("abs(r.amount_paisa)"),
       QStringLiteral("r.payment_date"), {}},
      {QStringLiteral("loan_txns"), QStringLiteral("loan"), QStringLiteral("loan_txns r"), QStringLiteral("r.deleted_at IS NULL"),
       QStringLiteral("coalesce(r.deleted_at, r.updated_at)"), QStringLiteral("abs(r.amount_paisa)"), QStringLiteral("r.tx_date"), {}},
      {QStringLiteral("employee_txns"), QStringLiteral("employee"), QStringLiteral("employee_txns r"), QStringLiteral("r.deleted_at IS NULL"),
       QStringLiteral("coalesce(r.deleted_at, r.updated_at)"), QStringLiteral("abs(r.amount_paisa)"), QStringLiteral("r.tx_date"), {}},
  };
  return kinds;
}

const QStringList& trashHoldingTables() {
  static const QStringList tables = {QStringLiteral("entries"), QStringLiteral("khatas")};
  return tables;
}

void setDerivedReconcileEnabled(bool enabled) { enabledFlag = enabled; }

void notePulledRows(const AppDb& db, const QString& table, const QList<Payload>& rows) {
  if (!watchedTables().contains(table) || rows.isEmpty()) return;
  QMutexLocker lock(&pulledLock);
  Pulled& p = pulledByDb()[&db];
  for (const Payload& row : rows) {
    const QString id = row.optStr(QStringLiteral("id")).value_or(QString());
    if (table == kLegs) {
      const QString owner = sourceTableOf(row.optStr(QStringLiteral("source")).value_or(QString()));
      const auto sourceId = row.optStr(QStringLiteral("source_id"));
      if (!owner.isEmpty() && sourceId && !sourceId->isEmpty()) p.ids[owner].insert(*sourceId);
    } else if (table == kEditLogs) {
      const QString action = row.optStr(QStringLiteral("action")).value_or(QString());
      const QString of = row.optStr(QStringLiteral("table_name")).value_or(QString());
      const auto rowId = row.optStr(QStringLiteral("row_id"));
      if ((action == QLatin1String("delete") || action == QLatin1String("restore")) && trashHoldingTables().contains(of) && rowId)
        p.ids[of].insert(*rowId);
    } else if (!id.isEmpty()) {
      p.ids[table].insert(id);
    }
  }
}

void forgetPulledRows(const AppDb& db) {
  QMutexLocker lock(&pulledLock);
  pulledByDb().remove(&db);
}

QStringList reconcileDerivedRows(AppDb& db, const QString& actorUserId) {
  Pulled pulled;
  {
    QMutexLocker lock(&pulledLock);
    pulled = pulledByDb().take(&db);
  }
  if (!enabledFlag || pulled.empty()) return {};
  QSet<QString> wrote;
  auto idsIn = [&](const QString& table) {
    const QSet<QString>& s = pulled.ids[table];
    QStringList out(s.begin(), s.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  db.transaction([&] {
    // The trash holds first: the legs then follow the row as it stays.
    for (const QString& id : idsIn(QStringLiteral("khatas")))
      if (holdTrash<db::KhatasTable>(db, QStringLiteral("khatas"), id)) wrote << QStringLiteral("khatas");
    for (const QString& id : idsIn(QStringLiteral("entries")))
      if (holdTrash<db::EntriesTable>(db, QStringLiteral("entries"), id)) wrote << QStringLiteral("entries");

    const QStringList wallets = idsIn(kWallets);
    QStringList parents = idsIn(QStringLiteral("khatas")) + idsIn(QStringLiteral("parties"));
    for (const LegSourceKind& kind : legSourceKinds()) {
      QSet<QString> ids = pulled.ids[kind.table];
      if (!parents.isEmpty())
        for (const QString& sql : kind.parents)
          for (const QString& id : idsOf(db, sql, parents)) ids.insert(id);
      if (!wallets.isEmpty()) {
        // A wallet pulled in the trash: the records with a live leg on it.
        const QString onWallets = QStringLiteral(
                                      "SELECT DISTINCT t.source_id FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id "
                                      "WHERE w.deleted_at IS NOT NULL AND t.deleted_at IS NULL AND t.source = '") +
                                  kind.source + QStringLiteral("' AND t.source_id IS NOT NULL AND w.id IN (%1)");
        for (const QString& id : idsOf(db, onWallets, wallets)) ids.insert(id);
      }
      QStringList ordered(ids.begin(), ids.end());
      std::sort(ordered.begin(), ordered.end());
      for (const QString& id : ordered)
        if (reconcileLegs(db, kind, id, actorUserId)) wrote << kLegs << kWallets;
    }
  });
  QStringList out(wrote.begin(), wrote.end());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qirvane::sync
