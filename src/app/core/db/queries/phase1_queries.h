#pragma once
// Ledger reads over one account database: rows by key, a khata's entries and totals,
// ranks in newest-first lists, the entries a team member may see, the balance caches,
// khata and supplier bill numbers, the home figures and duplicate entries.
//
// Synchronous reads return values; watch... reads return a Watch that re-runs after a
// commit that wrote one of the tables its statements read.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/queries/sql.h"
#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "db/tables/businesses.h"
#include "db/tables/custom_field_defs.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/khata_groups.h"
#include "db/tables/khata_guarantors.h"
#include "db/tables/party_phones.h"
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

struct PartyHiddenTotal {
  qint64 count = 0;
  qint64 paisa = 0;
  friend bool operator==(const PartyHiddenTotal&, const PartyHiddenTotal&) = default;
};

struct KhataFieldEntry {
  db::CustomFieldDef def;
  db::CustomFieldValue value;
  friend bool operator==(const KhataFieldEntry&, const KhataFieldEntry&) = default;
};

struct PartyWithPhone {
  db::Party party;
  bool trashed = false;
};

struct GuaranteedKhata {
  db::Khata khata;
  QString ownerName;
  friend bool operator==(const GuaranteedKhata&, const GuaranteedKhata&) = default;
};

struct KhataIGuarantee {
  std::optional<db::Business> business;
  std::optional<db::Party> debtor;
  db::Khata khata;
  db::KhataGuarantor link;
  std::optional<QDateTime> nextDue;
  friend bool operator==(const KhataIGuarantee&, const KhataIGuarantee&) = default;
};

struct GuarantorLink {
  QString name;
  QString partyId;
  QString phone;
  friend bool operator==(const GuarantorLink&, const GuarantorLink&) = default;
};

// The people list's filters.
struct HomeListOptions {
  std::optional<QString> assignedToUserId;
  std::optional<QString> createdBy;
  bool hideSettled = false;
  std::optional<qint64> notBoughtDays;
  QString sort = QStringLiteral("recent");
};

// Whole calendar days from the local date of t to today; 0 for a later time; null for null.
std::optional<qint64> notBoughtDaysSince(const std::optional<QDateTime>& t);

// Every wallet's cached balance from its opening amount and live legs (any
// connection: the long jobs' deletes call it too).
void recomputeWalletBalances(sqlite::Connection& c);
// The khatas' balances from their entries (with khatasFromEntries), the parties' from
// their khatas and the businesses' receivable and payable totals, on any connection
// (a long job's too); the caller holds the transaction.
void recomputeAllBalances(sqlite::Connection& c, bool khatasFromEntries = true);

