#include "core/repos/roznamcha_repo.h"

#include <QHash>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/time_util.h"

namespace qirvane {

using db::WalletTransaction;
using db::WalletTransactionsTable;

namespace {
// The visible-wallet condition on a wallet id column, with its bound list.
struct VisibleCondition {
  QString sql;
  QStringList ids;
};
VisibleCondition visibleOn(const QString& column, const VisibleWallets& visible) {
  if (!visible) return {QString(), {}};
  const QStringList ids(visible->begin(), visible->end());
  return {QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + query::placeholders(ids.size()) + QLatin1Char(')'),
          ids};
}

qint64 dayKey(const QDateTime& day) { return toUnixSeconds(localMidnight(day)); }
}  // namespace

bool roznamchaCrossesBoundary(const QString& source) { return source != QLatin1String("transfer"); }

RoznamchaDay RoznamchaDay::make(QList<RoznamchaAccountDay> accounts, QList<RoznamchaSourceTotal> sources) {
  RoznamchaDay d;
  d.accounts = std::move(accounts);
  d.sources = std::move(sources);
  for (const auto& s : d.sources) {
    if (s.direction == QLatin1String("in")) d.legsInPaisa += s.amountPaisa;
    else d.legsOutPaisa += s.amountPaisa;
  }
  return d;
}

qint64 RoznamchaDay::openingPaisa() const {
  qint64 s = 0;
  for (const auto& a : accounts) s += a.openingPaisa;
  return s;
}
qint64 RoznamchaDay::closingPaisa() const {
  qint64 s = 0;
  for (const auto& a : accounts) s += a.closingPaisa();
  return s;
}
qint64 RoznamchaDay::cashInHandPaisa() const {
  qint64 s = 0;
  for (const auto& a : accounts)
    if (a.wallet && a.wallet->kind() == QLatin1String("cash")) s += a.closingPaisa();
  return s;
}
bool RoznamchaDay::hasCashAccount() const {
  for (const auto& a : accounts)
    if (a.wallet && a.wallet->kind() == QLatin1String("cash")) return true;
  return false;
}
qint64 RoznamchaDay::inPaisa() const {
  qint64 s = 0;
  for (const auto& t : sources)
    if (t.direction == QLatin1String("in") && roznamchaCrossesBoundary(t.source)) s += t.amountPaisa;
  return s;
}
qint64 RoznamchaDay::outPaisa() const {
  qint64 s = 0;
  for (const auto& t : sources)
    if (t.direction != QLatin1String("in") && roznamchaCrossesBoundary(t.source)) s += t.amountPaisa;
  return s;
}
qint64 RoznamchaDay::movePaisa() const {
  for (const auto& t : sources)
    if (t.source == QLatin1String("transfer") && t.direction == QLatin1String("out")) return t.amountPaisa;
  return 0;
}
qint64 RoznamchaDay::moveCount() const {
  for (const auto& t : sources)
    if (t.source == QLatin1String("transfer") && t.direction == QLatin1String("out")) return t.count;
  return 0;
}
qint64 RoznamchaDay::lineCount() const {
  qint64 s = 0;
  for (const auto& t : sources) s += t.count;
  return s;
}
bool RoznamchaDay::stripComplete() const {
  qint64 in = 0, out = 0;
  for (const auto& a : accounts) {
    in += a.inPaisa;
    out += a.outPaisa;
  }
  return in == legsInPaisa && out == legsOutPaisa;
}

RoznamchaFilter RoznamchaFilter::copyWith(std::optional<QString> d, std::optional<QString> s, bool clearDirection,
                                          bool clearSource) const {
  RoznamchaFilter f = *this;
  if (clearDirection) f.direction.reset();
  else if (d) f.direction = d;
  if (clearSource) f.source.reset();
  else if (s) f.source = s;
  return f;
}

size_t RoznamchaFilter::hash(size_t seed) const {
  const RoznamchaFilter& f = *this;
  return qHashMulti(seed, f.direction.value_or(QString()), f.direction.has_value(), f.source.value_or(QString()),
                    f.source.has_value());
}

RoznamchaDay RoznamchaRepo::buildDay(sqlite::Connection& c, const QString& businessId, qint64 day,
                                     const VisibleWallets& visible) {
  const auto vw = visibleOn(QStringLiteral("w.id"), visible);
  struct Row {
    QString walletId;
    qint64 opening, inBefore, outBefore, inDay, outDay;
  };
  const auto rows = query::queryMapped<Row>(
      c,
      QStringLiteral("SELECT w.id, w.opening_paisa, "
                     "COALESCE(SUM(CASE WHEN t.direction = 'in' AND t.tx_date < ?1 THEN t.amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN t.direction <> 'in' AND t.tx_date < ?1 THEN t.amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN t.direction = 'in' AND t.tx_date = ?1 THEN t.amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN t.direction <> 'in' AND t.tx_date = ?1 THEN t.amount_paisa END), 0) "
                     "FROM wallets w LEFT JOIN wallet_transactions t ON t.wallet_id = w.id AND t.deleted_at IS NULL "
                     "WHERE w.business_id = ?2") +
          vw.sql + QStringLiteral(" GROUP BY w.id ORDER BY w.position, w.id"),
      [](const sqlite::Statement& s) {
        return Row{s.text(0), s.i64(1), s.i64(2), s.i64(3), s.i64(4), s.i64(5)};
      },
      day, businessId, vw.ids);
  QHash<QString, db::Wallet> byId;
  for (const auto& w : query::queryList<db::WalletsTable>(c, QStringLiteral("SELECT * FROM wallets WHERE business_id = ?"),
                                                          businessId))
    byId.insert(w.id(), w);
  QList<RoznamchaAccountDay> accounts;
  QStringList seen;
  for (const auto& r : rows) {
    seen << r.walletId;
    const auto it = byId.constFind(r.walletId);
    const bool moved = r.inDay != 0 || r.outDay != 0;
    if ((it == byId.cend() || it->deletedAt() || it->isArchived()) && !moved) continue;
    if (it != byId.cend() && !moved && r.inBefore == 0 && r.outBefore == 0) {
      const QDateTime start = localMidnight(it->openingAsOf().value_or(it->createdAt()));
      if (day < toUnixSeconds(start)) continue;
    }
    std::optional<db::Wallet> wallet;
    if (it != byId.cend()) wallet = *it;
    accounts.append({r.walletId, wallet, r.opening + r.inBefore - r.outBefore, r.inDay, r.outDay});
  }
  const auto vt = visibleOn(QStringLiteral("wallet_id"), visible);
  const auto orphans = query::queryMapped<RoznamchaAccountDay>(
      c,
      QStringLiteral("SELECT wallet_id, COALESCE(SUM(CASE WHEN direction = 'in' THEN amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN direction <> 'in' THEN amount_paisa END), 0) FROM wallet_transactions "
                     "WHERE business_id = ? AND deleted_at IS NULL AND tx_date = ? AND wallet_id NOT IN (") +
          query::placeholders(seen.size()) + QLatin1Char(')') + vt.sql + QStringLiteral(" GROUP BY wallet_id"),
      [](const sqlite::Statement& s) { return RoznamchaAccountDay{s.text(0), std::nullopt, 0, s.i64(1), s.i64(2)}; },
      businessId, day, seen, vt.ids);
  accounts.append(orphans);
  const auto sources = query::queryMapped<RoznamchaSourceTotal>(
      c,
      QStringLiteral("SELECT source, direction, COALESCE(SUM(amount_paisa), 0), COUNT(id) FROM wallet_transactions WHERE "
                     "business_id = ? AND deleted_at IS NULL AND tx_date = ?") +
          vt.sql + QStringLiteral(" GROUP BY source, direction"),
      [](const sqlite::Statement& s) { return RoznamchaSourceTotal{s.text(0), s.text(1), s.i64(2), s.i64(3)}; },
      businessId, day, vt.ids);
  return RoznamchaDay::make(accounts, sources);
}

RoznamchaNonCash RoznamchaRepo::nonCash(sqlite::Connection& c, const QString& businessId, qint64 day) {
  const auto rows = query::queryMapped<RoznamchaNonCash>(
      c,
      QStringLiteral(
          "SELECT COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0), "
          "COUNT(CASE WHEN e.type = 'gave' THEN e.id END), "
          "COALESCE(SUM(CASE WHEN e.type = 'received' AND e.account_id IS NULL AND e.settlement IS NULL THEN "
          "e.amount_paisa END), 0), "
          "COUNT(CASE WHEN e.type = 'received' AND e.account_id IS NULL AND e.settlement IS NULL THEN e.id END) "
          "FROM entries e JOIN khatas k ON k.id = e.khata_id AND k.deleted_at IS NULL "
          "JOIN parties p ON p.id = k.party_id AND p.deleted_at IS NULL "
          "WHERE e.business_id = ? AND e.deleted_at IS NULL AND e.entry_date = ? AND NOT EXISTS (SELECT 1 FROM "
          "khata_group_members m JOIN khata_groups g ON g.id = m.group_id AND g.deleted_at IS NULL AND g.hidden = 1 "
          "WHERE m.khata_id = k.id AND m.deleted_at IS NULL)"),
      [](const sqlite::Statement& s) { return RoznamchaNonCash{s.i64(0), s.i64(1), s.i64(2), s.i64(3)}; }, businessId,
      day);
  return rows.isEmpty() ? RoznamchaNonCash{} : rows.first();
}

QList<WalletTransaction> RoznamchaRepo::dayRows(sqlite::Connection& c, const QString& businessId, qint64 day,
                                                const RoznamchaFilter& f, const VisibleWallets& visible) {
  const auto vt = visibleOn(QStringLiteral("wallet_id"), visible);
  QString sql = QStringLiteral("SELECT * FROM wallet_transactions WHERE business_id = ? AND deleted_at IS NULL AND "
                               "tx_date = ?") +
                vt.sql;
  QStringList extra;
  if (f.direction) {
    if (*f.direction == QLatin1String("transfer")) {
      sql += QStringLiteral(" AND source = 'transfer'");
    } else {
      sql += QStringLiteral(" AND direction = ? AND source != 'transfer'");
      extra << *f.direction;
    }
  }
  if (f.source) {
    sql += QStringLiteral(" AND source = ?");
    extra << *f.source;
  }
  sql += QStringLiteral(" ORDER BY created_at, id");
  return query::queryList<WalletTransactionsTable>(c, sql, businessId, day, vt.ids, extra);
}

std::pair<RoznamchaDay, RoznamchaNonCash> RoznamchaRepo::dayOnce(const QString& businessId, const QDateTime& day,
                                                                 const VisibleWallets& visible) {
  const qint64 d = dayKey(day);
  return {buildDay(db_.connection(), businessId, d, visible), nonCash(db_.connection(), businessId, d)};
}

std::shared_ptr<Watch<RoznamchaDay>> RoznamchaRepo::watchDay(const QString& businessId, const QDateTime& day,
                                                             const VisibleWallets& visible) {
  AppDb* db = &db_;
  const qint64 d = dayKey(day);
  return db_.watch<RoznamchaDay>([db, businessId, d, visible] { return buildDay(db->connection(), businessId, d, visible); });
}

QList<WalletTransaction> RoznamchaRepo::dayRowsOnce(const QString& businessId, const QDateTime& day,
                                                    const VisibleWallets& visible) {
  return dayRows(db_.connection(), businessId, dayKey(day), {}, visible);
}

std::shared_ptr<Watch<QList<WalletTransaction>>> RoznamchaRepo::watchDayRows(const QString& businessId,
                                                                             const QDateTime& day,
                                                                             const RoznamchaFilter& filter,
                                                                             const VisibleWallets& visible) {
  AppDb* db = &db_;
  const qint64 d = dayKey(day);
  return db_.watch<QList<WalletTransaction>>(
      [db, businessId, d, filter, visible] { return dayRows(db->connection(), businessId, d, filter, visible); });
}

std::shared_ptr<Watch<RoznamchaNonCash>> RoznamchaRepo::watchNonCash(const QString& businessId, const QDateTime& day) {
  AppDb* db = &db_;
  const qint64 d = dayKey(day);
  return db_.watch<RoznamchaNonCash>([db, businessId, d] { return nonCash(db->connection(), businessId, d); });
}

RoznamchaDayRead RoznamchaRepo::readOn(sqlite::Connection& c, const QString& businessId, const QDateTime& day,
                                       const RoznamchaFilter& filter, bool withRows, const VisibleWallets& visible) {
  const qint64 d = dayKey(day);
  RoznamchaDayRead out;
  out.day = buildDay(c, businessId, d, visible);
  out.nonCash = nonCash(c, businessId, d);
  if (withRows) out.rows = dayRows(c, businessId, d, filter, visible);
  return out;
}

std::optional<QDateTime> RoznamchaRepo::lastDayWithMoney(const QString& businessId) {
  const auto last = query::scalarOpt<qint64>(
      db_.connection(),
      QStringLiteral("SELECT MAX(tx_date) FROM wallet_transactions WHERE business_id = ? AND deleted_at IS NULL"),
      businessId);
  if (!last) return std::nullopt;
  return localMidnight(fromUnixSeconds(*last));
}

}  // namespace qirvane
