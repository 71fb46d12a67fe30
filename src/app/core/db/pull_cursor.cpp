/*
 * Splits stored pull position text into its time and key, giving nothing rather than half a
 * position when either part is unusable.
 */
#include "core/db/pull_cursor.h"

#include "core/util/time_util.h"

namespace qirvane {

std::optional<PullCursor> PullCursor::decode(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  // Only the first bar splits, so the key may itself hold one.
  const qsizetype bar = text->indexOf(QLatin1Char('|'));
  if (bar <= 0 || bar == text->size() - 1) return std::nullopt;
  const QString stamp = text->left(bar);
  for (QChar ch : {QLatin1Char(','), QLatin1Char('('), QLatin1Char(')'), QLatin1Char('+'), QLatin1Char('|')}) {
    if (stamp.contains(ch)) return std::nullopt;
  }
  if (!parseIsoLenient(stamp)) return std::nullopt;
  return PullCursor{stamp, text->mid(bar + 1)};
}

}  // namespace qirvane
