/*
 * Sorts widths into three classes and gathers the palette colours and easing curves the panels
 * share. Nothing is cached, so a caller asks again after a resize or a theme change.
 */
#include "core/responsive/window_class.h"

#include <QPalette>
#include <QWidget>

#include <cmath>

namespace qirvane {

QString windowClassText(WindowClass c) {
  switch (c) {
    case WindowClass::compact: return QStringLiteral("WindowClass.compact");
    case WindowClass::medium: return QStringLiteral("WindowClass.medium");
    case WindowClass::expanded: return QStringLiteral("WindowClass.expanded");
  }
  return {};
}

WindowClass windowClassForWidth(double width) {
  if (std::isnan(width)) return WindowClass::compact;
  if (width >= 1100) return WindowClass::expanded;
  if (width >= 600) return WindowClass::medium;
  return WindowClass::compact;
}

WindowClass windowClassOf(const QWidget* w) {
  if (!w) return WindowClass::compact;
  // The top-level window counts, not the widget: a 300 px pane in a 1200 px window is still
  // expanded.
  return windowClassForWidth(w->window()->width());
}

bool isWide(const QWidget* w) { return windowClassOf(w) != WindowClass::compact; }

SurfaceColors SurfaceColors::of(const QWidget* w) {
  const QPalette pal = w ? w->palette() : QPalette();
  SurfaceColors c;
  c.surface = pal.color(QPalette::Base);
  c.border = pal.color(QPalette::Mid);
  c.pageBackground = pal.color(QPalette::Window);
  c.mutedText = pal.color(QPalette::PlaceholderText);
  // Lightness runs from 0 to 255, so a page background in the darker half means a dark theme.
  c.dark = pal.color(QPalette::Window).lightness() < 128;
  return c;
}

QEasingCurve emphasizedDecelerate() {
  QEasingCurve c(QEasingCurve::BezierSpline);
  // Two control points, then the end point; the curve starts at (0, 0) and has to end at (1, 1).
  c.addCubicBezierSegment(QPointF(0.05, 0.7), QPointF(0.1, 1.0), QPointF(1.0, 1.0));
  return c;
}

QEasingCurve emphasizedAccelerate() {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.3, 0.0), QPointF(0.8, 0.15), QPointF(1.0, 1.0));
  return c;
}

}  // namespace qirvane
