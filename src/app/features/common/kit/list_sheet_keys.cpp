#include "features/common/kit/list_sheet_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
// The ring over the current row: drawn above the row's own look, passing every click
// through to the row.
class CurrentRowRing : public QFrame {
 public:
  // Over `row` at `place` (the whole of it when none is given).
  explicit CurrentRowRing(QWidget* row, std::function<QRect()> place = {}) : QFrame(row), place_(std::move(place)) {
    setObjectName(QStringLiteral("listSheetCurrent"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    paint();
    row->installEventFilter(this);
    follow();
  }

  // In the theme's accent, again when the theme changes while the ring is shown.
  void paint() {
    if (colour_ == sky().accent) return;
    colour_ = sky().accent;
    setStyleSheet(QStringLiteral("#listSheetCurrent{border:2px solid %1;border-radius:12px;background:transparent;}")
                      .arg(colour_.name()));
  }

  void follow() {
    setGeometry(place_ ? place_() : parentWidget()->rect());
    raise();
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) follow();
    return QFrame::eventFilter(watched, event);
  }
  void changeEvent(QEvent* event) override {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paint();
  }

 private:
  std::function<QRect()> place_;
  QColor colour_;
};
}  // namespace

ListSheetKeys::ListSheetKeys(QWidget* sheet, QLineEdit* search, Rows rows, Pick pick)
    : QObject(sheet), sheet_(sheet), search_(search), rows_(std::move(rows)), pick_(std::move(pick)) {
  sheet->installEventFilter(this);
  if (search) search->installEventFilter(this);
  if (!search) {
    sheetKeys_ = true;
    // No search to type in: the sheet itself takes the keys when it shows, its rows
    // leave them to it (the ring, not a focus frame, marks the row).
    sheet->setFocusPolicy(Qt::StrongFocus);
    if (rows_)
      for (QWidget* row : rows_()) row->setFocusPolicy(Qt::NoFocus);
  }
  rowsChanged();
}

ListSheetKeys::ListSheetKeys(QWidget* sheet, QLineEdit* search, QAbstractItemView* view, Pick pick)
    : QObject(sheet), sheet_(sheet), search_(search), pick_(std::move(pick)), view_(view) {
  sheet->installEventFilter(this);
  if (search) search->installEventFilter(this);
  if (!search) {
    sheetKeys_ = true;
    sheet->setFocusPolicy(Qt::StrongFocus);
    view->setFocusPolicy(Qt::NoFocus);
  }
  // A list that takes the keys itself (reached by Tab from the search) walks the same
  // current row: a row the pointer made the view's current one is it too.
  view->installEventFilter(this);
  if (QItemSelectionModel* selection = view->selectionModel())
    connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
      if (at.isValid() && at.row() != current()) setCurrent(at.row());
    });
  // The ring follows its row as the list scrolls.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (auto* ring = static_cast<CurrentRowRing*>(ring_.data())) ring->follow();
  });
  rowsChanged();
}

ListSheetKeys::ListSheetKeys(QWidget* sheet, QLineEdit* search, Painted painted, Pick pick)
    : QObject(sheet), sheet_(sheet), search_(search), pick_(std::move(pick)), painted_(std::move(painted)),
      canvas_(painted_.canvas) {
  sheet->installEventFilter(this);
  if (search) search->installEventFilter(this);
  if (!search) {
    sheetKeys_ = true;
    sheet->setFocusPolicy(Qt::StrongFocus);
  }
  rowsChanged();
}

int ListSheetKeys::count() const {
  if (view_) return view_->model() ? view_->model()->rowCount() : 0;
  if (painted_.count) return canvas_ ? painted_.count() : 0;
  return rows_ ? int(rows_().size()) : 0;
}

int ListSheetKeys::current() const {
  const int n = count();
  return n == 0 || none_ ? -1 : std::clamp(current_, 0, n - 1);
}

void ListSheetKeys::setCurrent(int row) {
  none_ = row < 0;
  current_ = std::max(0, row);
  mark();
}

void ListSheetKeys::redraw() { mark(); }

void ListSheetKeys::rowsChanged() {
  none_ = false;
  current_ = 0;
  // Rows built again take the focus policy they were made with: the sheet keeps the keys.
  if (sheetKeys_ && rows_)
    for (QWidget* row : rows_()) row->setFocusPolicy(Qt::NoFocus);
  mark();
}

bool ListSheetKeys::pickCurrent() {
  const int row = current();
  if (row < 0 || !pick_) return false;
  pick_(row);
  return true;
}

void ListSheetKeys::setRowsLag(std::function<bool()> lagging) { lagging_ = std::move(lagging); }

bool ListSheetKeys::pickByKeys() {
  if (lagging_ && lagging_()) {
    held_ = true;
    return true;
  }
  held_ = false;
  if (sheetKeys_) {
    // The key is the sheet's own event: a pick that closes the sheet is made after it.
    if (current() < 0) return false;
    QMetaObject::invokeMethod(this, [this] { pickCurrent(); }, Qt::QueuedConnection);
    return true;
  }
  return pickCurrent();
}

