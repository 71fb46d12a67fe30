#pragma once
// The trash list without widgets: the kinds of trashed record, the rows built from
// the watched sources (titles, subtitles, which rows this user may bring back), the
// kind and day filters, and the plan of a "delete forever" grouped per purge call.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "core/db/queries/trash_queries.h"
#include "core/repos/supplier_repo.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

namespace qirvane {

class Strings;

// In this order: the index of the row icons and of the kind chips.
enum class TrashKind {
  customers,
  khatas,
  entries,
  products,
  variations,
  wallets,
  walletEntries,
  expenses,
  suppliers,
  purchases,
  supplierPayments,
  loanPeople,
  loanLines,
};
inline constexpr int kTrashKindCount = 13;

struct TrashRow {
  std::optional<QDateTime> deletedAt;
  QString id;
  TrashKind kind = TrashKind::customers;
  // Whether this user may bring the record back (the screen runs the restore by kind and id).
  bool mayRestore = false;
  QString subtitle;
  QString title;
};

struct TrashLoanLine {
  QString personName;
  db::LoanTxn row;
  friend bool operator==(const TrashLoanLine&, const TrashLoanLine&) = default;
};

// What the watched sources delivered; a source that has not delivered is empty.
struct TrashSources {
  QList<db::Party> customers;
  QHash<QString, qint64> partyBalances;
  QList<db::Khata> khatas;
  QList<TrashedEntry> entries;
  QList<db::Product> products;
  QList<TrashedVariant> variants;
  QList<db::Wallet> wallets;
  QList<db::WalletTransaction> walletTx;
  QList<db::Expense> expenses;
  std::optional<QList<db::ExpenseCategory>> categories;  // none until loaded
  QList<db::LoanPerson> loanPeople;
  QList<TrashLoanLine> loanLines;
  QList<db::Party> suppliers;
  QList<SupplierRepo::NamedPurchase> purchases;
  QList<SupplierRepo::NamedPayment> payments;
  QHash<QString, QString> memberNames;  // user id -> "_name", else "_phone"
  QString currency;
};

// Who looks: the owner's mode, and the permission keys this user holds.
struct TrashViewer {
  bool owner = true;
  QSet<QString> perms;
  bool has(const char* key) const { return owner || perms.contains(QString::fromLatin1(key)); }
};

// Every permission key the list reads (for listening to their changes).
QStringList trashPermissionKeys();

// The rows, newest deletion first (rows without a time last); plain data, so it can be
// built off the UI thread.
QList<TrashRow> buildTrashFeed(const Strings& s, const TrashSources& src, const TrashViewer& viewer);

// The expenses without those of a hidden category (expenses without one stay).
QList<db::Expense> visibleTrashedExpenses(const QList<db::Expense>& expenses, const QSet<QString>& hiddenCategoryIds);

// ---- filters ----

enum class TrashPeriod { all, today, yesterday, custom };

struct TrashFilter {
  std::optional<TrashKind> kind;
  TrashPeriod period = TrashPeriod::all;
  std::optional<QDate> start;
  std::optional<QDate> end;
  bool active() const { return kind.has_value() || period != TrashPeriod::all; }
  friend bool operator==(const TrashFilter&, const TrashFilter&) = default;
};

// The rows the filter keeps, in the feed's order; `today` is the local day.
QList<TrashRow> applyTrashFilter(const QList<TrashRow>& rows, const TrashFilter& f, const QDate& today);
bool trashInPeriod(const std::optional<QDateTime>& deletedAt, const TrashFilter& f, const QDate& today);

QString trashKindLabel(const Strings& s, TrashKind kind);
QString trashPeriodLabel(const Strings& s, const TrashFilter& f);
// The kinds offered in the filter sheet.
bool trashKindVisible(TrashKind kind, const TrashViewer& viewer);
// The strip's words: the kind, then the period; empty when no filter is set.
QString trashFilterStrip(const Strings& s, const TrashFilter& f);

// ---- delete forever ----

// The families of purge calls, in their own order.
enum class TrashPurgeArm {
  customers,
  khatas,
  entries,
  products,
  wallets,
  walletEntries,
  expenses,
  suppliers,
  purchases,
  supplierPayments,
  variations,
  loanPeople,
  loanLines,
};

TrashPurgeArm trashPurgeArmOf(TrashKind kind);
QString trashPurgeSubject(TrashPurgeArm arm);

// Arms in the order of their first row in the list, each with its ids; ids of no
// listed row are dropped.
using TrashPurgePlan = QList<std::pair<TrashPurgeArm, QStringList>>;
TrashPurgePlan trashPurgePlan(const QList<TrashRow>& rows, const QSet<QString>& ids);

// The confirmation's message for the plan ("all" when the whole list was meant).
QString trashDeleteMessage(const TrashPurgePlan& plan, bool all);
// The bulk restore's confirmation message.
QString trashRestoreMessage(int count);

}  // namespace qirvane
