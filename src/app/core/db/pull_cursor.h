#pragma once
#include <QString>

#include <optional>

namespace qirvane {

// The exact keyset position of a table's pull: the last pulled row's server time
// text as the server sent it, and its key. Stored as "<stamp>|<id>".
struct PullCursor {
  QString stamp;
  QString id;

  QString encode() const { return stamp + QLatin1Char('|') + id; }
  // Nothing for empty text, a missing, leading or trailing "|", or a time part that is
  // not a date-time or holds one of , ( ) + |.
  static std::optional<PullCursor> decode(const std::optional<QString>& text);

  friend bool operator==(const PullCursor&, const PullCursor&) = default;
};

}  // namespace qirvane
