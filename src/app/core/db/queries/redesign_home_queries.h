#pragma once
// The khata board with its summary, recovery rate and export, the home
// needs-attention list and count, and the per-khata reads built on the khata
// expressions (overdue amount, item and sale lines, preview samples).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/sql.h"
#include "core/db/watch.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/sale_items.h"

namespace qirvane {

class AppDb;

struct KhataBoardItem {
  db::Khata khata;
  db::Party party;
  std::optional<QString> itemNote;
  std::optional<QDateTime> effectiveDue;
  bool isInstallment = false;
  bool paidAtOpening = false;
  std::optional<QString> matchedPhone;
  std::optional<QDateTime> lastEntryDate;
  std::optional<QString> phones;
  std::optional<qint64> totalGivenPaisa;
  std::optional<qint64> totalPaidPaisa;
  qint64 recoveredPaisa = 0;
  qint64 recoveredNormalPaisa = 0;
  qint64 recoveredAdvancePaisa = 0;
  qint64 salePaisa = 0;
  qint64 discountPaisa = 0;
  qint64 overduePaisa = 0;
  qint64 dueAmountPaisa = 0;

  // Calendar days from the due day to `day`; negative while the due date is ahead;
  // null without a due date or when nothing is owed.
  std::optional<qint64> daysOverdue(const QDateTime& day) const;
  friend bool operator==(const KhataBoardItem&, const KhataBoardItem&) = default;
};

}  // namespace qirvane
// Its members (texts, optional texts, times, numbers) move by memory copy, so a board
// list of thousands of rows grows without copying each row.
Q_DECLARE_TYPEINFO(qirvane::KhataBoardItem, Q_RELOCATABLE_TYPE);
namespace qirvane {

// The board's filters (texts compared exactly; unknown values filter nothing).
struct KhataBoardOptions {
  std::optional<QDateTime> asOf;  // default: now, taken when the read is built
  QString status = QStringLiteral("all");
  QString due = QStringLiteral("any");
  std::optional<QDateTime> callsThrough;
  bool callsIncludeNoDue = true;
  bool callsLaterOnly = false;
  bool callsHideLate = false;
  QString type = QStringLiteral("any");
  bool hideSettled = false;
  std::optional<QString> createdBy;
  std::optional<QDateTime> dueFrom, dueTo;
  bool dueActive = false;
  std::optional<QDateTime> openedFrom, openedTo;
  std::optional<qint64> khataNoFrom, khataNoTo;
  std::optional<qint64> noPaymentDays, noPaymentDaysMax;
  std::optional<QDateTime> recoveredFrom, recoveredTo;
  std::optional<QDateTime> saleFrom, saleTo;
  std::optional<QDateTime> discountFrom, discountTo;
  bool discountOnly = false;
  std::optional<QString> groupId;
  bool includeGroupHidden = false;
  QString query;  // search text; empty: no search
  QString sort = QStringLiteral("recentOpened");
};

struct KhataBoardSummary {
  qint64 khataCount = 0;
  qint64 balancePaisa = 0;
  qint64 owedPaisa = 0;
  qint64 overduePaisa = 0;
  qint64 soldPaisa = 0;
  qint64 paidPaisa = 0;
  qint64 installmentProfitPaisa = 0;
  qint64 forgivenPaisa = 0;
  qint64 advancePaisa = 0;
  qint64 oldEntriesPaisa = 0;
  qint64 recoveredPaisa = 0;
  qint64 recoveredNormalPaisa = 0;
  qint64 recoveredAdvancePaisa = 0;
  qint64 salePaisa = 0;
  qint64 discountPaisa = 0;
  qint64 dueInWindowPaisa = 0;
  friend bool operator==(const KhataBoardSummary&, const KhataBoardSummary&) = default;
};

struct RecoveryRateArgs {
  QDateTime asOf;
  std::optional<QString> memberUserId;
  bool callsHideLate = false;
  bool callsIncludeNoDue = true;
  bool callsLaterOnly = false;
  std::optional<QDateTime> callsThrough;
  std::optional<QString> createdBy;
  QString due = QStringLiteral("any");
  QDateTime firstDay;
  std::optional<QString> groupId;
  bool hideSettled = false;
  bool atLeastScheduled = false;
  std::optional<qint64> khataNoFrom, khataNoTo;
  QString query;
  QString status = QStringLiteral("all");
  QDateTime lastDay;
  QString type = QStringLiteral("any");
};

struct AttentionItem {
  QString partyId;
  QString partyName;
  qint64 owedPaisa = 0;
  QDateTime date;  // local midnight
  bool isCall = false;
  // This item with one more khata folded in: a due date outranks a call, and the
  // earlier date of the same kind wins.
  AttentionItem merge(qint64 amount, const QDateTime& d, bool call) const;
  friend bool operator==(const AttentionItem&, const AttentionItem&) = default;
};

struct NeedsAttentionArgs {
  QString businessId;
  QDateTime asOf;
  std::optional<QString> memberUserId;
  QString bucket;  // "today", "overdue", anything else: due by asOf
  QDateTime callCutoff;
};

struct SaleProductLine {
  std::optional<QString> name;
  QString productId;
  double qty = 0;
  std::optional<QString> variantId;
  friend bool operator==(const SaleProductLine&, const SaleProductLine&) = default;
};

struct KhataProductLine {
  QString name;
  std::optional<QString> productId;
  double qty = 0;
  friend bool operator==(const KhataProductLine&, const KhataProductLine&) = default;
};

struct EntrySample {
  QString entryId;
  QString khataId;
};
struct KhataSample {
  QString khataId;
  QString partyId;
};

// Reads the khata board, its summary, recovery rate and export, and the home needs-attention list.
class RedesignHomeQueries {
 public:
  explicit RedesignHomeQueries(AppDb& db) : db_(db) {}