void ListSheetKeys::rowsRead() {
  if (!held_ || (lagging_ && lagging_())) return;
  held_ = false;
  // Made in a later turn: not inside the read's delivery that shows the rows; not once
  // the sheet has gone meanwhile (dismissed, or a row clicked).
  QMetaObject::invokeMethod(this, [this] {
    if (auto* sheet = qobject_cast<QWidget*>(sheet_.data()); sheet && sheet->isVisible()) pickCurrent();
  }, Qt::QueuedConnection);
}

void ListSheetKeys::mark() {
  if (view_) {
    const int row = current();
    if (row >= 0 && view_->model()) view_->scrollTo(view_->model()->index(row, 0));
    delete ring_.data();
    if (row < 0 || !view_->model()) return;
    const QModelIndex index = view_->model()->index(row, 0);
    if (QItemSelectionModel* selection = view_->selectionModel(); selection && selection->currentIndex() != index)
      selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    QPointer<QAbstractItemView> view = view_;
    const QPersistentModelIndex at(index);
    ring_ = new CurrentRowRing(view_->viewport(), [view, at] {
      return view && at.isValid() ? view->visualRect(at).adjusted(6, 2, -6, -2) : QRect();
    });
    return;
  }
  if (painted_.count) {
    delete ring_.data();
    const int row = current();
    if (row < 0 || !canvas_) return;
    QPointer<QWidget> canvas = canvas_;
    const auto place = painted_.place;
    ring_ = new CurrentRowRing(canvas_, [canvas, place, row] { return canvas ? place(row) : QRect(); });
    for (QWidget* w = canvas_->parentWidget(); w; w = w->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        const QRect at = place(row);
        const QPoint mid = canvas_->mapTo(scroll->widget(), at.center());
        scroll->ensureVisible(mid.x(), mid.y(), 0, at.height() / 2 + 8);
        break;
      }
    return;
  }
  delete ring_.data();
  const QList<QWidget*> rows = rows_ ? rows_() : QList<QWidget*>();
  const int row = current();
  if (row < 0) return;
  QWidget* target = rows[row];
  ring_ = new CurrentRowRing(target);
  // Brought into view in the list that scrolls it.
  for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->ensureWidgetVisible(target, 0, 8);
      break;
    }
}

bool ListSheetKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched == sheet_.data()) {
    auto* sheet = static_cast<QWidget*>(sheet_.data());
    QWidget* focus = QApplication::focusWidget();
    if (sheetKeys_) sheet->setFocus();
    // A sheet with a search: the search takes the keys unless a control of the sheet
    // already has them.
    else if (auto* search = qobject_cast<QWidget*>(search_.data());
             search && search->isVisible() && (!focus || (focus != sheet && !sheet->isAncestorOf(focus))))
      search->setFocus();
  }
  // The sheet itself given the keys (a page pushed takes the focus as a whole): its
  // search has them.
  if (event->type() == QEvent::FocusIn && !sheetKeys_ && watched == sheet_.data())
    if (auto* search = qobject_cast<QWidget*>(search_.data()); search && search->isVisible())
      QMetaObject::invokeMethod(search, [search] { search->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == view_.data()) {
    // The list holds the keys: Up and Down move the current row, Enter and Space pick it.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up: {
        const int n = count();
        if (n > 0) setCurrent(std::clamp(current() + (key->key() == Qt::Key_Down ? 1 : -1), 0, n - 1));
        return true;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        if (key->isAutoRepeat()) return true;
        return pickByKeys();
      default: return false;
    }
  }
  const bool inSearch = watched == search_.data();
  // Typing goes on in the search: a pick waiting for the rows is dropped.
  if (inSearch && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Up &&
      key->key() != Qt::Key_Down)
    held_ = false;
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // A key the search field took for itself (and let through) is not the list's.
  if (watched == sheet_.data() && search_ && QApplication::focusWidget() == search_.data() &&
      key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
    return false;
  // Enter or Space that another control of the sheet let through (a button a row
  // carries, reached by Tab; a quantity box) is not a pick of the current row; on a row
  // itself it picks that row.
  QWidget* focus = QApplication::focusWidget();
  bool elsewhere = watched == sheet_.data() && focus && focus != sheet_.data() && focus != search_.data();
  if (elsewhere && rows_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
    const QList<QWidget*> rows = rows_();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i] == focus) {
        setCurrent(i);
        elsewhere = false;
        break;
      }
  }
  switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
      const int n = count();
      if (n == 0) return true;
      setCurrent(std::clamp(current() + (key->key() == Qt::Key_Down ? 1 : -1), 0, n - 1));
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: return elsewhere ? false : pickByKeys();
    case Qt::Key_Space:
      if (inSearch || elsewhere) return false;  // a space in the search, or the control's own
      return pickByKeys();
    default: return false;
  }
}

}  // namespace qirvane
