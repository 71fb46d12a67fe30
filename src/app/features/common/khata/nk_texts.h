#pragma once
// Texts of the khata form, the planner and the settlement sheets that are not fields
// of the text table: keyed texts with their English fallbacks.
#include <QString>

#include "core/l10n/strings.h"

namespace qirvane::nk {

inline const QString& keyed(const Strings& s, const char* key, const QString& fallback) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), fallback);
}

}  // namespace qirvane::nk
