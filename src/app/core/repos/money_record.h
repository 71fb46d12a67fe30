#pragma once
// The steps a money record with wallet legs shares (a staff pay record, a loan line):
// the record, its legs and the expense it booked go to the trash and come back
// together. Both run inside the caller's action (a savepoint of it).
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "core/repos/expense_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"

namespace qirvane::money {

// What the steps read of the record.
struct RecordWithLegs {
  QString table;  // the record's table, the legs' source id space
  QString id;
  QString businessId;
  std::optional<QString> expenseId;
  std::optional<QDateTime> deletedAt;
};

template <typename Row>
RecordWithLegs recordWithLegs(const QString& table, const Row& row) {
  return {table, row.id(), row.businessId(), row.expenseId(), row.deletedAt()};
}

// Trashes the record's expense, reverses its legs and stamps the row deleted at
// stamp. The caller writes the edit log (some actions put other rows before it).
template <typename Table>
void trashRecordWithLegs(AppDb& db, WalletOps& ops, ExpenseRepo& expenses, const RecordWithLegs& r,
                         const QString& actorUserId, const QDateTime& stamp) {
  db.transaction([&] {
    if (r.expenseId) expenses.trash(*r.expenseId, actorUserId, false);
    ops.reverseSourceTransactions(r.id, actorUserId, false);
    typename Table::Companion c;
    c.id = r.id;
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    OutboxTx(db).template update<Table>(c);
  });
}

// Brings a trashed record back with its legs, writes the "restore" edit log with
// logAfter, runs afterRows (a balance to rebuild) and then brings back the expense it
// booked. True for a record that is live already or missing; false when the server
// deleted it for good (nothing written) or its expense stays in the trash.
template <typename Table>
bool restoreRecordWithLegs(AppDb& db, WalletOps& ops, ExpenseRepo& expenses, const RecordWithLegs& r,
                           const QString& actorUserId, const Payload& logAfter,
                           const std::function<void()>& afterRows = {}) {
  if (!r.deletedAt) return true;
  if (isTombstoned(db, r.businessId, r.table, r.id)) return false;
  return db.transaction([&] {
    typename Table::Companion c;
    c.id = r.id;
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    c.updatedAt = nowSeconds();
    OutboxTx out(db);
    out.template update<Table>(c);
    ops.reverseSourceTransactions(r.id, actorUserId, true);
    out.writeEditLog({QStringLiteral("restore"), actorUserId, r.businessId, r.id, r.table, std::nullopt, logAfter});
    if (afterRows) afterRows();
    if (!r.expenseId) return true;
    const auto e = expenses.get(*r.expenseId);
    if (!e || !e->deletedAt()) return true;
    if (!e->walletId() && expenses.restoreLeglessKharcha(e->id(), actorUserId)) return true;
    return expenses.restore(e->id(), actorUserId);
  });
}

}  // namespace qirvane::money
