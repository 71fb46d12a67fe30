/*
 * Matches earlier notes against the text of a single-line or multi-line field and paints the hits
 * as a clickable list. Each change of the field runs onText, which recomputes the list and shows
 * or hides the box; painting and the mouse then address that list by row number. A chosen note is
 * remembered, so the box stays closed until the text differs from it.
 */
#include "features/common/kit/note_suggest_box.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

QStringList noteMatches(const QString& typed, const QStringList& notes, int mostShown) {
  const QString q = typed.trimmed().toLower();
  if (q.isEmpty() || mostShown <= 0) return {};
  QStringList prefix, inner;
  for (const QString& note : notes) {
    const QString low = note.toLower();
    if (low == q) continue;
    if (low.startsWith(q)) prefix << note;
    else if (low.contains(q)) inner << note;
    // Only prefix hits may end the walk: a later note that starts with the text still outranks
    // every inner hit found so far.
    if (prefix.size() >= mostShown) break;
  }
  return (prefix + inner).mid(0, mostShown);
}

// The unused bool keeps this shared constructor apart from the public ones, which connect the
// field's own signal and then call onText for text already present.
NoteSuggestBox::NoteSuggestBox(QWidget* field, QStringList notes, int mostShown, QWidget* parent, bool)
    : QWidget(parent), field_(field), notes_(std::move(notes)), mostShown_(mostShown) {
  setObjectName(QStringLiteral("noteSuggestBox"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

NoteSuggestBox::NoteSuggestBox(QLineEdit* field, QStringList notes, int mostShown, QWidget* parent)
    : NoteSuggestBox(static_cast<QWidget*>(field), std::move(notes), mostShown, parent, true) {
  if (field) connect(field, &QLineEdit::textChanged, this, &NoteSuggestBox::onText);
  onText();
}

NoteSuggestBox::NoteSuggestBox(QPlainTextEdit* field, QStringList notes, int mostShown, QWidget* parent)
    : NoteSuggestBox(static_cast<QWidget*>(field), std::move(notes), mostShown, parent, true) {
  if (field) connect(field, &QPlainTextEdit::textChanged, this, &NoteSuggestBox::onText);
  onText();
}

QString NoteSuggestBox::fieldText() const {
  if (auto* line = qobject_cast<QLineEdit*>(field_.data())) return line->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field_.data())) return plain->toPlainText();
  return {};
}

void NoteSuggestBox::onText() {
  const QString text = fieldText();
  // Any edit away from the chosen note forgets it, so typing the same note again brings
  // suggestions back.
  if (picked_ && text != *picked_) picked_.reset();
  QStringList next;
  if (!notes_.isEmpty() && !(picked_ && text == *picked_)) next = noteMatches(text, notes_, mostShown_);
  if (next != shown_) {
    shown_ = next;
    // The old row number would highlight a different note in the new list.
    hover_ = -1;
    updateGeometry();
  }
  setVisible(!shown_.isEmpty());
  update();
}

void NoteSuggestBox::pick(const QString& noteRef) {
  if (!field_) return;
  // A copy: the note may live in the shown list, which setting the text rebuilds.
  const QString note = noteRef;
  // Set before the field changes, because the change signal runs onText at once. Otherwise picking
  // "rice" would immediately offer "rice 5kg".
  picked_ = note;
  if (auto* line = qobject_cast<QLineEdit*>(field_.data())) {
    line->setText(note);
    line->deselect();
    line->setCursorPosition(int(note.size()));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field_.data())) {
    plain->setPlainText(note);
    plain->moveCursor(QTextCursor::End);
  }
  // A line edit sends no signal when its text is unchanged, so the box is refreshed here as well.
  onText();
}

QSize NoteSuggestBox::sizeHint() const {
  if (shown_.isEmpty()) return QSize(0, 0);
  // Three notes give 6 + 3 * 40 = 126 pixels.
  return QSize(240, kTopGap + int(shown_.size()) * kRowHeight);
}

int NoteSuggestBox::rowAt(QPointF pos) const {
  const qreal y = pos.y() - kTopGap;
  // Tested before the cast, which truncates toward zero and would count the gap above the box as
  // row 0. Below it, y = 50 gives 44 / 40, row 1.
  if (y < 0) return -1;
  const int i = int(y / kRowHeight);
  return i < shown_.size() ? i : -1;
}

void NoteSuggestBox::paintEvent(QPaintEvent*) {
  if (shown_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF box = QRectF(0, kTopGap, width(), height() - kTopGap).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  p.fillPath(clip, t.card);
  p.save();
  p.setClipPath(clip);
  for (int i = 0; i < shown_.size(); ++i) {
    const QRectF row(box.left(), box.top() + i * kRowHeight, box.width(), kRowHeight);
    if (i == hover_) p.fillRect(row, t.selected);
    if (i > 0) {
      p.setPen(QPen(t.line, 0.5));
      p.drawLine(row.topLeft(), row.topRight());
    }
    IconRegistry::paint(&p, QRectF(row.left() + 12, row.center().y() - 8, 16, 16), QStringLiteral("outlined/history"), 16,
                        t.muted);
    controls::drawText(&p, QRectF(row.left() + 12 + 16 + 8, row.top(), row.width() - 48, row.height()), shown_[i],
                       controls::fontPx(13.5), t.ink);
  }
  // Lifts the rounded clip that holds the row fills inside the corners; the border would otherwise
  // lose its outer half.
  p.restore();
  p.setPen(QPen(t.line, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

void NoteSuggestBox::mouseMoveEvent(QMouseEvent* e) {
  const int i = rowAt(e->position());
  if (i != hover_) {
    hover_ = i;
    update();
  }
}

void NoteSuggestBox::leaveEvent(QEvent*) {
  hover_ = -1;
  update();
}

void NoteSuggestBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = rowAt(e->position());
  if (i >= 0) pick(shown_[i]);
}

}  // namespace qirvane
