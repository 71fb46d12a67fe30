#pragma once
#include <QString>
#include <optional>

namespace qirvane {

// The number written in a stored colour text such as "#1E88E5" or "1e88e5" (the
// '#' dropped, blanks trimmed); nothing for empty or non-hex text. Each colour
// column decides what it does with values past 24 bits.
inline std::optional<qulonglong> hexColourValue(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString hex = *text;
  hex.remove(QLatin1Char('#'));
  hex = hex.trimmed();
  if (hex.isEmpty()) return std::nullopt;
  bool ok = false;
  const qulonglong n = hex.toULongLong(&ok, 16);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace qirvane
