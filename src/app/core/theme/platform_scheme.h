#pragma once
// Whether the desktop's own colours are dark, for the theme choice "system".
#include <QObject>

#include <optional>

namespace qirvane {

class PlatformScheme {
 public:
  static PlatformScheme& instance();
  // The dark variant the desktop asks of its programs (GTK_THEME naming a ":dark"
  // variant), else the desktop's palette as the program found it, before its own
  // theme replaced it (read on the first call, which the first theme change makes).
  bool prefersDark();

 private:
  PlatformScheme() = default;
  std::optional<bool> paletteDark_;
};

}  // namespace qirvane
