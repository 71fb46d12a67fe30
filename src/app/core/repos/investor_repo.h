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

#include "core/db/watch.h"
#include "core/repos/wallet_legs.h"
#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"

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
  void updateInvestor(const db::Investor& investor, const InvestorDetails& d);
  void deleteInvestor(const db::Investor& investor, const QString& actorUserId);
  std::optional<db::Investor> getInvestor(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Investor>>> watchInvestor(const QString& id);
  std::shared_ptr<Watch<QList<db::Investor>>> watchInvestors(const QString& businessId);

  QString addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId, const db::Investor& investor,
                 InvestorTxnKind kind, const QDateTime& txDate, const QList<WalletLeg>& legs = {},
                 const std::optional<QString>& note = std::nullopt,
                 const std::optional<QString>& splitShareId = std::nullopt);
  bool updateTxn(const QString& actorUserId, qint64 amountPaisa, const db::Investor& investor, InvestorTxnKind kind,
                 const QList<WalletLeg>& legs, const std::optional<QString>& note, const QDateTime& txDate,
                 const db::InvestorTxn& txn);
  void deleteTxn(const db::InvestorTxn& txn, const db::Investor& investor, const QString& actorUserId);
  QList<db::InvestorTxn> txnsOf(const QString& investorId);
  std::shared_ptr<Watch<QList<db::InvestorTxn>>> watchTxns(const QString& investorId);
  std::shared_ptr<Watch<QHash<QString, QList<db::InvestorTxn>>>> watchAllTxns(const QString& businessId);

 private:
  void rebuildCapital(const db::Investor& investor, const std::optional<QString>& aboutTxnId = std::nullopt);
  void ensureOpeningLine(const db::Investor& investor, const QString& actorUserId);

  AppDb& db_;
};

}  // namespace qirvane
