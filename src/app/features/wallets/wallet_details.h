#pragma once
// The details of an account as the screens and the shared text show them: the
// label and value pairs, the name shown first, the holder line and the account
// number in groups of four.
#include <QList>
#include <QString>

#include <utility>

#include "core/l10n/strings.h"
#include "db/tables/wallets.h"

namespace qirvane {

using WalletDetailRow = std::pair<QString, QString>;

// Holder, IBAN, branch code, branch name, then the non-photo extra details.
QList<WalletDetailRow> walletDetailRows(const db::Wallet& wallet, const Strings& strings);
bool walletHasDetails(const db::Wallet& wallet, const Strings& strings);
// Digits, blanks and hyphens with 8 digits or more: the digits in groups of four.
QString prettyAccountNo(const QString& accountNo);
// The provider name when there is one, else the shown name.
QString walletTopName(const db::Wallet& wallet, const QString& shownName);

}  // namespace qirvane
