#pragma once
// The customer's khata cards and money summaries over a set of khatas (the customer
// portal and the shop's view of one customer), the installment state of one khata,
// the amount a payment form starts with, and the call log reads.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/queries/sql.h"
#include "core/db/watch.h"
#include "db/tables/call_logs.h"
#include "db/tables/khatas.h"

namespace qirvane {

class AppDb;

struct CustomerKhataCard {
  db::Khata khata;
  std::optional<QString> itemNote;
  std::optional<QDateTime> effectiveDue;
  bool isInstallment = false;
  qint64 installmentCount = 0;
  qint64 paidInstallmentCount = 0;
  qint64 overduePaisa = 0;
  qint64 nextDuePaisa = 0;
  friend bool operator==(const CustomerKhataCard&, const CustomerKhataCard&) = default;
};

struct CustomerHomeSummary {
  qint64 balancePaisa = 0;
  qint64 receivedPaisa = 0;
  qint64 overduePaisa = 0;
  qint64 nextDuePaisa = 0;
  qint64 khataCount = 0;
  friend bool operator==(const CustomerHomeSummary&, const CustomerHomeSummary&) = default;
};

struct KhataQistInfo {
  qint64 overdueCount = 0;
  qint64 overduePaisa = 0;
  std::optional<qint64> maxDaysLate;
  std::optional<qint64> nextDuePaisa;
  std::optional<QDate> nextDueDate;
  qint64 paidCount = 0;
  qint64 totalCount = 0;
  friend bool operator==(const KhataQistInfo&, const KhataQistInfo&) = default;
};

class CustomerHomeQueries {
 public:
  explicit CustomerHomeQueries(AppDb& db) : db_(db) {}

  std::shared_ptr<Watch<QList<CustomerKhataCard>>> watchCustomerKhataCards(const QString& partyId);
  QList<CustomerKhataCard> customerKhataCards(const QString& partyId, const QDateTime& asOf);
  std::shared_ptr<Watch<CustomerHomeSummary>> watchCustomerHomeSummary(const QString& partyId, bool customerView = false,
                                                                       bool hideSettled = false);
  std::shared_ptr<Watch<CustomerHomeSummary>> watchKhataSummary(const QString& khataId);
  std::shared_ptr<Watch<CustomerHomeSummary>> watchGuaranteeingSummary(const QString& guarantorPartyId);
  std::shared_ptr<Watch<CustomerHomeSummary>> watchGuaranteeingSummaryForUser(const QString& userId, const QString& currency,
                                                                              const QSet<QString>& settledHiddenBusinessIds);
  // One aggregate row over the khatas that satisfy the filter.
  CustomerHomeSummary khataSetSummary(const sql::Sql& filter, const QDateTime& asOf);
  std::shared_ptr<Watch<std::optional<KhataQistInfo>>> watchKhataQistInfo(const QString& khataId);
  std::optional<KhataQistInfo> khataQistInfo(const QString& khataId, const QDateTime& asOf);
  qint64 khataPayPrefillPaisa(const QString& khataId);
  std::shared_ptr<Watch<std::optional<db::CallLog>>> watchLastCallOfKhata(const QString& khataId);
  std::shared_ptr<Watch<QList<db::CallLog>>> watchCallsOfParty(const QString& partyId);
  std::shared_ptr<Watch<std::optional<db::CallLog>>> watchLastCallOfParty(const QString& partyId);

  // Customer view: the khata is not hidden from customers; shop view: not in a hidden group.
  static sql::Sql khataVisibleFor(bool customerView);

 private:
  AppDb& db_;
};

}  // namespace qirvane
