// The read side of wallet transactions: the shared matching condition (filter, search,
// entry scope and personal masking as sub-queries of the one statement), lists, totals,
// sources, statements and running balances.
#include <QVariant>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/wallet_repo.h"
#include "core/util/time_util.h"

namespace qirvane {

using db::WalletTransaction;
using db::WalletTransactionsTable;

namespace {

// A WHERE fragment with its values, in the order of the ? marks in the text. Whoever appends a
// mark to sql has to append its value to args at the same point, as bindAll matches the two by
// position alone.
struct TxCondition {
  QString sql;
  QVariantList args;
};

// The matching condition over wallet_transactions (alias t) for a wallet or a business.
TxCondition txCondition(const QString& keyColumn, const QString& key, const std::optional<QString>& scopeUser,
                        const WalletTxFilter& f, bool mask) {
  TxCondition c;
  // keyColumn becomes part of the SQL text, so it has to be a fixed column name; the callers here
  // pass wallet_id or business_id. What a user can type goes through args instead.
  c.sql = QStringLiteral("t.deleted_at IS NULL AND t.") + keyColumn + QStringLiteral(" = ?");
  c.args << key;
  if (f.source) {
    c.sql += QStringLiteral(" AND t.source = ?");
    c.args << *f.source;
  }
  if (f.direction) {
    c.sql += QStringLiteral(" AND t.direction = ?");
    c.args << *f.direction;
  }
  // Both date bounds are inclusive and are cut to local midnight first, so the time of day in the
  // filter has no effect.
  if (f.from) {
    c.sql += QStringLiteral(" AND t.tx_date >= ?");
    c.args << toUnixSeconds(localMidnight(*f.from));
  }
  if (f.to) {
    c.sql += QStringLiteral(" AND t.tx_date <= ?");
    c.args << toUnixSeconds(localMidnight(*f.to));
  }
  if (f.minPaisa) {
    c.sql += QStringLiteral(" AND t.amount_paisa >= ?");
    c.args << *f.minPaisa;
  }
  if (f.maxPaisa) {
    c.sql += QStringLiteral(" AND t.amount_paisa <= ?");
    c.args << *f.maxPaisa;
  }
  if (f.createdBy) {
    c.sql += QStringLiteral(" AND t.created_by = ?");
    c.args << *f.createdBy;
  }
  // scopeUser and mask matter only inside this block: they limit which notes a search may match
  // and hide no rows by themselves. A blank search adds no condition.
  const QString q = f.query.trimmed();
  if (!q.isEmpty()) {
    const QString pattern = QLatin1Char('%') + q.toLower() + QLatin1Char('%');
    QString note = QStringLiteral("lower(t.note) LIKE ?");
    QVariantList noteArgs{pattern};
    // Without this, a search could reveal a hidden note by finding its row. A category counts as
    // personal by its own mark or its direct parent's. The row can still be found by source or
    // amount. The IS NOT NULL test keeps an expense without source_id searchable: NULL IN (...)
    // under NOT would give NULL and drop the match.
    if (mask) {
      note += QStringLiteral(
          " AND NOT (t.source = 'expense' AND t.source_id IS NOT NULL AND t.source_id IN (SELECT x.id FROM expenses x "
          "WHERE x.category_id IN (SELECT pc.id FROM expense_categories pc WHERE pc.is_personal = 1 OR pc.parent_id IN "
          "(SELECT pp.id FROM expense_categories pp WHERE pp.is_personal = 1))))");
    }
    // A note on an entry matches only if the entry's party is assigned to the user, directly or
    // through a tag. Other sources, and entries without a source_id, pass. The user id stands
    // twice in the text, hence two more values after the pattern.
    if (scopeUser) {
      note += QStringLiteral(
          " AND (t.source != 'entry' OR t.source_id IS NULL OR t.source_id = '' OR t.source_id IN (SELECT e.id FROM "
          "entries e WHERE e.khata_id IN (SELECT k.id FROM khatas k WHERE k.party_id IN (SELECT pa.party_id FROM "
          "party_assignments pa WHERE pa.assigned_user_id = ? AND pa.deleted_at IS NULL UNION SELECT pt.party_id FROM "
          "party_tags pt WHERE pt.deleted_at IS NULL AND pt.tag_id IN (SELECT ma.tag_id FROM member_tag_assignments ma "
          "WHERE ma.assigned_user_id = ? AND ma.deleted_at IS NULL)))))");
      noteArgs << *scopeUser << *scopeUser;
    }
    // The digits of the search are also tried as the start of the amount in paisa. "Tk 500" gives
    // "500%", which matches 50000 (500.00) and 5000 (50.00) but not 150000. A search without
    // digits skips this test, since a bare "%" would match every amount.
    QString digits;
    for (const QChar ch : q)
      if (ch.isDigit()) digits += ch;
    // The outer parentheses keep the ORs together; without them a source or amount match would
    // escape the key, deletion and filter conditions joined by AND before it.
    c.sql += QStringLiteral(" AND ((") + note + QStringLiteral(") OR t.source LIKE ?");
    c.args << noteArgs << pattern;
    if (!digits.isEmpty()) {
      c.sql += QStringLiteral(" OR CAST(t.amount_paisa AS TEXT) LIKE ?");
      c.args << digits + QLatin1Char('%');
    }
    c.sql += QLatin1Char(')');
  }
  return c;
}

// An unknown sort falls back to newest first. Each order ends in the id, so rows with equal dates
// or amounts keep a fixed order and a LIMIT cuts at the same place each time.
QString orderFor(const QString& sort) {
  if (sort == QLatin1String("oldest")) return QStringLiteral(" ORDER BY t.tx_date ASC, t.created_at ASC, t.id ASC");
  if (sort == QLatin1String("biggest")) return QStringLiteral(" ORDER BY t.amount_paisa DESC, t.tx_date DESC, t.id DESC");
  return QStringLiteral(" ORDER BY t.tx_date DESC, t.created_at DESC, t.id DESC");
}

void bindAll(sqlite::Statement& s, const QVariantList& args) {
  // SQLite counts parameters from 1, hence the increment before use.
  int i = 0;
  for (const auto& a : args) s.bind(++i, a);
}

// The tail (order and limit) is appended as plain SQL and gets no values of its own. No match
// gives an empty list.
QList<WalletTransaction> rowsWhere(AppDb& db, const TxCondition& c, const QString& tail) {
  auto s = db.connection().prepare(QStringLiteral("SELECT t.* FROM wallet_transactions t WHERE ") + c.sql + tail);
  bindAll(*s, c.args);
  QList<WalletTransaction> out;
  if (!s->step()) return out;
  WalletTransactionsTable::Reader reader(*s);
  do out.append(reader.read());
  while (s->step());
  return out;
}

// Returns money in first, then everything that is not 'in'. Rows of 500 in, 200 out and 100 out
// give {500, 300}. SUM over no rows is NULL, which COALESCE turns into 0.
std::pair<qint64, qint64> totalsWhere(AppDb& db, const TxCondition& c) {
  auto s = db.connection().prepare(
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN t.direction = 'in' THEN t.amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN t.direction <> 'in' THEN t.amount_paisa END), 0) FROM wallet_transactions "
                     "t WHERE ") +
      c.sql);
  bindAll(*s, c.args);
  std::pair<qint64, qint64> out{0, 0};
  if (s->step()) out = {s->i64(0), s->i64(1)};
  // Only one step was taken, so the statement has not run to its end; the reset ends its read.
  s->reset();
  return out;
}
}  // namespace

