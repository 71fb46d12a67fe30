#pragma once
#include <QColor>
#include <QEasingCurve>
#include <QString>

class QWidget;

namespace qirvane {

enum class WindowClass { compact, medium, expanded };
QString windowClassText(WindowClass c);

// expanded from 1100 logical pixels, medium from 600, compact below (and for a
// width that is not a number).
WindowClass windowClassForWidth(double width);
// The class of the window that holds `w`.
WindowClass windowClassOf(const QWidget* w);
// The one wide-window test: from 600 px on.
bool isWide(const QWidget* w);

// Colours the adaptive containers draw with, read from the application palette so
// that the theme decides them.
struct SurfaceColors {
  QColor surface;
  QColor border;
  QColor pageBackground;
  QColor mutedText;
  bool dark = false;
  static SurfaceColors of(const QWidget* w);
};

// The standard emphasized easing pair of panels and sheets.
QEasingCurve emphasizedDecelerate();
QEasingCurve emphasizedAccelerate();

}  // namespace qirvane