// Reads the ledger core: rows by key, entries, ranks, numbers, balance caches, home figures.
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
  // Watched off the UI thread: the home asks for them all at once when it opens.
  std::shared_ptr<BackgroundWatch<FlowTotals>> watchTabPeriodTotals(const QString& businessId, const std::optional<QDateTime>& from,
                                                                    const std::optional<QDateTime>& to,
                                                                    const std::optional<QString>& memberUserId);
  // 30 calendar days ending today, oldest first.
  std::shared_ptr<BackgroundWatch<QList<DailyFlow>>> watchDailyFlow(const QString& businessId,
                                                                    const std::optional<QString>& memberUserId = std::nullopt);
  std::shared_ptr<BackgroundWatch<KhataStatusBreakdown>> watchKhataStatusBreakdown(
      const QString& businessId, const std::optional<QString>& memberUserId = std::nullopt);
  // Over every customer of the business: watched off the UI thread.
  std::shared_ptr<BackgroundWatch<QList<PartyListItem>>> watchTopDebtors(const QString& businessId,
                                                                         const std::optional<QString>& memberUserId = std::nullopt);

  // One-shot forms of the home figures; the `On` forms read on a given connection
  // (the watched reads run them on a worker's).
  FlowTotals tabPeriodTotals(const QString& businessId, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                             const std::optional<QString>& memberUserId);
  static FlowTotals tabPeriodTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QDateTime>& from,
                                      const std::optional<QDateTime>& to, const std::optional<QString>& memberUserId);
  QList<DailyFlow> dailyFlow(const QString& businessId, const QDateTime& asOf, const std::optional<QString>& memberUserId);
  static QList<DailyFlow> dailyFlowOn(sqlite::Connection& c, const QString& businessId, const QDateTime& asOf,
                                      const std::optional<QString>& memberUserId);
  KhataStatusBreakdown khataStatusBreakdown(const QString& businessId, const QDateTime& asOf,
                                            const std::optional<QString>& memberUserId);
  static KhataStatusBreakdown khataStatusBreakdownOn(sqlite::Connection& c, const QString& businessId, const QDateTime& asOf,
                                                     const std::optional<QString>& memberUserId);
  QList<PartyListItem> topDebtors(const QString& businessId, const std::optional<QString>& memberUserId);
  static QList<PartyListItem> topDebtorsOn(sqlite::Connection& c, const QString& businessId,
                                           const std::optional<QString>& memberUserId);

  // ---- people list ----
  std::shared_ptr<Watch<QList<PartyListItem>>> watchHomeList(const QString& businessId, const QString& peopleKind, int limit,
                                                             const QString& search, const HomeListOptions& options = {});
  QList<PartyListItem> homeList(const QString& businessId, const QString& peopleKind, int limit, const QString& search,
                                const HomeListOptions& options);
  std::shared_ptr<Watch<qint64>> watchPartyCount(const QString& businessId, const QString& peopleKind, const QString& search,
                                                 const HomeListOptions& options = {});
  // The local midnight `days` calendar days before today.
  static QDateTime notBoughtCutoff(qint64 days);
  std::shared_ptr<Watch<QList<db::Party>>> watchSuppliers(const QString& businessId, const QString& search);
  // memberUserId: only khatas of parties that member may see.
  QList<std::pair<db::Khata, QString>> paletteKhatas(const QString& businessId, const QString& text,
                                                     const std::optional<QString>& memberUserId = std::nullopt);
  std::shared_ptr<Watch<QList<db::KhataGroup>>> watchHiddenGroupsOfParty(const QString& partyId);
  std::shared_ptr<Watch<PartyHiddenTotal>> watchPartyHiddenTotal(const QString& partyId);
  // A party's khatas, newest update first, hidden groups left out; query: a text
  // match on the khatas themselves (never the party's phones or fields).
  std::shared_ptr<Watch<QList<db::Khata>>> watchKhatasOfParty(const QString& partyId, const QString& query = {});

  // ---- custom fields and phones ----
  QList<db::CustomFieldDef> fieldDefs(const QString& businessId);
  QList<db::CustomFieldDef> autoAddFieldDefs(const QString& businessId, const QString& scope);
  QList<db::CustomFieldValue> fieldValuesOfParty(const QString& partyId);
  QList<db::CustomFieldValue> fieldValuesOfKhata(const QString& khataId);
  std::shared_ptr<Watch<QList<KhataFieldEntry>>> watchKhataFields(const QString& khataId);
  QList<db::PartyPhone> phonesOfParty(const QString& partyId);
  // A party of the business and kind that already uses one of the (normalised)
  // numbers: a live one first, else a trashed one.
  std::optional<PartyWithPhone> findPartyWithPhone(const QString& businessId, const QString& kind, const QSet<QString>& numbers,
                                                   const std::optional<QString>& ignorePartyId);

  // ---- customer visibility and guarantors ----
  // "show_guarantees" switched off for this user in the business named by the column.
  static sql::Sql cvsHiddenSql(const QString& businessColumn, const QString& userId);
  std::shared_ptr<Watch<QList<KhataIGuarantee>>> watchKhatasIGuarantee(const QString& userId);
  bool iGuaranteeAnything(const QString& userId);
  std::shared_ptr<Watch<bool>> watchIGuaranteeAnythingVisible(const QString& userId);
  std::shared_ptr<Watch<bool>> watchHasOwnKhatas(const QString& userId);
  std::shared_ptr<Watch<std::optional<QString>>> watchMyDisplayName(const QString& userId);
  std::shared_ptr<Watch<QSet<QString>>> watchSettledHiddenBusinessIds();
  std::shared_ptr<Watch<QList<GuaranteedKhata>>> watchKhatasGuaranteedBy(const QString& guarantorPartyId);
  QHash<QString, QList<GuarantorLink>> guarantorLinksByKhata(const QString& businessId);
  static QHash<QString, QList<GuarantorLink>> guarantorLinksByKhataOn(sqlite::Connection& c, const QString& businessId);
  QList<db::KhataGuarantor> guarantorLinksOfKhata(const QString& khataId);
  std::shared_ptr<Watch<QList<db::Party>>> watchGuarantorsOfKhata(const QString& khataId);
  std::shared_ptr<Watch<QStringList>> watchGuarantorNamesOfKhata(const QString& khataId);

  // ---- duplicate entries ----
  QList<db::Entry> findUnflaggedDuplicates();
  // The flagged entries of a business, newest first, watched off the UI thread.
  std::shared_ptr<BackgroundWatch<QList<db::Entry>>> watchFlaggedDuplicates(const QString& businessId);
  static QList<db::Entry> flaggedDuplicatesOn(sqlite::Connection& c, const QString& businessId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
