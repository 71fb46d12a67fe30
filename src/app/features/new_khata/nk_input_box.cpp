/*
 * Wraps a line edit, a multi-line text edit or a label in a painted box and makes the whole box
 * act as one control. The constructor takes the input as a child and watches it through an event
 * filter, which repaints the border on focus changes and realigns the caption when the input is
 * shown or resized. A click runs the tap action if there is one, and otherwise gives the focus to
 * an editable input. The kind of input is found by cast wherever it matters, so a further kind has
 * to be added at those casts.
 */
#include "features/new_khata/nk_input_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/money/wallet_controls.h"

namespace qirvane {

// The input is used unchecked and must not be null; setParent() below makes the box its owner.
NkInputBox::NkInputBox(QWidget* input, QString icon, QWidget* parent)
    : QWidget(parent), input_(input), icon_(std::move(icon)) {
  const bool multiline = qobject_cast<QPlainTextEdit*>(input) != nullptr;
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 8, 6, multiline ? 4 : 8);
  row_->setSpacing(10);
  mark_ = new QLabel(this);
  mark_->setFixedSize(20, 20);
  mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A one-line box centres its mark; a note's mark stands at the caption.
  row_->addWidget(mark_, 0, multiline ? Qt::AlignTop : Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setContentsMargins(0, 0, 0, 0);
  words->setSpacing(multiline ? 0 : 2);
  caption_ = new QLabel(this);
  caption_->setFont(controls::fontPx(12, 600));
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The box, not its caption, decides the width.
  caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  words->addWidget(caption_);
  input->setParent(this);
  input->installEventFilter(this);
  if (auto* line = qobject_cast<QLineEdit*>(input)) {
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
  } else if (auto* note = qobject_cast<QPlainTextEdit*>(input)) {
    // The note's text starts under the caption, not a margin further in.
    note->document()->setDocumentMargin(2);
  } else if (auto* label = qobject_cast<QLabel*>(input)) {
    // A read-only box (a date): a smaller caption over the value in one line, shrunk to fit.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMinimumHeight(22);
    caption_->setFont(controls::fontPx(11, 600));
    label->setFont(controls::fontPx(16, 600));
    new ShrinkLabelToFit(label, 16);
  }
  input->show();
  words->addWidget(input);
  row_->addLayout(words, 1);
  setAttribute(Qt::WA_Hover);
  retheme();
  // With the box as context, the connection ends when the box is destroyed.
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &NkInputBox::retheme);
}

// The input is a child and is deleted only after this body, by the QWidget destructor. Without the
// filter, its last events no longer go to a half-destroyed box. The QPointer reads null if the
// input went first.
NkInputBox::~NkInputBox() {
  if (input_) input_->removeEventFilter(this);
}

void NkInputBox::setCaption(const QString& caption) {
  caption_->setText(caption);
  caption_->setAccessibleName(caption);
  // A name the input already has is kept.
  if (input_ && input_->accessibleName().isEmpty()) input_->setAccessibleName(caption);
}

void NkInputBox::setIcon(const QString& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  retheme();
}

void NkInputBox::addTrailing(QWidget* control) {
  control->setParent(this);
  row_->addWidget(control, 0, qobject_cast<QPlainTextEdit*>(input_.data()) ? Qt::AlignTop : Qt::AlignVCenter);
}

// Only a box around a label takes the focus for its tap action. Around an editable input the box
// gets NoFocus, so Tab goes to the input and not to the box as well.
void NkInputBox::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setFocusPolicy(onTap_ && qobject_cast<QLabel*>(input_.data()) ? Qt::StrongFocus : Qt::NoFocus);
}

void NkInputBox::keyPressEvent(QKeyEvent* e) {
  if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    onTap_();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void NkInputBox::focusInEvent(QFocusEvent* e) {
  // The border follows focusedLook(), so a focus change needs a repaint.
  update();
  QWidget::focusInEvent(e);
}

void NkInputBox::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

// A label counts as read-only, and so does an input that has been deleted, so a click does not try
// to focus it.
bool NkInputBox::readOnly() const {
  if (auto* line = qobject_cast<QLineEdit*>(input_.data())) return line->isReadOnly();
  if (auto* note = qobject_cast<QPlainTextEdit*>(input_.data())) return note->isReadOnly();
  return true;
}

// A read-only line can still hold the focus, but the border then stays plain, as nothing can be
// typed there.
bool NkInputBox::focusedLook() const { return hasFocus() || (input_ && input_->hasFocus() && !readOnly()); }

void NkInputBox::retheme() {
  const SkyTokens& t = sky();
  mark_->setPixmap(icon_.isEmpty() ? QPixmap() : IconRegistry::pixmap(icon_, 20, t.muted, devicePixelRatioF()));
  // A hidden mark takes no room in the layout, so the words move to the left edge.
  mark_->setVisible(!icon_.isEmpty());
  QPalette cp = caption_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  caption_->setPalette(cp);
  if (auto* line = qobject_cast<QLineEdit*>(input_.data())) {
    line->setFont(controls::fontPx(15, 500));
    // The transparent background lets the box's own fill show through the input.
    line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                            .arg(t.ink.name()));
  } else if (auto* note = qobject_cast<QPlainTextEdit*>(input_.data())) {
    note->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }").arg(t.ink.name()));
  }
  update();
}

// Works out where the input's text begins and indents the caption to match. A frameless line
// without a text margin gives 0 + 2 = 2; a note whose viewport starts at 0 gives 0 plus its
// document margin of 2, the same place.
void NkInputBox::alignCaption() {
  int x = 0;
  if (auto* line = qobject_cast<QLineEdit*>(input_.data())) {
    // A line edit keeps two pixels of its own before the text margin.
    x = line->textMargins().left() + 2 +
        (line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line) : 0);
  } else if (auto* note = qobject_cast<QPlainTextEdit*>(input_.data())) {
    x = note->viewport()->geometry().left() + qRound(note->document()->documentMargin());
  }
  // Setting an indent asks for a new layout, so an unchanged one is left alone; this runs during
  // resizes.
  if (caption_->indent() != x) caption_->setIndent(x);
}

// Only watches: the event is passed on, so the input still handles it itself.
bool NkInputBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == input_) {
    switch (e->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut: update(); break;
      case QEvent::Polish:
      case QEvent::Show:
      case QEvent::Resize: alignCaption(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool NkInputBox::event(QEvent* e) {
  if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
    // A box that opens something on a tap looks like it can be pressed.
    setCursor(onTap_ ? Qt::PointingHandCursor : readOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
  }
  return QWidget::event(e);
}

// The press is the box's own: it never falls through to the form, which would take the
// focus away.
void NkInputBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) e->accept();
  else QWidget::mousePressEvent(e);
}

void NkInputBox::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the box cancels the tap, as with a button.
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return QWidget::mouseReleaseEvent(e);
  if (onTap_) {
    onTap_();
  } else if (input_ && !readOnly()) {
    input_->setFocus(Qt::MouseFocusReason);
  }
  e->accept();
}

void NkInputBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFieldBox(&p, QRectF(rect()), focusedLook());
}

}  // namespace qirvane
