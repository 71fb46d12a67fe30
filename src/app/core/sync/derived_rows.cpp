#include "core/sync/derived_rows.h"
#include "core/sync/derived_rows_parts.h"
#include "core/sync/cost_corrections_meeting.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/money_db.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "db/tables/expenses.h"
#include "db/tables/installments.h"
#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"
#include "db/tables/khatas.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"
#include "db/tables/parties.h"
#include "db/tables/party_phones.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/purchase_items.h"
#include "db/tables/recurring_expenses.h"
#include "db/tables/sale_items.h"
#include "db/tables/stock_movements.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_corrections.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"
#include "db/tables/wallet_transactions.h"

namespace qirvane::sync {

namespace {

const QString kLegs = QStringLiteral("wallet_transactions");
const QString kWallets = QStringLiteral("wallets");
const QString kEditLogs = QStringLiteral("edit_logs");
const QString kMoves = QStringLiteral("stock_movements");
const QChar kSep(0x1f);

bool enabledFlag = true;

using meet::Pulled;
QMutex pulledLock;
QHash<const AppDb*, Pulled>& pulledByDb() {
  static QHash<const AppDb*, Pulled> map;
  return map;
}

const QSet<QString>& watchedTables() {
  static const QSet<QString> set = [] {
    QSet<QString> s{kLegs, kWallets, kEditLogs, QStringLiteral("khatas"), QStringLiteral("parties"), kMoves};
    for (const auto& k : legSourceKinds()) s.insert(k.table);
    for (const auto& k : parentTrashKinds()) s << k.table << k.parentTable;
    for (const auto& k : derivedSetKinds()) s << k.table << k.parentTable;
    for (const auto& t : trashHoldingTables()) s << t;
    return s;
  }();
  return set;
}

// The backend's stamp as text that sorts in time: its second, then six digits of its
// fraction (the backend leaves trailing zeros out).
QString landedStampOf(const QString& stamp) {
  if (stamp.size() < 19) return {};
  QString fraction;
  if (stamp.size() > 19 && stamp.at(19) == QLatin1Char('.'))
    for (qsizetype i = 20; i < stamp.size() && stamp.at(i).isDigit() && fraction.size() < 6; ++i) fraction += stamp.at(i);
  return stamp.left(19) + QLatin1Char('.') + fraction.leftJustified(6, QLatin1Char('0'));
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
bool holdTrash(AppDb& db, const QString& table, const QString& id, const QString& actor) {
  if (pendingInOutbox(db, table, id)) return false;
  const bool live = query::scalar<qint64>(db.connection(),
                                          QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"%1\" WHERE id = ? AND deleted_at IS NULL)").arg(table),
                                          id) == 1;
  if (!live) return false;
  // The history decides, so only a device that reads all of it may hold: a member
  // without the right to read it holds his own lines alone, and would take a restore
  // made elsewhere for an edit and trash the row again. The devices that read it hold
  // for him, and their trash reaches him as any other change.
  const QString business = query::scalar<QString>(
      db.connection(), QStringLiteral("SELECT business_id FROM \"%1\" WHERE id = ?").arg(table), id);
  if (!memberMayWrite(db, business, actor, QStringLiteral("view_logs"))) return false;
  bool trashLast = false;
  qint64 at = 0;
  QString by;
  std::optional<qint64> stamped;  // the stamp the trash gave, as its line records it
  withRows(
      db,
      QStringLiteral("SELECT action, at, actor_user_id, CASE WHEN json_valid(after_json) THEN json_extract(after_json, '$.trashed_at') END "
                     "FROM edit_logs WHERE table_name = ? AND row_id = ? AND action IN ('delete', 'restore') "
                     "ORDER BY at DESC, id DESC LIMIT 1"),
      [&](sqlite::Statement& s) {
        if (!s.step()) return;
        trashLast = s.text(0) == QLatin1String("delete");
        at = s.i64(1);
        by = s.text(2);
        if (!s.isNull(3)) stamped = s.i64(3);
      },
      table, id);
  if (!trashLast) return false;
  typename Table::Companion c;
  c.id = id;
  c.updatedAt = fromUnixSeconds(at);
  if (table == QLatin1String("parties")) {
    // A party's trash took its khatas (and a supplier's records) under a stamp of its
    // own, which its restore looks for: the one its line records, or, on a line written
    // before lines recorded it, the one of theirs nearest the history's time.
    const auto taken = stamped ? stamped : query::scalarOpt<qint64>(
        db.connection(),
        QStringLiteral("SELECT s FROM (SELECT deleted_at s FROM khatas WHERE party_id = ?1 UNION ALL SELECT deleted_at FROM supplier_purchases "
                       "WHERE supplier_party_id = ?1 UNION ALL SELECT deleted_at FROM supplier_payments WHERE supplier_party_id = ?1) "
                       "WHERE s BETWEEN ?2 - 60 AND ?2 + 60 ORDER BY abs(s - ?2), s LIMIT 1"),
        id, at);
    if (taken) at = *taken;
    // The row keeps the time of the version whose name it holds: its phones are the set
    // written with that version.
    c.updatedAt = fromUnixSeconds(
        query::scalar<qint64>(db.connection(), QStringLiteral("SELECT updated_at FROM parties WHERE id = ?"), id));
  }
  c.deletedAt = std::optional<QDateTime>(fromUnixSeconds(at));
  c.deletedBy = std::optional<QString>(by);
  OutboxTx(db).update<Table>(c);
  if (table == QLatin1String("employee_txns")) {
    // A pay line's expense goes with it, as its own trash takes it.
    const auto expense = query::scalarOpt<QString>(
        db.connection(), QStringLiteral("SELECT t.expense_id FROM employee_txns t JOIN expenses x ON x.id = t.expense_id WHERE t.id = ? AND x.deleted_at IS NULL"), id);
    if (expense) {
      db::ExpensesCompanion x;
      x.id = *expense;
      x.deletedAt = std::optional<QDateTime>(fromUnixSeconds(at));
      x.deletedBy = std::optional<QString>(by);
      x.updatedAt = fromUnixSeconds(at);
      OutboxTx(db).update<db::ExpensesTable>(x);
    }
  }
  return true;
}

// A record whose trash has no restore, kept in the trash by a pull against a live copy of
// a later version (its time then differs from its trash's): the trash is sent again as
// it was written, so that it lands after that version on every device.
template <typename Table>
bool holdTrashWithoutRestore(AppDb& db, const QString& table, const QString& id) {
  if (pendingInOutbox(db, table, id)) return false;
  std::optional<qint64> trashed;
  std::optional<QString> by;
  withRows(
      db, QStringLiteral("SELECT deleted_at, deleted_by FROM \"%1\" WHERE id = ? AND deleted_at IS NOT NULL AND deleted_at != updated_at").arg(table),
      [&](sqlite::Statement& s) {
        if (!s.step()) return;
        trashed = s.i64(0);
        by = s.optText(1);
      },
      id);
  if (!trashed) return false;
  typename Table::Companion c;
  c.id = id;
  c.deletedAt = std::optional<QDateTime>(fromUnixSeconds(*trashed));
  c.deletedBy = by;
  c.updatedAt = fromUnixSeconds(*trashed);
  OutboxTx(db).update<Table>(c);
  return true;
}

// ---- rows under a parent in the trash ----

template <typename Table>
void trashWithParent(OutboxTx& tx, const QString& id, const std::optional<QString>& by, qint64 at) {
  typename Table::Companion c;
  c.id = id;
  c.deletedAt = std::optional<QDateTime>(fromUnixSeconds(at));
  c.deletedBy = by;
  c.updatedAt = fromUnixSeconds(at);
  tx.update<Table>(c);
}

// Puts the live rows of kind among ids (the rows themselves, or those under the parents
// given) whose parent is in the trash there with it. Answers the rows so trashed.
QStringList followTrashedParents(AppDb& db, const ParentTrashKind& kind, const QStringList& ids, bool underParents) {
  QStringList out;
  if (ids.isEmpty()) return out;
  struct Row {
    QString id;
    std::optional<QString> by;
    qint64 at;
  };
  QList<Row> rows;
  for (qsizetype from = 0; from < ids.size(); from += 400) {
    const QStringList some = ids.mid(from, 400);
    auto st = db.connection().prepare(QStringLiteral("SELECT c.id, p.deleted_by, p.deleted_at FROM \"%1\" c JOIN \"%2\" p ON p.id = c.\"%3\" "
                                                     "WHERE c.deleted_at IS NULL AND p.deleted_at IS NOT NULL AND %4 IN (%5) ORDER BY c.id")
                                          .arg(kind.table, kind.parentTable, kind.parentColumn,
                                               underParents ? QStringLiteral("p.id") : QStringLiteral("c.id"), query::placeholders(some.size())));
    // One value per placeholder (a list binds as one text).
    for (int i = 0; i < some.size(); ++i) st->bind(i + 1, some[i]);
    while (st->step()) rows.append({st->text(0), st->optText(1), st->i64(2)});
    st->reset();
  }
  OutboxTx tx(db);
  for (const Row& r : rows) {
    if (kind.table == QLatin1String("employee_txns")) {
      trashWithParent<db::EmployeeTxnsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("employee_attendance")) {
      trashWithParent<db::EmployeeAttendancesTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("khatas")) {
      trashWithParent<db::KhatasTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("supplier_purchases")) {
      trashWithParent<db::SupplierPurchasesTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("supplier_payments")) {
      trashWithParent<db::SupplierPaymentsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("supplier_corrections")) {
      trashWithParent<db::SupplierCorrectionsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("supplier_accounts")) {
      trashWithParent<db::SupplierAccountsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("loan_txns")) {
      trashWithParent<db::LoanTxnsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("investor_txns")) {
      trashWithParent<db::InvestorTxnsTable>(tx, r.id, r.by, r.at);
    } else if (kind.table == QLatin1String("installments")) {
      trashWithParent<db::InstallmentsTable>(tx, r.id, r.by, r.at);
    } else {
      continue;
    }
    out << r.id;
  }
  return out;
}

// The live expenses of the pay lines given, into the trash with their lines (as a pay
// line's own trash takes its expense). Answers them.
QStringList followPayLines(AppDb& db, const QStringList& lines) {
  QStringList out;
  OutboxTx tx(db);
  for (const QString& id : lines) {
    withRows(
        db,
        QStringLiteral("SELECT x.id, t.deleted_by, t.deleted_at FROM employee_txns t JOIN expenses x ON x.id = t.expense_id "
                       "WHERE t.id = ? AND t.deleted_at IS NOT NULL AND x.deleted_at IS NULL"),
        [&](sqlite::Statement& s) {
          if (!s.step()) return;
          trashWithParent<db::ExpensesTable>(tx, s.text(0), s.optText(1), s.i64(2));
          out << s.text(0);
        },
        id);
  }
  return out;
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

// ---- a record's set of rows ----

struct SetRow {
  QString id, key;
  qint64 updated = 0, stamp = 0;
};

struct SetChoice {
  QList<int> rows;  // places among the live rows
  qint64 updated = 0, stamp = 0;
  QString ids;
  QString landed;  // the latest backend stamp to the microsecond among its rows pulled in this meeting
};

// The groups of the record's live rows that one write made whole: their ids are those
// derived from the record and the group's keys.
QList<SetChoice> setChoicesOf(const DerivedSetKind& kind, const QString& parentId, const QList<SetRow>& live) {
  QList<SetChoice> out;
  auto tryGroup = [&](QList<int> places) {
    // In the order of their ids: the order of the set as written.
    std::sort(places.begin(), places.end(), [&](int a, int b) { return live[a].id < live[b].id; });
    QStringList keys, ids;
    for (const int i : places) {
      keys << live[i].key;
      ids << live[i].id;
    }
    QStringList want = derivedSetIds(kind.idKind, parentId, keys);
    std::sort(want.begin(), want.end());
    std::sort(ids.begin(), ids.end());
    if (want != ids) return false;
    SetChoice c{places, 0, 0, ids.join(QLatin1Char(',')), {}};
    for (const int i : places) {
      c.updated = std::max(c.updated, live[i].updated);
      c.stamp = std::max(c.stamp, live[i].stamp);
    }
    out.append(c);
    return true;
  };
  // Most often each write's rows share its time: try those groups first.
  QMap<qint64, QList<int>> byTime;
  for (int i = 0; i < live.size(); ++i) byTime[live[i].updated].append(i);
  for (const QList<int>& group : std::as_const(byTime)) tryGroup(group);
  if (!out.isEmpty() || live.size() > 12) return out;
  for (int mask = 1; mask < (1 << live.size()); ++mask) {
    QList<int> places;
    for (int i = 0; i < live.size(); ++i)
      if (mask & (1 << i)) places.append(i);
    tryGroup(places);
  }
  return out;
}

// One row to the trash under the given stamp.
template <typename Table>
void trashRow(OutboxTx& tx, const QString& id, const QString& actor, const QDateTime& when) {
  typename Table::Companion c;
  c.id = id;
  c.deletedAt = std::optional<QDateTime>(when);
  c.deletedBy = std::optional<QString>(actor);
  c.updatedAt = when;
  tx.update<Table>(c);
}

void trashRows(AppDb& db, const QString& table, const QStringList& ids, const QString& actor, qint64 at) {
  OutboxTx tx(db);
  const QDateTime when = fromUnixSeconds(at);
  for (const QString& id : ids) {
    if (table == QLatin1String("party_phones")) trashRow<db::PartyPhonesTable>(tx, id, actor, when);
    else if (table == QLatin1String("sale_items")) trashRow<db::SaleItemsTable>(tx, id, actor, when);
    else if (table == QLatin1String("purchase_items")) trashRow<db::PurchaseItemsTable>(tx, id, actor, when);
    else if (table == kMoves) trashRow<db::StockMovementsTable>(tx, id, actor, when);
  }
}

// Keeps the record's rows to the one set of the version that won (the set written with
// the record as it stands, else the one the backend took last, else by ids), and the
// stock movements to one live movement per kept row while the record is live, none
// while it is in the trash. Answers the tables written; the products moved go to moved.
QSet<QString> reconcileSet(AppDb& db, const DerivedSetKind& kind, const QString& parentId, const QString& actor,
                           const QHash<QString, QString>& landed, QSet<QString>& productsMoved) {
  if (kind.booked) return meet::reconcileRateFixes(db, parentId, actor);
  QSet<QString> wrote;
  if (pendingInOutbox(db, kind.parentTable, parentId)) return wrote;
  const bool childPending =
      query::scalar<qint64>(db.connection(),
                            QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"%1\" s WHERE s.\"%2\" = ?2 AND EXISTS(SELECT 1 FROM outbox o "
                                           "WHERE o.table_name = ?1 AND o.row_id = s.id))")
                                .arg(kind.table, kind.parentColumn),
                            kind.table, parentId) == 1;
  if (childPending) return wrote;
  std::optional<qint64> parentUpdated, parentTrashed;
  bool parentFound = false;
  withRows(
      db, QStringLiteral("SELECT updated_at, deleted_at FROM \"%1\" WHERE id = ?").arg(kind.parentTable),
      [&](sqlite::Statement& s) {
        if (!s.step()) return;
        parentFound = true;
        parentUpdated = s.optI64(0);
        parentTrashed = s.optI64(1);
      },
      parentId);
  if (!parentFound) return wrote;
  QList<SetRow> live;
  QStringList all;
  const int keyCount = int(kind.keyColumns.split(QLatin1Char(',')).size());
  withRows(
      db,
      QStringLiteral("SELECT id, deleted_at IS NULL, updated_at, coalesce(server_updated_at, 0), %1 FROM \"%2\" WHERE \"%3\" = ? ORDER BY id")
          .arg(kind.keyColumns, kind.table, kind.parentColumn),
      [&](sqlite::Statement& s) {
        while (s.step()) {
          all << s.text(0);
          if (s.i64(1) == 0) continue;
          QStringList columns;
          for (int i = 0; i < keyCount; ++i) columns << (s.isNull(4 + i) ? QString() : s.text(4 + i));
          live.append({s.text(0), derivedSetKeyOf(kind, columns), s.i64(2), s.i64(3)});
        }
      },
      parentId);
  QSet<QString> kept;
  qint64 at = parentUpdated.value_or(0);
  if (parentTrashed && kind.trashedWithParent) {
    // The record's trash takes its rows, under its stamp (its restore brings them back).
    QStringList out;
    for (const SetRow& r : live) out << r.id;
    if (!out.isEmpty()) {
      trashRows(db, kind.table, out, actor, *parentTrashed);
      wrote << kind.table;
    }
  } else {
    QList<SetChoice> choices = setChoicesOf(kind, parentId, live);
    if (choices.isEmpty()) {
      for (const SetRow& r : live) kept.insert(r.id);  // rows of no known set: left as they are
    } else {
      // Two sets written in the second of the record's time (the device keeps the times and
      // the backend's stamps in whole seconds): the one that landed at the backend last, as
      // the record's version that stands did, by the stamps to the microsecond the pulls
      // brought (a set pulled before this meeting landed before any pulled in it).
      auto landedOf = [&](const SetChoice& c) {
        QString last;
        for (const int i : c.rows) last = std::max(last, landed.value(live[i].id));
        return last;
      };
      for (SetChoice& c : choices) c.landed = landedOf(c);
      std::sort(choices.begin(), choices.end(), [&](const SetChoice& a, const SetChoice& b) {
        const bool aWith = a.updated == parentUpdated, bWith = b.updated == parentUpdated;
        if (aWith != bWith) return aWith;
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        if (a.landed != b.landed) return a.landed > b.landed;
        return a.ids < b.ids;
      });
      const SetChoice& chosen = choices.first();
      at = chosen.updated;
      for (const int i : chosen.rows) kept.insert(live[i].id);
      QStringList out;
      for (const SetRow& r : live)
        if (!kept.contains(r.id)) out << r.id;
      if (!out.isEmpty()) {
        trashRows(db, kind.table, out, actor, at);
        wrote << kind.table;
      }
    }
  }
  if (kind.moveLink.isEmpty() || all.isEmpty()) return wrote;
  // The stock the rows move: one live movement per kept row of a live record (the one of
  // its quantity the backend took last), none for any other.
  struct Move {
    QString id, row, product;
    double qty;
    qint64 stamp;
    std::optional<qint64> value;
  };
  QList<Move> moves;
  for (qsizetype from = 0; from < all.size(); from += 400) {
    const QStringList some = all.mid(from, 400);
    auto st = db.connection().prepare(
        QStringLiteral("SELECT m.id, m.\"%1\", m.product_id, m.qty, coalesce(m.server_updated_at, 0), m.cost_value_paisa FROM stock_movements m "
                       "WHERE m.deleted_at IS NULL AND m.\"%1\" IN (%2) ORDER BY m.id")
            .arg(kind.moveLink, query::placeholders(some.size())));
    // One value per placeholder (a list binds as one text).
    for (int i = 0; i < some.size(); ++i) st->bind(i + 1, some[i]);
    while (st->step()) moves.append({st->text(0), st->text(1), st->text(2), st->dbl(3), st->i64(4), st->optI64(5)});
    st->reset();
  }
  // The movement a row's quantity makes: an item line takes it out, a bill item brings it
  // in (in the product's own unit when the bill names none other).
  QHash<QString, double> rowQty;
  QHash<QString, qint64> rowValue;  // a bill item's value, which its movement carries
  const bool out = kind.table == QLatin1String("sale_items");
  const bool bill = kind.table == QLatin1String("purchase_items");
  for (const QString& id : kept) {
    const auto qty = query::scalarOpt<double>(db.connection(), QStringLiteral("SELECT qty FROM \"%1\" WHERE id = ?").arg(kind.table), id);
    if (qty) rowQty.insert(id, out ? -*qty : *qty);
    if (bill)
      if (const auto v = query::scalarOpt<qint64>(db.connection(), QStringLiteral("SELECT amount_paisa FROM purchase_items WHERE id = ?"), id))
        rowValue.insert(id, *v);
  }
  QHash<QString, int> best;  // kept row -> place in moves
  for (int i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    if (parentTrashed || !kept.contains(m.row)) continue;
    // The movement of the item's version: its quantity, and the value a costed one carries.
    auto fits = [&](const Move& x) {
      return (!rowQty.contains(x.row) || qAbs(x.qty - rowQty.value(x.row)) < 0.0005) &&
             (!x.value || !rowValue.contains(x.row) || *x.value == rowValue.value(x.row));
    };
    const auto it = best.constFind(m.row);
    if (it == best.constEnd()) {
      best.insert(m.row, i);
      continue;
    }
    const Move& b = moves[*it];
    if (fits(m) != fits(b) ? fits(m) : m.stamp > b.stamp) best[m.row] = i;
  }
  QStringList extra;
  for (int i = 0; i < moves.size(); ++i) {
    const auto it = best.constFind(moves[i].row);
    if (it != best.constEnd() && *it == i) continue;
    extra << moves[i].id;
    productsMoved.insert(moves[i].product);
  }
  if (!extra.isEmpty()) {
    trashRows(db, kMoves, extra, actor, parentTrashed.value_or(at));
    wrote << kMoves;
  }
  return wrote;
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

const QList<DerivedSetKind>& derivedSetKinds() {
  static const QList<DerivedSetKind> kinds = {
      // A party's phones: one set per edit of the party, by number.
      {QStringLiteral("party_phones"), QStringLiteral("party_id"), QStringLiteral("parties"), kPhoneSetKind, QStringLiteral("phone"), {}},
      // A khata entry's item lines and the stock they take out; a trashed entry keeps its
      // lines, its stock goes back.
      {QStringLiteral("sale_items"), QStringLiteral("entry_id"), QStringLiteral("entries"), kSaleLineSetKind,
       QStringLiteral("name, product_id, variant_id"), QStringLiteral("sale_item_id")},
      // A bill's items and the stock they bring in; a trashed bill takes its items along.
      {QStringLiteral("purchase_items"), QStringLiteral("purchase_id"), QStringLiteral("supplier_purchases"), kBillItemSetKind,
       QStringLiteral("item_key"), QStringLiteral("purchase_item_id"), true},
      // A bill's rate corrections, booked per cost pool for the version of the bill each
      // edit wrote, under the bill's items; after the bill's items and their stock.
      {QStringLiteral("cost_corrections"), QStringLiteral("source_row_id"), QStringLiteral("purchase_items"), QStringLiteral("bill-rate-fix"),
       QStringLiteral("product_id"), {}, false, true},
  };
  return kinds;
}

QString derivedSetKeyOf(const DerivedSetKind& kind, const QStringList& columns) {
  if (kind.idKind == kSaleLineSetKind && columns.size() == 3) return saleLineSetKey(columns[0], columns[1], columns[2]);
  if (kind.idKind == kPhoneSetKind && !columns.isEmpty()) return phoneSetKey(columns[0]);
  return columns.value(0);
}

const QList<ParentTrashKind>& parentTrashKinds() {
  // In the order the trash runs down: a party's khatas, bills, payments, corrections and
  // supplier account; an employee's pay lines and days; a loan person's lines; an
  // investor's lines; a cancelled installment plan's installments.
  static const QList<ParentTrashKind> kinds = {
      {QStringLiteral("khatas"), QStringLiteral("party_id"), QStringLiteral("parties")},
      {QStringLiteral("supplier_purchases"), QStringLiteral("supplier_party_id"), QStringLiteral("parties")},
      {QStringLiteral("supplier_payments"), QStringLiteral("supplier_party_id"), QStringLiteral("parties")},
      {QStringLiteral("supplier_corrections"), QStringLiteral("supplier_party_id"), QStringLiteral("parties")},
      {QStringLiteral("supplier_accounts"), QStringLiteral("party_id"), QStringLiteral("parties")},
      {QStringLiteral("employee_txns"), QStringLiteral("employee_id"), QStringLiteral("employees")},
      {QStringLiteral("employee_attendance"), QStringLiteral("employee_id"), QStringLiteral("employees")},
      {QStringLiteral("loan_txns"), QStringLiteral("loan_person_id"), QStringLiteral("loan_people")},
      {QStringLiteral("investor_txns"), QStringLiteral("investor_id"), QStringLiteral("investors")},
      {QStringLiteral("installments"), QStringLiteral("plan_id"), QStringLiteral("installment_plans")},
  };
  return kinds;
}

const QStringList& trashHoldingTables() {
  static const QStringList tables = {QStringLiteral("parties"), QStringLiteral("entries"), QStringLiteral("khatas"), QStringLiteral("loan_txns"),
                                     QStringLiteral("employee_txns"), QStringLiteral("supplier_purchases"), QStringLiteral("loan_people"),
                                     QStringLiteral("products"), QStringLiteral("product_variants"), QStringLiteral("investors"),
                                     QStringLiteral("recurring_expenses")};
  return tables;
}

const QStringList& trashWithoutRestoreTables() {
  static const QStringList tables = {QStringLiteral("investors")};
  return tables;
}

void setDerivedReconcileEnabled(bool enabled) { enabledFlag = enabled; }

void notePulledRows(const AppDb& db, const QString& table, const QList<Payload>& rows, qint64 unmetGen) {
  if (!watchedTables().contains(table) || rows.isEmpty()) return;
  QMutexLocker lock(&pulledLock);
  Pulled& p = pulledByDb()[&db];
  ++p.pages;
  if (unmetGen > 0) p.unmet[table] = std::max(p.unmet.value(table), unmetGen);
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
      // A plan's cancel line: the khata's plans meet again.
      else if (action == QLatin1String("delete") && of == QLatin1String("installment_plans") && rowId)
        p.ids[of].insert(*rowId);
    } else if (table == kMoves) {
      for (int k = 0; k < derivedSetKinds().size(); ++k) {
        const auto link = row.optStr(derivedSetKinds()[k].moveLink);
        if (!derivedSetKinds()[k].moveLink.isEmpty() && link && !link->isEmpty()) p.moved[k].insert(*link);
        // The rows booked under a row the movement names meet again.
        for (int b = 0; b < derivedSetKinds().size(); ++b)
          if (derivedSetKinds()[b].booked && derivedSetKinds()[b].parentTable == derivedSetKinds()[k].table && link && !link->isEmpty())
            p.sets[b].insert(*link);
      }
    } else if (!id.isEmpty()) {
      p.ids[table].insert(id);
    }
    for (int k = 0; k < derivedSetKinds().size(); ++k) {
      const DerivedSetKind& kind = derivedSetKinds()[k];
      // A record pulled in the trash: its rows' stock goes (a live one's rows come with
      // their own pull).
      if (table == kind.parentTable && !id.isEmpty() && row.optStr(QStringLiteral("deleted_at")).value_or(QString()) != QString())
        p.sets[k].insert(id);
      else if (table == kind.parentTable && !id.isEmpty() && kind.booked)
        p.sets[k].insert(id);
      if (table == kind.table) {
        const auto parent = row.optStr(kind.parentColumn);
        if (parent && !parent->isEmpty()) {
          p.sets[k].insert(*parent);
          const QString stamp = landedStampOf(row.optStr(QStringLiteral("server_updated_at")).value_or(QString()));
          QString& kept = p.landed[k][{*parent, id}];
          if (!id.isEmpty() && stamp > kept) kept = stamp;
        }
      }
    }
  }
}

void forgetPulledRows(const AppDb& db) {
  QMutexLocker lock(&pulledLock);
  pulledByDb().remove(&db);
  meet::forgetStagedNotes(db);
}

quint64 pulledPagesNoted(const AppDb& db) {
  QMutexLocker lock(&pulledLock);
  return pulledByDb().value(&db).pages;
}

namespace meet {

Pulled takePulled(const AppDb& db) {
  QMutexLocker lock(&pulledLock);
  return pulledByDb().take(&db);
}

bool anyPulled(const AppDb& db) {
  QMutexLocker lock(&pulledLock);
  const auto it = pulledByDb().constFind(&db);
  return it != pulledByDb().constEnd() && !it->empty();
}

bool reconcileEnabled() { return enabledFlag; }

bool noteWorthy(const QString& table) { return watchedTables().contains(table); }

bool holdTrash(AppDb& db, const QString& table, const QString& id, const QString& actor) {
  if (table == QLatin1String("parties")) return sync::holdTrash<db::PartiesTable>(db, table, id, actor);
  if (table == QLatin1String("khatas")) return sync::holdTrash<db::KhatasTable>(db, table, id, actor);
  if (table == QLatin1String("entries")) return sync::holdTrash<db::EntriesTable>(db, table, id, actor);
  if (table == QLatin1String("loan_txns")) return sync::holdTrash<db::LoanTxnsTable>(db, table, id, actor);
  if (table == QLatin1String("employee_txns")) return sync::holdTrash<db::EmployeeTxnsTable>(db, table, id, actor);
  if (table == QLatin1String("supplier_purchases")) return sync::holdTrash<db::SupplierPurchasesTable>(db, table, id, actor);
  if (table == QLatin1String("loan_people")) return sync::holdTrash<db::LoanPeopleTable>(db, table, id, actor);
  if (table == QLatin1String("products")) return sync::holdTrash<db::ProductsTable>(db, table, id, actor);
  if (table == QLatin1String("product_variants")) return sync::holdTrash<db::ProductVariantsTable>(db, table, id, actor);
  if (table == QLatin1String("investors")) return sync::holdTrashWithoutRestore<db::InvestorsTable>(db, table, id);
  if (table == QLatin1String("recurring_expenses")) return sync::holdTrash<db::RecurringExpensesTable>(db, table, id, actor);
  return false;
}

QStringList followTrashedParents(AppDb& db, const ParentTrashKind& kind, const QStringList& ids, bool underParents) {
  return sync::followTrashedParents(db, kind, ids, underParents);
}

QStringList followPayLines(AppDb& db, const QStringList& lines) { return sync::followPayLines(db, lines); }

bool reconcileLegs(AppDb& db, const LegSourceKind& kind, const QString& id, const QString& actor) {
  return sync::reconcileLegs(db, kind, id, actor);
}

QSet<QString> reconcileSet(AppDb& db, const DerivedSetKind& kind, const QString& parentId, const QString& actor,
                           const QHash<QString, QString>& landed, QSet<QString>& productsMoved) {
  return sync::reconcileSet(db, kind, parentId, actor, landed, productsMoved);
}

}  // namespace meet

}  // namespace qirvane::sync
