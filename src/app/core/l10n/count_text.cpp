/*
 * Both table lookups end in the first countText, which picks the wording and fills in the number,
 * so zero and negative counts read the plural everywhere.
 */
#include "core/l10n/count_text.h"

namespace qirvane {

QString countText(qint64 n, const QString& one, const QString& many) {
  return fill(n == 1 ? one : many, {{QStringLiteral("{n}"), QString::number(n)}});
}

QString countText(const Strings& s, qint64 n, Txt one, Txt many) { return countText(n, s[one], s[many]); }

QString countKeyed(const Strings& s, qint64 n, const char* key, const char* one, const char* many) {
  const QString k = QString::fromLatin1(key);
  // A key "days" looks up "daysOne" and "days".
  return countText(n, textOr(s.extraTexts(), k + QStringLiteral("One"), QString::fromUtf8(one)),
                   textOr(s.extraTexts(), k, QString::fromUtf8(many)));
}

}  // namespace qirvane
