#pragma once
// A typed text as a form stores it.
#include <QString>

#include <optional>

namespace qirvane {

// The text without the spaces around it; none when nothing is left.
inline std::optional<QString> trimmedOrNone(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace qirvane
