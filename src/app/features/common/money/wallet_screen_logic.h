#pragma once
// The rules the wallet screens share, kept apart from their widgets: the labels of
// entry sources, account icons, account search, the total card, the account form's
// name, fields and unsaved-change test, and the balance warning of money moves.
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <QHash>
#include <QSet>

#include "core/db/watch.h"

#include "core/l10n/strings.h"
#include "core/repos/wallet_fields.h"
#include "core/repos/wallet_repo.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"
#include "features/common/money/expense_privacy.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

class AppDb;

// The label of an entry's source word; a word without a label is shown unchanged.
QString walletSourceLabel(const Strings& strings, const QString& source);

// The plain name of an account's icon: "point_of_sale" (the drawer), "payments"
// (cash), "account_balance" (bank), "smartphone" (digital wallet), else "wallet".
QString walletIconName(const db::Wallet& wallet);
// The icon as drawn ("style/name"): the named one when the icon set holds it, else the wallet.
QString walletIconPath(const db::Wallet& wallet);
// The icon of an account's kind alone (the drawer too is "cash"): banknotes, a bank
// building, a phone, else a wallet.
QString walletKindIcon(const QString& kind);

// Whether an account matches a query already trimmed and lower-cased (empty: all).
bool walletMatchesQuery(const Strings& strings, const db::Wallet& wallet, const QString& query);

// The total card shows for a viewer with the total right when the list is empty,
// every balance may be shown, or at least two accounts hide every balance.
bool walletTotalCardShown(const QList<db::Wallet>& wallets, const QString& businessId,
                          const WalletGroupPerms& balancePerms, bool canSeeTotal);
qint64 walletTotalBalance(const QList<db::Wallet>& wallets);

// The list after a drag from oldIndex to newIndex (a drop position between items): the
// item goes to newIndex − 1 when it moved down, else to newIndex.
QList<db::Wallet> walletReorder(QList<db::Wallet> wallets, int oldIndex, int newIndex);

// Newest first: date, then created time, then id, all descending.
bool walletTxNewerFirst(const db::WalletTransaction& a, const db::WalletTransaction& b);

// ---- Account form ----------------------------------------------------------------------

struct WalletFormRow {
  QString label;
  QString type = QStringLiteral("text");  // "text", "number" or "photo"
  QString value;                          // the text, or a photo's stored reference
  std::optional<QString> defId;           // the saved field it came from or created
};

struct WalletFormInput {
  QString kind = QStringLiteral("bank");
  QString name, provider, holder, accountNo, iban, branchCode, branchName, opening;
  QList<WalletFormRow> rows;
  std::optional<QDateTime> openingAsOf;
};

enum class WalletNameError { none, accountName, provider };

struct WalletFormName {
  QString name;
  WalletNameError error = WalletNameError::none;
};

bool walletKindHasBranch(const QString& kind);
// The name an account is saved under, or which field lacks one.
WalletFormName walletFormName(const WalletFormInput& in, bool fixedCash, const std::optional<db::Wallet>& stored);
// The rows that carry a value, trimmed, in order (a label alone is not kept).
QList<WalletField> walletFormFields(const QList<WalletFormRow>& rows);
// A stored account's values as the form shows them.
WalletFormInput walletFormInputOf(const db::Wallet& wallet);
bool walletFormDirty(const WalletFormInput& in, const std::optional<db::Wallet>& stored, bool editing, bool saving);
NewWallet walletFormNew(const WalletFormInput& in, const QString& name, const QString& actor, const QString& businessId);
WalletUpdate walletFormUpdate(const WalletFormInput& in, const QString& name, const QString& actor,
                              const db::Wallet& stored, bool fixedCash);

// ---- Money moves ----------------------------------------------------------------------

bool walletSameDay(const QDateTime& a, const QDateTime& b);
// The balance an out-going amount leaves when it is below zero; none otherwise.
std::optional<qint64> walletBelowZero(qint64 available, qint64 typedPaisa, bool goingOut);
// "This takes the balance below zero", with the resulting balance when it may be shown.
QString walletBelowZeroText(const Strings& strings, qint64 result, bool balanceAllowed, const QString& currency);
// A wallet's balance without the effect of the record being edited.
qint64 walletAvailableForEdit(qint64 balance, const std::optional<db::WalletTransaction>& edited);

struct WalletMoveForm {
  QString amount, note, dir;
  QDateTime date;
};
bool walletMoveDirty(const WalletMoveForm& f, const std::optional<db::WalletTransaction>& loaded, bool editing,
                     bool saving);

// A khata entry the viewer may not read (assigned customers only).
bool walletEntryRestricted(const db::WalletTransaction& tx, const std::optional<QString>& assignedUser,
                           const std::optional<QSet<QString>>& assignedIds);
// The title of an entry row: "Personal expense", the source label, or the note.
QString walletEntryTitle(const Strings& strings, const db::WalletTransaction& tx, ZaatiMask mask, bool restricted);

// ---- One account's list ----------------------------------------------------------------

// What the list of one account shows, in order.
struct WalletListItem {
  enum class Kind { header, row, opening };
  Kind kind = Kind::row;
  QDate day;     // headers and the opening row
  int row = -1;  // an index into the rows given
};
// Day headers (unless sorted by amount) and the starting balance placed at its day
// in a newest-first list: before the first row of an earlier day, or at the end.
QList<WalletListItem> walletGroupRows(const QList<db::WalletTransaction>& rows, bool byDay,
                                      const std::optional<QDate>& openingDay);
// "Today", "Yesterday" or dd/MM/yyyy.
QString walletDayLabel(const Strings& strings, const QDate& day, const QDateTime& now);
// The balance just after each loaded row (newest first), from the cached balance.
QHash<QString, qint64> walletRunningBalances(const QList<db::WalletTransaction>& rows, qint64 cachedBalance);
QDate walletOpeningDay(const db::Wallet& wallet);
// Live rows of the wallet before the transaction in newest-first order; none when the
// transaction is missing, trashed or of another wallet.
std::optional<int> walletTxRankNewest(AppDb& db, const QString& walletId, const QString& txId);
// Sources a hand-made row may have: these can be deleted from an account's list.
bool walletTxDeletable(const QString& source);

// The name shown for the creator of an entry: "Me" for the signed-in user, the member's
// stored name (else phone) for a staff member of the business, "—" otherwise.
QString walletAddedByLabel(AppDb& db, const Strings& strings, const std::optional<QString>& businessId,
                           const QString& userId);

// The currency of a business ("PKR" when there is none).
QString walletCurrencyOf(AppDb& db, const std::optional<QString>& businessId);

}  // namespace qirvane
