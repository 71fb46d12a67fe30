#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace qirvane {

// Sets one colour role of a widget's own palette (the rest follows the theme).
inline void tint(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

}  // namespace qirvane
