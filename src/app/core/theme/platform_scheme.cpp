/*
 * Tells whether the desktop is dark: the palette answer is kept from the first call, while
 * GTK_THEME is read again each time and wins when it ends in ":dark".
 */
#include "core/theme/platform_scheme.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPalette>

namespace qirvane {

PlatformScheme& PlatformScheme::instance() {
  static PlatformScheme scheme;
  return scheme;
}

bool PlatformScheme::prefersDark() {
  if (!paletteDark_) {
    const QPalette platform = QGuiApplication::palette();
    paletteDark_ = platform.color(QPalette::Window).lightness() < platform.color(QPalette::WindowText).lightness();
  }
  if (qgetenv("GTK_THEME").endsWith(":dark")) return true;
  return *paletteDark_;
}

}  // namespace qirvane
