#pragma once
// Ledger reads over one account database: rows by key, a khata's entries and totals,
// ranks in newest-first lists, the entries a team member may see, the balance caches,
// khata and supplier bill numbers, the home figures and duplicate entries.
//
// Synchronous reads return values; watch... reads return a Watch that re-runs after a
// commit that wrote one of the tables its statements read.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/businesses.h"
#include "db/tables/edit_logs.h"
#include "db/tables/entries.h"
#include "db/tables/expenses.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/profiles.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"

namespace qirvane {

class AppDb;

struct KhataTotals {
  qint64 given = 0;
  qint64 received = 0;
  friend bool operator==(const KhataTotals&, const KhataTotals&) = default;
};

struct KhataNoParts {
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  friend bool operator==(const KhataNoParts&, const KhataNoParts&) = default;
};

struct FlowTotals {
  qint64 inPaisa = 0;
  qint64 outPaisa = 0;
  friend bool operator==(const FlowTotals&, const FlowTotals&) = default;
};

struct DailyFlow {
  QDateTime day;  // local midnight
  qint64 inPaisa = 0;
  qint64 outPaisa = 0;
  friend bool operator==(const DailyFlow&, const DailyFlow&) = default;
};

struct KhataStatusBreakdown {
  qint64 current = 0;
  qint64 overdue = 0;
  qint64 settled = 0;
  friend bool operator==(const KhataStatusBreakdown&, const KhataStatusBreakdown&) = default;
};

struct PartyListItem {
  db::Party party;
  qint64 activeKhatas = 0;
  qint64 hiddenPaisa = 0;
  std::optional<QString> khataLabels;
  std::optional<QString> matchedPhone;
  std::optional<QDateTime> lastBoughtOn;
  // Whole calendar days since lastBoughtOn (never negative); null without it.
  std::optional<qint64> notBoughtDays() const;
  friend bool operator==(const PartyListItem&, const PartyListItem&) = default;
};

// Whole calendar days from the local date of t to today; 0 for a later time; null for null.
std::optional<qint64> notBoughtDaysSince(const std::optional<QDateTime>& t);

class Phase1Queries {
 public:
  explicit Phase1Queries(AppDb& db) : db_(db) {}

  // ---- one row by key (trashed rows included) ----
  std::optional<db::Party> getParty(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Party>>> watchParty(const QString& id);
  std::optional<db::Khata> getKhata(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Khata>>> watchKhata(const QString& id);
  std::optional<db::Entry> getEntry(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Entry>>> watchEntry(const QString& id);
  std::optional<db::Business> getBusiness(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Business>>> watchBusiness(const QString& id);
  std::optional<db::Profile> getProfile(const QString& userId);
  std::shared_ptr<Watch<std::optional<db::Profile>>> watchProfile(const QString& userId);
  std::optional<db::Expense> getExpense(const QString& id);
  std::optional<db::SupplierPayment> getSupplierPayment(const QString& id);
  std::optional<db::SupplierAccount> getSupplierAccount(const QString& id);
  std::optional<db::SupplierPurchase> getSupplierPurchase(const QString& id);

  // Live businesses by name; every business id, trashed ones included.
  std::shared_ptr<Watch<QList<db::Business>>> watchBusinesses();
  QSet<QString> allBusinessIds();

  // ---- entries of a khata ----
  std::shared_ptr<Watch<QList<db::Entry>>> watchEntriesOfKhata(const QString& khataId, int limit);
  QList<db::Entry> entriesForStatement(const QString& khataId);
  qint64 entryCountOfKhata(const QString& khataId);
  std::shared_ptr<Watch<KhataTotals>> watchKhataTotals(const QString& khataId);
  QSet<QString> linkedPartyIds(const QString& userId);
  std::shared_ptr<Watch<QList<db::EditLog>>> watchEditLogsOfEntry(const QString& entryId);
  std::shared_ptr<Watch<QSet<QString>>> watchAssignedEntryIds(const QString& businessId, const QString& memberUserId);
  QSet<QString> assignedEntryIdsOnce(const QString& businessId, const QString& memberUserId);
  std::optional<qint64> entryRankInKhata(const QString& khataId, const QString& entryId);
  std::optional<qint64> walletTxRankNewest(const QString& walletId, const QString& txId);

  // ---- balance caches (written directly: every device rebuilds them itself) ----
  void recomputeBalancesForKhata(const QString& khataId, std::optional<qint64> deltaPaisa = std::nullopt);
  void recomputeBalancesForParty(const QString& partyId, const QString& businessId);
  void recomputeBusinessTotals(const QString& businessId);
  void recomputeAllBalances(bool khatasFromEntries = true);
  void recomputeWalletBalances();
  void rebuildWalletCache(const QString& walletId);

  // ---- khata and supplier bill numbers ----
  qint64 nextKhataNo(const QString& businessId, const std::optional<QString>& prefix,
                     const std::optional<QString>& suffix = std::nullopt);
  bool khataNoExists(const QString& businessId, qint64 number, const std::optional<QString>& prefix,
                     const std::optional<QString>& suffix, const std::optional<QString>& exceptKhataId = std::nullopt);
  KhataNoParts lastKhataNoParts(const QString& businessId);
  QString nextSupplierBillNo(const QString& businessId);

  // ---- home figures (member: null for the whole business) ----
  std::shared_ptr<Watch<FlowTotals>> watchTabPeriodTotals(const QString& businessId, const std::optional<QDateTime>& from,
                                                          const std::optional<QDateTime>& to,
                                                          const std::optional<QString>& memberUserId);
  // 30 calendar days ending today, oldest first.
  std::shared_ptr<Watch<QList<DailyFlow>>> watchDailyFlow(const QString& businessId,
                                                          const std::optional<QString>& memberUserId = std::nullopt);
  std::shared_ptr<Watch<KhataStatusBreakdown>> watchKhataStatusBreakdown(
      const QString& businessId, const std::optional<QString>& memberUserId = std::nullopt);
  std::shared_ptr<Watch<QList<PartyListItem>>> watchTopDebtors(const QString& businessId,
                                                               const std::optional<QString>& memberUserId = std::nullopt);

  // One-shot forms of the home figures (the watched reads run these).
  FlowTotals tabPeriodTotals(const QString& businessId, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                             const std::optional<QString>& memberUserId);
  QList<DailyFlow> dailyFlow(const QString& businessId, const QDateTime& asOf, const std::optional<QString>& memberUserId);
  KhataStatusBreakdown khataStatusBreakdown(const QString& businessId, const QDateTime& asOf,
                                            const std::optional<QString>& memberUserId);
  QList<PartyListItem> topDebtors(const QString& businessId, const std::optional<QString>& memberUserId);

  // ---- duplicate entries ----
  QList<db::Entry> findUnflaggedDuplicates();
  std::shared_ptr<Watch<QList<db::Entry>>> watchFlaggedDuplicates(const QString& businessId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