  // ---- khata board ----
  // A sort over every khata of the business: watched off the UI thread.
  std::shared_ptr<BackgroundWatch<QList<KhataBoardItem>>> watchKhataBoard(const QString& businessId,
                                                                          const std::optional<QString>& memberUserId, int limit,
                                                                          const QString& search, KhataBoardOptions options = {});
  // One read of the same statement (the watched read runs it); `offset` skips that
  // many rows of the order first. With `onlyIds` the rows are those khatas (a page of
  // an id list read before), in the board's order, and limit and offset are unused.
  QList<KhataBoardItem> khataBoard(const QString& businessId, const std::optional<QString>& memberUserId, int limit,
                                   const QString& search, const KhataBoardOptions& options, int offset = 0,
                                   const QStringList* onlyIds = nullptr);
  static QList<KhataBoardItem> khataBoardOn(sqlite::Connection& c, const QString& businessId,
                                            const std::optional<QString>& memberUserId, int limit, const QString& search,
                                            const KhataBoardOptions& options, int offset = 0, const QStringList* onlyIds = nullptr);
  // The ids of every khata the board shows, in its order (no limit).
  QStringList khataBoardIds(const QString& businessId, const std::optional<QString>& memberUserId, const QString& search,
                            const KhataBoardOptions& options);
  static QStringList khataBoardIdsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QString>& memberUserId,
                                     const QString& search, const KhataBoardOptions& options);
  std::optional<KhataBoardItem> khataBoardItemById(const QString& khataId, const std::optional<QString>& memberUserId,
                                                   const QString& businessId);

  // The totals over every khata the filter keeps: a read over the whole business, so
  // the watched form runs off the UI thread (its first value comes a little later).
  std::shared_ptr<BackgroundWatch<KhataBoardSummary>> watchKhataBoardSummary(const QString& businessId,
                                                                             const std::optional<QString>& memberUserId,
                                                                             const std::optional<QString>& groupId,
                                                                             KhataBoardOptions options = {});
  KhataBoardSummary khataBoardSummary(const QString& businessId, const std::optional<QString>& memberUserId,
                                      const std::optional<QString>& groupId, const KhataBoardOptions& options);
  static KhataBoardSummary khataBoardSummaryOn(sqlite::Connection& c, const QString& businessId,
                                               const std::optional<QString>& memberUserId,
                                               const std::optional<QString>& groupId, const KhataBoardOptions& options,
                                               const QDateTime& asOf);
  std::shared_ptr<BackgroundWatch<qint64>> watchRecoveryRate(const QString& businessId, const RecoveryRateArgs& args);
  qint64 recoveryRate(const QString& businessId, const RecoveryRateArgs& args);
  static qint64 recoveryRateOn(sqlite::Connection& c, const QString& businessId, const RecoveryRateArgs& args);

