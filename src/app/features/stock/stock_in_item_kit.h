/*
 * Builds the labels and number boxes of the item page in one look, with texts that come from the
 * current language or a given fallback.
 */
#pragma once
// The small pieces the item page's files share: its texts, number boxes, captions and
// muted lines.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QString>
#include <QWidget>

#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane::siikit {

inline constexpr int kItemWidth = 720;
inline constexpr auto kLooseKey = "loose";

inline QString iiText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
inline QString ivText(const char* key, const char* fallback) { return iiText(key, fallback); }

// The validator admits digits and one point, so "7", "7." and ".5" pass, but so do "" and ".";
// whoever parses the text must cope with those.
inline QLineEdit* iiNumberField(QWidget* parent, const QString& name, const QString& hint) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setPlaceholderText(hint);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
  e->setMinimumHeight(40);
  return e;
}

// The muted colour is copied into the palette here, so a later theme change needs a new caption or
// a new colour set on it.
inline QLabel* iiCaption(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setFont(controls::fontPx(12.5, 700));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

// Sets both text roles so that the same call colours labels, which draw with WindowText, and
// buttons, which draw with ButtonText.
inline void ivColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
}

inline QLabel* ivSmall(QWidget* parent, const QString& name, qreal px = 12.5, int weight = 400) {
  auto* l = new QLabel(parent);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setFont(controls::fontPx(px, weight));
  l->setWordWrap(true);
  ivColour(l, sky().muted);
  return l;
}

}  // namespace qirvane::siikit
