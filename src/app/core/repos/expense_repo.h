#pragma once
// The business's expenses: paid from one or more wallets (legs with source "expense"),
// edited (legs rewritten only when the money moved differently), trashed and restored
// with their legs; the expenses other records write on their own behalf under derived
// ids; and the expense side of wallet healing.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/repos/approval_seam.h"
#include "core/repos/expense_filter.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "core/util/payload.h"
#include "db/tables/expenses.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

QString expenseReminderIdFor(const QString& expenseId);
QString salaryDueExpenseIdFor(const QString& key);
QString stockLossExpenseIdFor(const QString& key);
QString khataLossExpenseIdFor(const QString& key);
QString loanLossExpenseIdFor(const QString& key);

struct ExpenseEdit {
  qint64 amountPaisa = 0;
  std::optional<QString> categoryId;
  std::optional<QDateTime> dueDate;
  QDateTime expenseDate;
  std::optional<QList<WalletLeg>> legs;
  std::optional<QString> note;
  std::optional<QString> paidBy;
  std::optional<QString> photoUrl;
  QString status = QStringLiteral("paid");
  std::optional<QString> legNote;
  std::optional<std::optional<QString>> legacyCategory;  // given: replaces the legacy text
  bool queueApproval = true;
  std::optional<QString> summary;
  std::optional<QString> walletId;
  // From a form: the expense and its split as the form loaded them. Only what the user
  // changed against them is written onto what stands now (another device's change pulled
  // meanwhile stays); a field changed elsewhere too meanwhile, to another value, refuses
  // with ChangedMeanwhile and nothing is written. None writes every field.
  std::optional<db::Expense> asLoaded;
  std::optional<QList<WalletLeg>> legsAsLoaded;
};

class ExpenseRepo {
 public:
  // Cancels an expense's pending reminder (expense id, actor); run after a trash.
  using ReminderCancel = std::function<void(const QString& reminderId, const QString& actorUserId)>;

  explicit ExpenseRepo(AppDb& db, ApprovalQueue* approvals = nullptr, ReminderCancel cancelReminder = {});

  std::optional<db::Expense> get(const QString& id);
  std::shared_ptr<Watch<std::optional<db::Expense>>> watchExpense(const QString& id);

  std::optional<QString> add(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                             const std::optional<QString>& categoryId, const QDateTime& date,
                             const std::optional<QString>& legNote, const std::optional<QList<WalletLeg>>& legs,
                             const std::optional<QString>& note, const std::optional<QString>& photoUrl,
                             const std::optional<QString>& summary);
  bool edit(const QString& id, const QString& actorUserId, const ExpenseEdit& e);
  // The wallets the expense is paid from now, as its live legs hold them.
  QList<WalletLeg> paidLegs(const QString& id);
  bool trash(const QString& id, const QString& actorUserId, bool queueApproval = true);
  bool restore(const QString& id, const QString& actorUserId);
  bool restoreLeglessKharcha(const QString& id, const QString& actorUserId);
  void cancelExpenseReminder(const QString& id, const QString& actorUserId);

  static Payload undoMapOf(const db::Expense& row);
  Payload undoMapWithLegs(const db::Expense& row);