std::shared_ptr<Watch<QList<WalletTransaction>>> WalletRepo::watchTransactions(
    const QString& walletId, const std::optional<QString>& scope, const WalletTxFilter& filter, int limit, bool mask) {
  // The closure takes the database by pointer and the rest by value, so it depends on neither this
  // repo object nor the caller's arguments, but the AppDb must outlive it. The other watches here
  // do the same.
  AppDb* db = &db_;
  return db_.watch<QList<WalletTransaction>>([db, walletId, scope, filter, limit, mask] {
    return rowsWhere(*db, txCondition(QStringLiteral("wallet_id"), walletId, scope, filter, mask),
                     orderFor(filter.sort) + QStringLiteral(" LIMIT ") + QString::number(limit));
  });
}

// Spans the wallets of a business and stops at 40 rows, so its rows need not add up to
// watchBusinessPeriodTotals, which has no limit.
std::shared_ptr<Watch<QList<WalletTransaction>>> WalletRepo::watchBusinessTransactions(
    const QString& businessId, const std::optional<QString>& scope, const WalletTxFilter& filter, bool mask) {
  AppDb* db = &db_;
  return db_.watch<QList<WalletTransaction>>([db, businessId, scope, filter, mask] {
    return rowsWhere(*db, txCondition(QStringLiteral("business_id"), businessId, scope, filter, mask),
                     orderFor(filter.sort) + QStringLiteral(" LIMIT 40"));
  });
}

// Sums all matching rows, also those past the limit of watchTransactions. Note that mask comes
// before scope here, the reverse of the list's parameters.
std::shared_ptr<Watch<std::pair<qint64, qint64>>> WalletRepo::watchPeriodTotals(const QString& walletId,
                                                                                const WalletTxFilter& filter,
                                                                                bool mask,
                                                                                const std::optional<QString>& scope) {
  AppDb* db = &db_;
  return db_.watch<std::pair<qint64, qint64>>([db, walletId, scope, filter, mask] {
    return totalsWhere(*db, txCondition(QStringLiteral("wallet_id"), walletId, scope, filter, mask));
  });
}

