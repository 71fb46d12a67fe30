/*
 * Holds one keyboard position inside the cards: the view's current index names the card and part_
 * the place in it. Events on the list reach eventFilter, which turns them into step or moveTo;
 * both end in follow, which lays the ring. Rectangles are worked out again from
 * attendanceRowLayout whenever they are needed, so the ring and the pressed part match what is
 * painted. Model changes also lead to follow, one event loop turn later.
 */
#include "features/employees/attendance_card_keys.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "core/theme/qirvane_theme.h"
#include "features/common/kit/keyboard_rules.h"

namespace qirvane {

AttendanceCardKeys::AttendanceCardKeys(QListView* list, const WatchedListModel<AttendanceDayRow>* model,
                                       const AttendanceListState* state, Press press)
    : QObject(list), list_(list), model_(model), state_(state), press_(std::move(press)) {
  // The list's keys are its parts', not a row's as a whole.
  pressedByPlace(list);
  list->setFocusPolicy(Qt::StrongFocus);
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  ring_ = new QFrame(list->viewport());
  ring_->setObjectName(QStringLiteral("attPartFocus"));
  // The ring lies over the part it marks, so without this it would take the clicks meant for that
  // part.
  ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ring_->setFocusPolicy(Qt::NoFocus);
  ring_->hide();
  // Laid again once the list has taken a change in (its cards' heights, a row gone).
  const auto later = [this] { QTimer::singleShot(0, this, [this] { follow(); }); };
  connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
  connect(model, &QAbstractItemModel::modelReset, this, later);
  connect(model, &QAbstractItemModel::rowsInserted, this, later);
  connect(model, &QAbstractItemModel::rowsRemoved, this, later);
  connect(model, &QAbstractItemModel::dataChanged, this, later);
  connect(model, &QAbstractItemModel::layoutChanged, this, later);
}

QListView* AttendanceCardKeys::view() const { return qobject_cast<QListView*>(list_.data()); }

// Gives -1 without a list or rows, and row 0 while the view has no current index yet.
int AttendanceCardKeys::row() const {
  if (!view() || model_->rowCount() == 0) return -1;
  const QModelIndex at = view()->currentIndex();
  return at.isValid() ? std::min(at.row(), model_->rowCount() - 1) : 0;
}

QList<AttHit> AttendanceCardKeys::partsOf(int row) const {
  if (!view() || row < 0 || row >= model_->rowCount()) return {};
  const QModelIndex at = model_->index(row);
  return attendanceRowLayout(model_->rowAt(row), view()->visualRect(at), state_->mayMark, row == 0, row == model_->rowCount() - 1)
      .hits;
}

// part_ is clamped when read, not when a card changes: at part 9 of an hourly card with one
// session, removing the session leaves 7 parts and the answer is part 6.
std::optional<AttHit> AttendanceCardKeys::current() const {
  const QList<AttHit> parts = partsOf(row());
  if (parts.isEmpty()) return std::nullopt;
  return parts[std::clamp(part_, 0, int(parts.size()) - 1)];
}

void AttendanceCardKeys::moveTo(int row, int part) {
  if (!view() || row < 0) return;
  // Set before current() is asked below, which reads it.
  part_ = part;
  const QModelIndex at = model_->index(row);
  if (view()->currentIndex() != at) view()->setCurrentIndex(at);
  view()->scrollTo(at);
  // A part below the fold of a tall card is brought into view too.
  if (const auto hit = current()) {
    const QRect shown = view()->viewport()->rect();
    QScrollBar* bar = view()->verticalScrollBar();
    // One scroll bar unit is taken as one pixel. With the viewport ending at 399 and the part at
    // 430 the bar moves on by 39, which leaves 8 pixels free below, enough for the ring's edge.
    if (hit->rect.bottom() > shown.bottom()) bar->setValue(bar->value() + hit->rect.bottom() - shown.bottom() + 8);
    else if (hit->rect.top() < shown.top()) bar->setValue(bar->value() - (shown.top() - hit->rect.top()) - 8);
  }
  follow();
}

// From the last of 6 parts, forward gives 6, which is outside, so the walk goes to part 0 of the
// next card; back from 0 goes to the previous card's last part. Cards without parts are passed
// over. On false nothing has moved, and the Tab key goes on to the list.
bool AttendanceCardKeys::step(bool forward) {
  int r = row();
  if (r < 0) return false;
  int p = std::clamp(part_, 0, std::max(0, int(partsOf(r).size()) - 1)) + (forward ? 1 : -1);
  while (p < 0 || p >= partsOf(r).size()) {
    r += forward ? 1 : -1;
    if (r < 0 || r >= model_->rowCount()) return false;
    p = forward ? 0 : int(partsOf(r).size()) - 1;
  }
  moveTo(r, p);
  return true;
}

void AttendanceCardKeys::follow() {
  if (!ring_ || !view()) return;
  const auto hit = view()->hasFocus() ? current() : std::nullopt;
  if (!hit) {
    ring_->hide();
    return;
  }
  const QString accent = sky().accent.name();
  // Scrolling comes through here often, so the style sheet is set only when the accent has
  // changed.
  if (ring_->property("accent").toString() != accent) {
    ring_->setProperty("accent", accent);
    ring_->setStyleSheet(QStringLiteral("#attPartFocus{border:2px solid %1;border-radius:10px;background:transparent;}").arg(accent));
  }
  // Three pixels out with a 2 pixel border leaves 1 pixel clear around the part.
  ring_->setGeometry(hit->rect.adjusted(-3, -3, 3, 3));
  ring_->raise();
  ring_->show();
}

bool AttendanceCardKeys::eventFilter(QObject* watched, QEvent* event) {
  if (!view()) return false;
  if (watched == view()->viewport()) {
    if (event->type() == QEvent::Resize) follow();
    return false;
  }
  switch (event->type()) {
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Tab comes in at the first part, Shift+Tab at the last.
      if (reason == Qt::TabFocusReason && model_->rowCount() > 0) moveTo(0, 0);
      else if (reason == Qt::BacktabFocusReason && model_->rowCount() > 0) {
        const int last = model_->rowCount() - 1;
        moveTo(last, std::max(0, int(partsOf(last).size()) - 1));
      } else {
        // Focus from a click or a returning window keeps the place it had.
        follow();
      }
      return false;
    }
    case QEvent::FocusOut: follow(); return false;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Keypad Enter carries this modifier and would otherwise fail the test for no modifiers
      // below.
      const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
      if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) return step(true);
      if (key->key() == Qt::Key_Backtab && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) return step(false);
      if (mods != Qt::NoModifier) return false;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
        // A held key presses once; its repeats are swallowed.
        if (key->isAutoRepeat()) return true;
        const auto hit = current();
        const int r = row();
        if (!hit || r < 0 || !press_) return true;
        press_(model_->rowAt(r).employee.id(), *hit);
        return true;
      }
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        // The next card's part of the same place (clamped to what that card has).
        const int r = row() + (key->key() == Qt::Key_Down ? 1 : -1);
        // moveTo stores the clamped place, so going from part 9 through a card of 6 parts and back
        // lands on part 5.
        if (r >= 0 && r < model_->rowCount()) moveTo(r, std::min(part_, std::max(0, int(partsOf(r).size()) - 1)));
        return true;
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace qirvane
