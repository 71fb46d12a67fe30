#pragma once
// Texts the ledger screens look up by key, and the message for a refused change.
#include <QString>

#include "core/l10n/strings.h"
#include "core/repos/entry_repo.h"

namespace qirvane {

// The keyed text, or the screen's own English text when the key is missing.
inline QString ledgerText(const Strings& s, const QString& key, const QString& fallback) {
  return textOr(s.extraTexts(), key, fallback);
}

// What the user is told when the repository declined a change of an entry. A larger
// settlement is named as such; every other refusal names its own reason.
QString ledgerRefusalText(const Strings& s, LedgerResult result, bool biggerSettlement);

}  // namespace qirvane