std::shared_ptr<Watch<std::pair<qint64, qint64>>> WalletRepo::watchBusinessPeriodTotals(const QString& businessId,
                                                                                        const WalletTxFilter& filter,
                                                                                        bool mask) {
  AppDb* db = &db_;
  return db_.watch<std::pair<qint64, qint64>>([db, businessId, filter, mask] {
    return totalsWhere(*db, txCondition(QStringLiteral("business_id"), businessId, std::nullopt, filter, mask));
  });
}

// Takes no filter, so the choices stay complete whatever the list is narrowed to.
std::shared_ptr<Watch<QStringList>> WalletRepo::watchBusinessSources(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QStringList>([db, businessId] {
    return query::queryMapped<QString>(
        db->connection(),
        QStringLiteral("SELECT DISTINCT source FROM wallet_transactions WHERE business_id = ? AND deleted_at IS NULL "
                       "ORDER BY source"),
        [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  });
}

// Ignores filter.sort and has no limit: a running balance needs the rows oldest first and without
// gaps. With only a from date set, these rows start exactly where balanceBefore of that day stops,
// one using >= and the other < on the same midnight.
QList<WalletTransaction> WalletRepo::statementRows(const QString& walletId, const std::optional<QString>& scope,
                                                   const WalletTxFilter& filter, bool mask) {
  return rowsWhere(db_, txCondition(QStringLiteral("wallet_id"), walletId, scope, filter, mask),
                   QStringLiteral(" ORDER BY t.tx_date, t.created_at, t.id"));
}

// The opening amount plus the signed sum of earlier rows: 100000 opening, 50000 in and 20000 out
// before the day give 130000. An unknown wallet gives 0, and no day gives the opening amount
// alone.
qint64 WalletRepo::balanceBefore(const QString& walletId, const std::optional<QDateTime>& day) {
  const auto w = getWallet(walletId);
  if (!w) return 0;
  if (!day) return w->openingPaisa();
  return w->openingPaisa() +
         query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT COALESCE(SUM(CASE WHEN direction = 'in' THEN amount_paisa ELSE "
                                              "-amount_paisa END), 0) FROM wallet_transactions "
                                              "WHERE wallet_id = ? AND deleted_at IS NULL AND tx_date < ?"),
                               walletId, toUnixSeconds(localMidnight(*day)));
}

// Sums up to and including the given transaction, in the date, creation and id order of
// statementRows; of two rows equal in both times, the lower id counts first. An unknown txId
// leaves p empty and yields the opening amount. A deleted transaction still marks its position,
// but its own amount is left out.
std::shared_ptr<Watch<qint64>> WalletRepo::watchBalanceAfter(const QString& walletId, const QString& txId) {
  AppDb* db = &db_;
  return db_.watch<qint64>([db, walletId, txId] {
    return query::scalar<qint64>(
        db->connection(),
        QStringLiteral(
            "SELECT COALESCE((SELECT opening_paisa FROM wallets WHERE id = ?1), 0) + COALESCE((SELECT SUM(CASE WHEN "
            "t.direction = 'in' THEN t.amount_paisa ELSE -t.amount_paisa END) FROM wallet_transactions t, (SELECT "
            "tx_date, created_at, id FROM wallet_transactions WHERE id = ?2) p WHERE t.wallet_id = ?1 AND "
            "t.deleted_at IS NULL AND (t.tx_date < p.tx_date OR (t.tx_date = p.tx_date AND (t.created_at < "
            "p.created_at OR (t.created_at = p.created_at AND t.id <= p.id))))), 0) AS bal"),
        walletId, txId);
  });
}

std::shared_ptr<Watch<std::optional<WalletTransaction>>> WalletRepo::watchTransaction(const QString& txId) {
  AppDb* db = &db_;
  return db_.watch<std::optional<WalletTransaction>>(
      [db, txId] { return money::rowById<WalletTransactionsTable>(*db, txId); });
}

// Both sides of a transfer share the pair id, so excluding the known row leaves the other.
// deleted_at is not tested, so a deleted twin is returned too.
std::shared_ptr<Watch<std::optional<WalletTransaction>>> WalletRepo::watchTransferTwin(const QString& pairId,
                                                                                       const QString& notTxId) {
  AppDb* db = &db_;
  return db_.watch<std::optional<WalletTransaction>>([db, pairId, notTxId] {
    return query::queryOne<WalletTransactionsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM wallet_transactions WHERE transfer_pair_id = ? AND id != ? LIMIT 1"), pairId,
        notTxId);
  });
}

}  // namespace qirvane
