/*
 * Text fields that fit their layout to the direction of what is typed. In the single-line fields
 * each text change runs detect(), which calls apply() only when the direction changed or the
 * caller set a new font or alignment. The multi-line field follows the cursor as well and sets its
 * whole document to one direction.
 */
#include "core/text/auto_field.h"

#include <QFontInfo>
#include <QTextOption>
#include <cmath>

#include "core/text/text_direction.h"

namespace qirvane {

// callerFont_ is taken before apply() can replace the font, so the field can return to it when the
// text stops being right-to-left.
AutoField::AutoField(QWidget* parent) : QLineEdit(parent), callerFont_(font()) {
  connect(this, &QLineEdit::textChanged, this, [this] { detect(); });
  detect(true);
}

void AutoField::setCallerFont(const QFont& font) {
  callerFont_ = font;
  detect(true);
}

void AutoField::setCallerAlignment(std::optional<Qt::Alignment> alignment) {
  callerAlignment_ = alignment;
  detect(true);
}

// isReadOnly() is read at the time of the call, so setReadOnly() has to come first for the menu
// and focus changes to take effect.
void AutoField::setObscured(bool obscured) {
  setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  setContextMenuPolicy(obscured && isReadOnly() ? Qt::NoContextMenu : Qt::DefaultContextMenu);
  if (obscured && isReadOnly()) setFocusPolicy(Qt::NoFocus);
}

Qt::Alignment AutoField::defaultAlignment(bool rtl) const {
  if (callerAlignment_) return *callerAlignment_;
  return rtl ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeading | Qt::AlignVCenter;
}

void AutoField::detect(bool force) {
  const auto direction = autoTextDirection(text());
  if (!force && direction == detected_) return;
  detected_ = direction;
  apply();
}

void AutoField::apply() {
  ++rebuilds_;
  const bool rtl = detected_ == Qt::RightToLeft;
  if (rtl) {
    QFont f = callerFont_;
    f.setFamilies({QString::fromLatin1(kNastaliqFamily)});
    // The font is set before the height is worked out, since sizeHint() measures with the current
    // font. QFontInfo gives pixels even for a font sized in points; at 16 pixels the floor is 32.
    setFont(f);
    // Nastaliq needs tall lines: the field is at least twice the font size high.
    setMinimumHeight(std::max(QLineEdit::sizeHint().height(), int(std::ceil(2.0 * QFontInfo(f).pixelSize()))));
  } else {
    setFont(callerFont_);
    setMinimumHeight(0);
  }
  setAlignment(defaultAlignment(rtl));
  // Text with no direction of its own leaves the field to inherit its parent's.
  if (detected_) setLayoutDirection(*detected_);
  else unsetLayoutDirection();
}

AutoFormField::AutoFormField(QWidget* parent) : AutoField(parent) { detect(true); }

Qt::Alignment AutoFormField::defaultAlignment(bool rtl) const {
  return rtl ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeading | Qt::AlignVCenter;
}

// An empty error means valid, also when no validator is set. The signal marks a change only:
// failing twice with the same message emits once.
bool AutoFormField::validate() {
  const QString error = validator_ ? validator_(text()) : QString();
  if (error != error_) {
    error_ = error;
    emit errorChanged(error_);
  }
  return error_.isEmpty();
}

AutoDirectionField::AutoDirectionField(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { detect(); });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { detect(); });
  QTextOption option = document()->defaultTextOption();
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  document()->setDefaultTextOption(option);
}

void AutoDirectionField::detect() {
  const QTextCursor cursor = textCursor();
  // The selection's base offset, clamped to the text.
  const QString all = toPlainText();
  // The anchor is the end of a selection that stays put, so extending the selection does not flip
  // the field.
  const qsizetype at = std::clamp<qsizetype>(cursor.anchor(), 0, all.size());
  const Qt::LayoutDirection d = directionAtCursor(all, at);
  if (d == direction_) return;
  direction_ = d;
  ++rebuilds_;
  QTextOption option = document()->defaultTextOption();
  option.setTextDirection(d);
  option.setAlignment(d == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  const QSignalBlocker block(this);  // a new option re-lays out but changes no text
  document()->setDefaultTextOption(option);
  setLayoutDirection(d);
}

}  // namespace qirvane
