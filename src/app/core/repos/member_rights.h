#pragma once
// The rights a member's writes need, and the check of them inside a write's own
// transaction, read from his membership row as it stands there: a right taken away or a
// membership ended while a form was open refuses the write that form makes, whatever
// the form itself read. The backend judges a member's pushed rows by the same table.
#include <QString>

#include <vector>

#include "core/repos/repo_base.h"

namespace qirvane {

class AppDb;

// How a table's rows come to be written besides by the table's own rights.
enum class TableWrite {
  None,
  EntryPart,    // wallet legs, installments, stock movements and lots: also under the entry rights
  EntryLine,    // sale lines: keyed by the entry rights, and always judged as a part of their entry
  CacheOnly,    // wallets, products, variants: a change of the cached figures alone passes
  CallerStamp,  // edit logs, notifications, approval requests: written as the caller
  SupplierOwed,  // supplier accounts: also made and their owed figure moved by the supplier money rights
};

// Keys are "a|b" (any of them grants), "*" (every live member) or "" (the owner only).
struct TableRule {
  const char* table;
  const char* read;
  const char* add;
  const char* edit;
  const char* trash;
  TableWrite derived = TableWrite::None;
};

inline constexpr const char* kEntryRights = "add_entry|edit_entry|delete_entry";
// The rights whose actions move a wallet's balance or a product's stock.
inline constexpr const char* kCacheWriters =
    "add_entry|edit_entry|delete_entry|manage_stock|record_purchase|supplier_returns|wallet_manual_txn|loan_money|edit_loan_money|"
    "pay_suppliers|pay_employee|manage_expenses|delete_expense";

// The rights whose actions (a bill, a return, a payment, their trash or restore) make a
// supplier's account and move what the shop owes him.
inline constexpr const char* kSupplierOwedWriters = "record_purchase|supplier_returns|pay_suppliers|delete_supplier_record|access_trash";

// Every business table's rule, and the rule of one (none for a table that is no business's).
const std::vector<TableRule>& memberWriteRules();
const TableRule* writeRuleOf(const QString& table);

// Whether the acting user may take the action named by the permission key in the
// business. The business's owner may do anything; a member only what his live, active
// row grants (an ended or turned-off membership grants nothing). A user with no
// membership row at all in the business is not refused here: the owner's own devices
// keep none for him, and a member's device holds his row from its first pull.
// Call it inside the transaction of the write it guards.
bool memberMayWrite(AppDb& db, const QString& businessId, const QString& actorUserId, const QString& key);

// The refusal of a write the signed-in member's rights do not allow: nothing of the
// action was written. Code "no_access"; the table is its detail.
inline constexpr const char* kNoAccessCode = "no_access";
class NoAccess : public AppError {
 public:
  explicit NoAccess(const QString& table) : AppError(QLatin1String(kNoAccessCode), table) {}
};

// Every row a user's action writes asks this before it is written: the user it names as
// its maker or trasher (else the signed-in user), when he is a member (not the owner) of the row's business, needs the table's right for
// that kind of change (an add, an edit, a trash, a restore from the trash), as the
// backend will ask when the row is pushed. Throws NoAccess otherwise. The figures a
// member's own actions move (a wallet's balance, a product's stock) and the parts of an
// entry pass under the rights of those actions.
void requireMemberRight(AppDb& db, const schema::TableDef& table, const schema::ColumnMap& columns, OutboxTx::Write kind);

}  // namespace qirvane