  // Expenses written for another record, under ids derived from its key.
  std::optional<QString> addWrittenPayKharcha(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                              const std::optional<QString>& categoryId, const QString& employeeId,
                                              const QDateTime& date, const std::optional<QString>& note,
                                              const QString& key);
  std::optional<QString> addStockLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                      const std::optional<QString>& categoryId, const QDateTime& date,
                                      const QString& key, const std::optional<QString>& note);
  std::optional<QString> addKhataLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                      const std::optional<QString>& categoryId, const QDateTime& date,
                                      const QString& key, const std::optional<QString>& note);
  std::optional<QString> addLoanLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                     const std::optional<QString>& categoryId, const QDateTime& date,
                                     const std::optional<QString>& note, const QString& key);

  void healExpenseLegsForWallet(const QString& walletId, const QString& actorUserId);

  // Lists and totals under a filter; hideIds are left out entirely, personalIds are the
  // personal categories.
  // The list, totals and day totals as reads on a given connection (a background
  // run's own): the condition is built on the calling thread, the read touches
  // nothing but the connection it gets.
  template <typename T>
  using ConnectionRead = std::function<T(sqlite::Connection&)>;
  static ConnectionRead<QList<db::Expense>> expensesQuery(const QString& businessId, const ExpenseFilter& filter,
                                                          int limit, const QSet<QString>& hideIds,
                                                          const QSet<QString>& personalIds,
                                                          const ExpenseSearchScope& scope);
  // The same list from row `offset` on, at most `limit` rows (a later page).
  using RangeRead = std::function<QList<db::Expense>(sqlite::Connection&, int offset, int limit)>;
  static RangeRead expensesRangeQuery(const QString& businessId, const ExpenseFilter& filter,
                                      const QSet<QString>& hideIds, const QSet<QString>& personalIds,
                                      const ExpenseSearchScope& scope);
  static ConnectionRead<ExpenseTotals> expenseTotalsQuery(const QString& businessId, const ExpenseFilter& filter,
                                                          const QSet<QString>& personalIds,
                                                          const QSet<QString>& hideIds,
                                                          const ExpenseSearchScope& scope);
  static ConnectionRead<QMap<QDate, qint64>> expenseDayTotalsQuery(const QString& businessId,
                                                                   const ExpenseFilter& filter,
                                                                   const QSet<QString>& hideIds,
                                                                   const QSet<QString>& personalIds,
                                                                   const ExpenseSearchScope& scope);
  // Paid sums grouped by "category", "wallet" or "paid_by" (no key: ""); sums under 1
  // paisa are left out.
  static ConnectionRead<QHash<QString, qint64>> expenseGroupTotalsQuery(const QString& businessId, const ExpenseFilter& filter,
                                                                       const QString& groupBy, const QSet<QString>& personalIds,
                                                                       const QSet<QString>& hideIds, const ExpenseSearchScope& scope);
  std::shared_ptr<Watch<QList<db::Expense>>> watchExpenses(const QString& businessId, const ExpenseFilter& filter,
                                                           int limit, const QSet<QString>& hideIds = {},
                                                           const QSet<QString>& personalIds = {},
                                                           const ExpenseSearchScope& scope = {});
  std::shared_ptr<Watch<ExpenseTotals>> watchExpenseTotals(const QString& businessId, const ExpenseFilter& filter,
                                                           const QSet<QString>& personalIds,
                                                           const QSet<QString>& hideIds = {},
                                                           const ExpenseSearchScope& scope = {});
  std::shared_ptr<Watch<QHash<QString, qint64>>> watchExpenseGroupTotals(const QString& businessId,
                                                                         const ExpenseFilter& filter,
                                                                         const QString& groupBy,
                                                                         const QSet<QString>& personalIds,
                                                                         const QSet<QString>& hideIds = {},
                                                                         const ExpenseSearchScope& scope = {});
  std::shared_ptr<Watch<QMap<QDate, qint64>>> watchExpenseDayTotals(const QString& businessId,
                                                                    const ExpenseFilter& filter,
                                                                    const QSet<QString>& hideIds,
                                                                    const QSet<QString>& personalIds,
                                                                    const ExpenseSearchScope& scope);
  std::shared_ptr<Watch<QList<db::Expense>>> watchTrashedExpenses(const QString& businessId);

 private:
  std::optional<QString> addDerived(const QString& id, const QString& actorUserId, qint64 amountPaisa,
                                    const QString& businessId, const std::optional<QString>& categoryId,
                                    const std::optional<QString>& employeeId, const QDateTime& date,
                                    const std::optional<QString>& note);
  bool deriveLegs(const db::Expense& row, const QString& actorUserId,
                  const std::optional<QList<WalletLeg>>& legs = std::nullopt,
                  const std::optional<QString>& legNote = std::nullopt);
  std::optional<QList<WalletLeg>> legsOf(const std::optional<QList<WalletLeg>>& legs,
                                         const std::optional<QString>& walletId, qint64 amount);
  bool legsUsable(const std::optional<QList<WalletLeg>>& legs);
  void offer(const ApprovalOffer& o);

  AppDb& db_;
  WalletOps ops_;
  ApprovalQueue* approvals_;
  ReminderCancel cancelReminder_;
};

}  // namespace qirvane
