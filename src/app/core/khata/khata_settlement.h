#pragma once
// Settling a khata: closing it as paid, with a discount or as a loss, reopening it, and
// a discount on a running khata. Every operation is one user action (one transaction):
// it reads the khata's balance inside the write and refuses, with KhataBalanceChanged,
// to settle a balance other than the one the user confirmed.
//
// A close records the ids of the settlement entries and loss expenses it wrote in the
// khata's edit log ("close_marker_ids", "close_expense_ids"); reopening trashes exactly
// those, so discounts given while the khata ran stay.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "core/repos/wallet_legs.h"
#include "db/tables/khatas.h"

namespace qirvane {
class AppDb;
class EntryRepo;
class KhataRepo;
class ExpenseRepo;
class ExpenseCategoryRepo;
}  // namespace qirvane

namespace qirvane::khata {

// The balance found at the moment of writing is not the one the user saw, or no
// longer allows the settlement.
struct KhataBalanceChanged : std::exception {
  explicit KhataBalanceChanged(qint64 balance) : balancePaisa(balance) {}
  qint64 balancePaisa;
  const char* what() const noexcept override { return "khata_balance_changed"; }
};

struct SettlementRepos {
  AppDb& db;
  EntryRepo& entries;
  KhataRepo& khatas;
  ExpenseRepo* expenses = nullptr;
  ExpenseCategoryRepo* categories = nullptr;
};

struct DiscountClose {
  QString actorUserId;
  std::optional<QString> deviceId;
  QString khataId;
  std::optional<QList<WalletLeg>> legs;
  qint64 receivedPaisa = 0;
  std::optional<QString> paymentType;
  qint64 balancePaisa = 0;
};

struct LossClose {
  QString actorUserId;
  bool recordExpense = false;
  std::optional<QString> deviceId;
  QString khataId;
  QString partyName;
  qint64 balancePaisa = 0;
};

struct RunningDiscount {
  QString actorUserId;
  qint64 discountPaisa = 0;
  std::optional<QString> deviceId;
  qint64 seenBalancePaisa = 0;
  QString khataId;
  QString note;
};

class KhataSettlement {
 public:
  explicit KhataSettlement(SettlementRepos repos) : r_(repos) {}

  // Throws KhataBalanceChanged when the balance is not 0. False when the khata is gone.
  bool closeAsPaid(const QString& actorUserId, const QString& khataId);
  // The discount entry's id; none when the customer paid it all or nothing was owed.
  std::optional<QString> closeWithDiscount(const DiscountClose& a);
  // The loss entry's id; none when nothing was owed.
  std::optional<QString> closeAsLoss(const LossClose& a);
  // False, changing nothing, when a loss expense would have to go and the user may not
  // manage expenses.
  bool reopen(const QString& actorUserId, bool mayTrashExpenses, const QString& khataId);
  // The discount entry's id; none when nothing was written (a discount under 1 paisa, or
  // a khata that is gone, trashed or closed).
  std::optional<QString> discountRunning(const RunningDiscount& a);

  // What the khata's last close recorded.
  struct CloseRecord {
    QStringList markerIds;
    QStringList expenseIds;
  };
  std::optional<CloseRecord> lastCloseRecord(const QString& khataId);

 private:
  db::Khata liveKhataWithBalance(const QString& khataId, qint64 expected);
  void recordClose(const db::Khata& khata, const QString& actorUserId, const QString& reason, const CloseRecord& rec);
  QString addSettlement(const QString& actor, const db::Khata& k, const std::optional<QString>& deviceId, qint64 amount,
                        const QString& settlement, const QDateTime& at);

  SettlementRepos r_;
};

}  // namespace qirvane::khata
