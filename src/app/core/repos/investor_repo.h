#pragma once
// A business's investors: the records with their capital cache (which no ledger change
// may take below zero) and custom fields, and the ledger lines with the wallet legs of
// the money that moved.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/db/sqlite/sqlite.h"
#include "core/db/watch.h"
#include "core/repos/wallet_legs.h"
#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"
#include "db/tables/profit_split_shares.h"
#include "db/tables/profit_splits.h"

namespace qirvane {

class AppDb;

enum class InvestorKind { working, sleeping };
enum class WorkShareKind { none, amount, percent };
enum class InvestorTxnKind { opening, investIn, investOut, profitAdd, profitPay, profitToInvest, adjust };

InvestorKind investorKindOf(const QString& text);
QString investorKindText(InvestorKind kind);
QString workShareKindText(WorkShareKind kind);
QString investorTxnKindText(InvestorTxnKind kind);
std::optional<InvestorTxnKind> investorTxnKindOf(const QString& text);
QString investorOpeningIdFor(const QString& investorId);

struct InvestorLine {
  QString kind;
  qint64 amountPaisa = 0;
};
struct InvestorTotals {
  qint64 capitalPaisa = 0;
  qint64 profitAddedPaisa = 0;
  qint64 profitPaidPaisa = 0;
  qint64 profitToCapitalPaisa = 0;
  int lines = 0;
};
InvestorTotals investorTotals(const QList<InvestorLine>& lines);

struct InvestorField {
  QString label;
  QString type;
  QString value;
  friend bool operator==(const InvestorField&, const InvestorField&) = default;
};
QString encodeInvestorFields(const QList<InvestorField>& fields);
QList<InvestorField> decodeInvestorFields(const QString& text);

// Refuses a change that would leave an investor's capital below zero; carries the
// capital without the changed line (never below 0).
class InvestorCapitalNegative : public std::runtime_error {
 public:
  explicit InvestorCapitalNegative(qint64 availablePaisa);
  qint64 availablePaisa() const { return available_; }
  QString text() const;

 private:
  qint64 available_;
};

// One investor's part of a profit split, as the calculator gives it.
struct InvestorShare {
  std::optional<QString> investorId;
  QString name;
  std::optional<QString> shopName;
  InvestorKind kind = InvestorKind::sleeping;
  qint64 capitalPaisa = 0;
  qint64 sharePaisa = 0;
  qint64 workSharePaisa = 0;
  qint64 shareBp = 0;
};

struct ProfitSplitResult {
  qint64 profitPaisa = 0;
  qint64 workTotalPaisa = 0;
  qint64 restPaisa = 0;
  qint64 totalCapitalPaisa = 0;
  QList<InvestorShare> shares;
};

struct InvestorHistoryEntry {
  db::ProfitSplitShare share;
  db::ProfitSplit split;
  friend bool operator==(const InvestorHistoryEntry&, const InvestorHistoryEntry&) = default;
};

struct InvestorDetails {
  qint64 amountPaisa = 0;
  QList<InvestorField> fields;
  InvestorKind kind = InvestorKind::sleeping;
  QString name;
  std::optional<QString> note;
  std::optional<QString> phone;
  std::optional<QString> shopName;
  std::optional<QString> whatsapp;
  WorkShareKind workShareKind = WorkShareKind::none;
  qint64 workShareValue = 0;
};

class InvestorRepo {
 public:
  explicit InvestorRepo(AppDb& db) : db_(db) {}

  QString createInvestor(const QString& actorUserId, const QString& businessId, const InvestorDetails& d);
  // Writes the record's own fields; the stored capital stays with the ledger's rebuild
  // (`d.amountPaisa` is read only when an investor is created).
  void updateInvestor(const db::Investor& investor, const InvestorDetails& d);
  // An investor, line or split that went meanwhile (in the trash or removed for good)
  // throws RowGone from these deletes and from a split's posting, and nothing is written.
  void deleteInvestor(const db::Investor& investor, const QString& actorUserId);
  std::optional<db::Investor> getInvestor(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Investor>>> watchInvestor(const QString& id);
  std::shared_ptr<Watch<QList<db::Investor>>> watchInvestors(const QString& businessId);

  QString addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId, const db::Investor& investor,
                 InvestorTxnKind kind, const QDateTime& txDate, const QList<WalletLeg>& legs = {},
                 const std::optional<QString>& note = std::nullopt,
                 const std::optional<QString>& splitShareId = std::nullopt,
                 const std::optional<QString>& txnId = std::nullopt);
  bool updateTxn(const QString& actorUserId, qint64 amountPaisa, const db::Investor& investor, InvestorTxnKind kind,
                 const QList<WalletLeg>& legs, const std::optional<QString>& note, const QDateTime& txDate,
                 const db::InvestorTxn& txn);
  void deleteTxn(const db::InvestorTxn& txn, const db::Investor& investor, const QString& actorUserId);
  QList<db::InvestorTxn> txnsOf(const QString& investorId);
  std::shared_ptr<Watch<QList<db::InvestorTxn>>> watchTxns(const QString& investorId);
  std::shared_ptr<Watch<QHash<QString, QList<db::InvestorTxn>>>> watchAllTxns(const QString& businessId);

 // Saved profit splits.
  QString saveSplit(const QString& actorUserId, const QString& businessId, const std::optional<QString>& note,
                    const ProfitSplitResult& result);
  std::optional<db::ProfitSplit> getSplit(const QString& id);
  std::shared_ptr<Watch<std::optional<db::ProfitSplit>>> watchSplit(const QString& id);
  std::shared_ptr<Watch<QList<db::ProfitSplit>>> watchSplits(const QString& businessId);
  QList<db::ProfitSplitShare> sharesOf(const QString& splitId);
  std::shared_ptr<Watch<QList<db::ProfitSplitShare>>> watchShares(const QString& splitId);
  std::shared_ptr<Watch<QHash<QString, QList<db::ProfitSplitShare>>>> watchAllShares(const QString& businessId);
  std::optional<db::ProfitSplitShare> shareOf(const QString& id);
  bool isSharePosted(const QString& shareId);
  // The id of the profit line posted from a share: the same on every device, so two
  // devices posting one split offline write one line.
  static QString postedLineIdFor(const QString& shareId);
  int postSplitToProfiles(const QString& actorUserId, const QString& businessId,
                          const QList<db::ProfitSplitShare>& shares, const db::ProfitSplit& split);
  void deleteSplit(const db::ProfitSplit& split, const QString& actorUserId);
  std::shared_ptr<Watch<QList<InvestorHistoryEntry>>> watchInvestorHistory(const QString& investorId);
  // The same read on a given connection (a worker's own, off the UI thread).
  static QList<InvestorHistoryEntry> investorHistoryOn(sqlite::Connection& c, const QString& investorId);

 private:
  void rebuildCapital(const db::Investor& investor, const std::optional<QString>& aboutTxnId = std::nullopt);
  void ensureOpeningLine(const db::Investor& investor, const QString& actorUserId);

  AppDb& db_;
};

}  // namespace qirvane
