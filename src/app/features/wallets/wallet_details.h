#pragma once
// The details of an account as the screens and the shared text show them: the
// label and value pairs, the name shown first, the holder line and the account
// number in groups of four.
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include <QByteArray>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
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

// The holder line: the account title, else the shown name unless it is already on top;
// nothing when the layout hides the title.
QString walletHolderOnce(const db::Wallet& wallet, const QString& shownName, const pdf::PdfDocConfig* config);
// The pairs under a card's rule, as the layout allows (all without a layout).
QList<WalletDetailRow> walletCardRows(const db::Wallet& wallet, const Strings& strings, const pdf::PdfDocConfig* config);
// The accounts worth sharing: not the built-in cash, with a number or details.
QList<db::Wallet> walletShareCandidates(const QList<db::Wallet>& wallets, const Strings& strings);
// The payment details as a message.
QString walletDetailsText(const pdf::PdfDocConfig& config, const Strings& strings,
                          const std::optional<QString>& businessName, const QList<db::Wallet>& accounts,
                          const QString& webAddress);
// The details document: one receipt-wide page, cards or slim rows.
QByteArray buildWalletDetailsPdfBytes(const pdf::ChromeInputs& chrome, const Strings& strings,
                                      const QList<db::Wallet>& wallets,
                                      std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

}  // namespace qirvane
