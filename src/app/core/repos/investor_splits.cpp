// Saved profit splits of InvestorRepo: the split and its shares as calculated, their
// posting to the investors' ledgers, the trash of a split with what was posted from it,
// and an investor's history.
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::ProfitSplit;
using db::ProfitSplitShare;
using db::ProfitSplitSharesTable;
using db::ProfitSplitsTable;

namespace {
const QString kSharesOrder = QStringLiteral(" ORDER BY share_paisa DESC, id ASC");
}

QString InvestorRepo::saveSplit(const QString& actorUserId, const QString& businessId,
                                const std::optional<QString>& note, const ProfitSplitResult& result) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx out(db_);
    // A share is saved only for an investor who is still there: one deleted since the
    // split was calculated (here, or by a pull of another device's delete) refuses it all.
    for (const auto& s : result.shares)
      if (s.investorId) out.requireLive<db::InvestorsTable>(*s.investorId);
    out.insert<ProfitSplitsTable>(db::ProfitSplitsCompanion::insert(
        id, businessId, result.profitPaisa,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .note = note,
         .workTotalPaisa = result.workTotalPaisa, .totalCapitalPaisa = result.totalCapitalPaisa, .calculatedAt = at}));
    for (const auto& s : result.shares)
      out.insert<ProfitSplitSharesTable>(db::ProfitSplitSharesCompanion::insert(
          uuidV7(), businessId, id, s.name,
          {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .investorId = s.investorId,
           .investorShopName = s.shopName, .investorKind = investorKindText(s.kind), .capitalPaisa = s.capitalPaisa,
           .sharePaisa = s.sharePaisa, .workSharePaisa = s.workSharePaisa, .shareBp = s.shareBp}));
  });
  return id;
}

std::optional<ProfitSplit> InvestorRepo::getSplit(const QString& id) {
  return money::rowById<ProfitSplitsTable>(db_, id);
}

std::shared_ptr<Watch<std::optional<ProfitSplit>>> InvestorRepo::watchSplit(const QString& id) {
  AppDb* db = &db_;
  return db_.watch<std::optional<ProfitSplit>>([db, id] { return money::rowById<ProfitSplitsTable>(*db, id); });
}

std::shared_ptr<Watch<QList<ProfitSplit>>> InvestorRepo::watchSplits(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<ProfitSplit>>([db, businessId] {
    return query::queryList<ProfitSplitsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM profit_splits WHERE business_id = ? AND deleted_at IS NULL ORDER BY calculated_at "
                       "DESC, id DESC"),
        businessId);
  });
}

QList<ProfitSplitShare> InvestorRepo::sharesOf(const QString& splitId) {
  return query::queryList<ProfitSplitSharesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM profit_split_shares WHERE split_id = ? AND deleted_at IS NULL") + kSharesOrder,
      splitId);
}

std::shared_ptr<Watch<QList<ProfitSplitShare>>> InvestorRepo::watchShares(const QString& splitId) {
  AppDb* db = &db_;
  return db_.watch<QList<ProfitSplitShare>>([db, splitId] { return InvestorRepo(*db).sharesOf(splitId); });
}

std::shared_ptr<Watch<QHash<QString, QList<ProfitSplitShare>>>> InvestorRepo::watchAllShares(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, QList<ProfitSplitShare>>>([db, businessId] {
    QHash<QString, QList<ProfitSplitShare>> out;
    for (const auto& s : query::queryList<ProfitSplitSharesTable>(
             db->connection(),
             QStringLiteral("SELECT * FROM profit_split_shares WHERE business_id = ? AND deleted_at IS NULL") + kSharesOrder,
             businessId))
      out[s.splitId()].append(s);
    return out;
  });
}

std::optional<ProfitSplitShare> InvestorRepo::shareOf(const QString& id) {
  return money::rowById<ProfitSplitSharesTable>(db_, id);
}

QString InvestorRepo::postedLineIdFor(const QString& shareId) { return derivedId(QStringLiteral("split-post"), shareId); }

bool InvestorRepo::isSharePosted(const QString& shareId) {
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM investor_txns WHERE split_share_id = ? AND deleted_at IS "
                                              "NULL LIMIT 1"),
                               shareId) == 1;
}