  QList<KhataBoardItem> getKhataBoardForExport(const QString& businessId, const std::optional<QString>& memberUserId,
                                               const std::optional<QString>& groupId, KhataBoardOptions options = {},
                                               bool withRecovered = false);
  // The same read on a given connection (a background read's own); the options' asOf, or now.
  static QList<KhataBoardItem> getKhataBoardForExportOn(sqlite::Connection& c, const QString& businessId,
                                                        const std::optional<QString>& memberUserId,
                                                        const std::optional<QString>& groupId, KhataBoardOptions options,
                                                        bool withRecovered = false);

  // ---- needs attention ----
  // Reads over every khata of the business: watched off the UI thread.
  std::shared_ptr<BackgroundWatch<QList<AttentionItem>>> watchNeedsAttention(const NeedsAttentionArgs& args);
  std::shared_ptr<BackgroundWatch<qint64>> watchNeedsAttentionCount(const NeedsAttentionArgs& args);
  QList<AttentionItem> needsAttention(const NeedsAttentionArgs& args);
  qint64 needsAttentionCount(const NeedsAttentionArgs& args);
  static QList<AttentionItem> needsAttentionOn(sqlite::Connection& c, const NeedsAttentionArgs& args);
  static qint64 needsAttentionCountOn(sqlite::Connection& c, const NeedsAttentionArgs& args);
  std::optional<KhataBoardItem> topAttentionKhata(const QString& businessId, const QString& partyId);

  // ---- per khata ----
  qint64 khataOverduePaisa(const QString& khataId);

  // ---- items and sale lines ----
  std::optional<db::Entry> principalGaveEntry(const QString& khataId);
  std::shared_ptr<Watch<std::optional<QString>>> watchKhataPrincipalItemNote(const QString& khataId);
  QList<db::SaleItem> entrySaleItems(const QString& entryId);
  QList<SaleProductLine> entrySaleProductLines(const QString& entryId);
  QHash<QString, QStringList> entryProductNamesFor(const QStringList& entryIds);
  QList<KhataProductLine> khataSaleLineSums(const QString& khataId);
  std::shared_ptr<Watch<QList<KhataProductLine>>> watchKhataProductLines(const QString& khataId);
  QStringList khataProductNames(const QString& khataId);
  QStringList khataItems(const QString& khataId);
  qint64 installmentMarkupPaisa(const QString& khataId);
  // The samples a document preview is built from: the newest "gave" or "received"
  // entry ("received" first); the customer with the most open khatas; a customer's
  // khata (one with an active installment plan first, newest first). On any connection
  // (the preview reads on a worker's).
  std::optional<EntrySample> previewEntryExample(const QString& businessId);
  std::optional<QString> previewPersonExample(const QString& businessId);
  std::optional<KhataSample> previewKhataExample(const QString& businessId);
  static std::optional<EntrySample> previewEntryExampleOn(sqlite::Connection& c, const QString& businessId);
  static std::optional<QString> previewPersonExampleOn(sqlite::Connection& c, const QString& businessId);
  static std::optional<KhataSample> previewKhataExampleOn(sqlite::Connection& c, const QString& businessId);

  // The board filter, shared by the board, its summary and its export.
  static sql::Sql khataBoardWhere(const QString& businessId, const std::optional<QString>& memberUserId,
                                  const KhataBoardOptions& o, const QDateTime& asOf);
  // The board order.
  static sql::Sql khataOrder(const QString& sort, const QDateTime& asOf);
  // The search condition over a khata ("#" dropped from the front).
  static sql::Sql khataTextMatch(const QString& text, bool includeOwnerFields = true);

 private:
  AppDb& db_;
};

}  // namespace qirvane
