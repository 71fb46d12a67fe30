#pragma once
// How a count is joined to its noun: one rule for every such text of the table. A count
// of exactly one reads the singular text, every other count (none, two, more) the
// plural; "{n}" in either stands for the count. Tokens other than "{n}" are left for
// the caller to fill.
#include <QString>

#include "core/l10n/strings.h"

namespace qirvane {

QString countText(qint64 n, const QString& one, const QString& many);
// A count text of the fields: `one` is the singular field beside the plural `many`.
QString countText(const Strings& s, qint64 n, Txt one, Txt many);
// A count text of the keyed texts: the plural under `key`, the singular under `key` + "One";
// the English given stands in for a key the table lacks.
QString countKeyed(const Strings& s, qint64 n, const char* key, const char* one, const char* many);

}  // namespace qirvane
