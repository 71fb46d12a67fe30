/*
 * Turns a declined ledger change into the one sentence the user sees, from the table or by key
 * with an English fallback.
 */
#include "features/common/khata/ledger_texts.h"

namespace qirvane {

QString ledgerRefusalText(const Strings& s, LedgerResult result, bool biggerSettlement) {
  // Checked before the result, so an oversized settlement gets this text whatever code came with
  // it.
  if (biggerSettlement) return s[Txt::discountBiggerThanBalance];
  switch (result) {
    case LedgerResult::KhataClosed:
      return ledgerText(s, QStringLiteral("khClosedNoMoney"), QStringLiteral("This khata is closed - reopen it first"));
    case LedgerResult::BalanceRule:
      return s[Txt::discountBiggerThanBalance];
    case LedgerResult::Missing:
    case LedgerResult::AlreadyTrashed:
      return s[Txt::entryWasDeleted];
    case LedgerResult::NoPermission:
      return ledgerText(s, QStringLiteral("entNoPermission"), QStringLiteral("You are not allowed to do this"));
    case LedgerResult::SettlementEntry:
      return ledgerText(s, QStringLiteral("entSettlementLocked"),
                        QStringLiteral("A closing entry changes only when the khata is reopened"));
    // A result without its own case ends here too, so a new enum value needs a case to get its own
    // words.
    case LedgerResult::WalletUnusable:
    default:
      return s[Txt::entryIntoDeletedAccount];
  }
}

}  // namespace qirvane
