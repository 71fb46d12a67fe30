#pragma once
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/text/auto_text.h"

class QPainter;
class QWidget;

// Small helpers shared by the common controls: curves, fonts, painting and the
// current text table.
namespace qirvane::controls {

// The standard curves by name (cubic Béziers).
QEasingCurve easeOut();       // (0, 0, 0.58, 1)
QEasingCurve easeOutCubic();  // (0.215, 0.61, 0.355, 1)
QEasingCurve easeOutBack();   // a slight overshoot

// A font of `px` logical pixels and a CSS-like weight (400 regular, 700 bold).
QFont fontPx(qreal px, int weight = 400);
// The same size as a style sheet's declaration ("font-size: 9.375pt;"). A style sheet
// reads a size in pixels only when it is whole: "12.5px" is dropped and leaves the
// default font.
QString cssFontSize(qreal px);
QColor withAlpha(QColor c, qreal opacity);

// Draws text with AutoText rules (script runs, direction, elision) in rect,
// vertically centred; answers the size it took.
QSizeF drawText(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                int maxLines = 1, Qt::Alignment horizontal = Qt::AlignLeading, qreal lineHeight = 0);
// The natural one-line width of a text in a font.
qreal textWidth(const QString& text, const QFont& font);
// The content of an AutoText label of one font and colour; maxLines 0 wraps without a limit.
AutoTextContent labelContent(const QString& text, const QFont& font, const QColor& color, int maxLines = 1);

// A soft drop shadow under a rounded rectangle (offset, blur, colour).
void paintShadow(QPainter* p, const QRectF& rect, qreal radius, const QColor& color, QPointF offset, qreal blur,
                 qreal spread = 0);

// The user's text scaling (1 = normal).
double textScale();
void setTextScale(double scale);

// The controls read their own texts from qirvane::currentStrings() (the window's
// language, core/l10n/language_notifier.h).

}  // namespace qirvane::controls

class QDialog;

namespace qirvane {

// What every dialog gets before it shows (runDialog does it; a dialog its caller opens
// itself calls it): Enter presses the one filled button (never a red one) unless the
// dialog named a default of its own. Escape dismisses every dialog already.
void defaultToFilledButton(QDialog* dialog);

}  // namespace qirvane