int InvestorRepo::postSplitToProfiles(const QString& actorUserId, const QString& businessId,
                                      const QList<ProfitSplitShare>& shares, const ProfitSplit& split) {
  std::optional<QString> note = split.note() ? std::optional<QString>(split.note()->trimmed()) : std::nullopt;
  if (note && note->isEmpty()) note.reset();
  // One action: a split trashed meanwhile (here, or by a pull of another device's
  // delete) or removed for good posts nothing and is refused as gone.
  return db_.transaction([&] {
    OutboxTx(db_).requireLive<ProfitSplitsTable>(split.id());
    int count = 0;
    std::optional<QString> gone;  // an investor whose share was to be posted and who went
    for (const auto& s : shares) {
      if (!s.investorId() || s.sharePaisa() == 0 || isSharePosted(s.id())) continue;
      const auto investor = getInvestor(*s.investorId());
      if (!investor || investor->deletedAt()) {
        if (!gone) gone = *s.investorId();
        continue;
      }
      // The first post of a share takes the derived id; once a row holds it (a post that
      // was deleted later), a new post gets a fresh id as any other line.
      const QString derived = postedLineIdFor(s.id());
      const bool taken = money::rowById<db::InvestorTxnsTable>(db_, derived).has_value() ||
                         money::isTombstoned(db_, businessId, QStringLiteral("investor_txns"), derived);
      addTxn(actorUserId, s.sharePaisa(), businessId, *investor, InvestorTxnKind::profitAdd, split.calculatedAt(), {},
             note, s.id(), taken ? std::nullopt : std::optional<QString>(derived));
      ++count;
    }
    // Every share left to post was an investor's who went (in the trash, or removed for
    // good): nothing was posted, refused as gone rather than reported as "added to 0".
    if (count == 0 && gone) throw RowGone(QStringLiteral("investors"), *gone);
    return count;
  });
}

void InvestorRepo::deleteSplit(const ProfitSplit& split, const QString& actorUserId) {
  const QDateTime stamp = money::nowSeconds();
  db_.transaction([&] {
    // A split trashed meanwhile or removed for good is refused as gone: the first trash
    // and its stamp stand.
    OutboxTx out(db_);
    out.requireLive<ProfitSplitsTable>(split.id());
    const auto shares = sharesOf(split.id());
    db::ProfitSplitsCompanion c;
    c.id = split.id();
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    out.update<ProfitSplitsTable>(c);
    for (const auto& s : shares) {
      const auto lines = query::queryMapped<QString>(
          db_.connection(),
          QStringLiteral("SELECT id FROM investor_txns WHERE split_share_id = ? AND deleted_at IS NULL"),
          [](const sqlite::Statement& st) { return st.text(0); }, s.id());
      for (const auto& lineId : lines) {
        db::InvestorTxnsCompanion l;
        l.id = lineId;
        l.deletedAt = std::optional<QDateTime>(stamp);
        l.deletedBy = std::optional<QString>(actorUserId);
        l.updatedAt = stamp;
        out.update<db::InvestorTxnsTable>(l);
      }
      db::ProfitSplitSharesCompanion sc;
      sc.id = s.id();
      sc.deletedAt = std::optional<QDateTime>(stamp);
      sc.deletedBy = std::optional<QString>(actorUserId);
      sc.updatedAt = stamp;
      out.update<ProfitSplitSharesTable>(sc);
    }
  });
}

std::shared_ptr<Watch<QList<InvestorHistoryEntry>>> InvestorRepo::watchInvestorHistory(const QString& investorId) {
  AppDb* db = &db_;
  return db_.watch<QList<InvestorHistoryEntry>>([db, investorId] { return investorHistoryOn(db->connection(), investorId); });
}

QList<InvestorHistoryEntry> InvestorRepo::investorHistoryOn(sqlite::Connection& c, const QString& investorId) {
  auto s = c.prepare(QStringLiteral("SELECT sh.*, sp.id AS \"sp.id\", sp.created_at AS \"sp.created_at\", sp.created_by AS "
                       "\"sp.created_by\", sp.updated_at AS \"sp.updated_at\", sp.server_updated_at AS "
                       "\"sp.server_updated_at\", sp.deleted_at AS \"sp.deleted_at\", sp.deleted_by AS "
                       "\"sp.deleted_by\", sp.business_id AS \"sp.business_id\", sp.note AS \"sp.note\", "
                       "sp.profit_paisa AS \"sp.profit_paisa\", sp.work_total_paisa AS \"sp.work_total_paisa\", "
                       "sp.total_capital_paisa AS \"sp.total_capital_paisa\", sp.calculated_at AS "
                       "\"sp.calculated_at\" FROM profit_split_shares sh JOIN profit_splits sp ON sp.id = sh.split_id "
                       "AND sp.deleted_at IS NULL WHERE sh.investor_id = ? AND sh.deleted_at IS NULL ORDER BY "
                       "sp.calculated_at DESC, sp.id DESC"));
  s->bind(1, investorId);
  QList<InvestorHistoryEntry> out;
  if (!s->step()) return out;
  ProfitSplitSharesTable::Reader shares(*s);
  ProfitSplitsTable::Reader splits(*s, QStringLiteral("sp"));
  do out.append({shares.read(), splits.read()});
  while (s->step());
  return out;
}

}  // namespace qirvane
