/*
 * Rebuilds the focus chain from where widgets stand. walkWidget() and walkLayout() call each other
 * to list the Tab stops depth first, and neighbours in that list are then linked with
 * setTabOrder(). A form gets one TabOrderKeeper, which orders it at once and again after children
 * are added. placeTabStopsWhereTheyStand() uses the same walk to move a single control's stops,
 * with no keeper.
 */
#include "features/common/kit/tab_order.h"

#include <QChildEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qirvane {
namespace tab_order_walk {

// A form's existing keeper is found by this name and then cast without a check, so no other direct
// child of a form may carry it.
constexpr const char* kKeeperName = "qirvaneTabOrderKeeper";

bool isTabStop(const QWidget* w) {
  // Only the focus policy counts: hidden or disabled widgets are listed too and hold their place
  // for when they can take focus.
  if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) return false;
  // A compound control's own field (a spin box's line edit) goes with the control; the
  // field of a box that is no stop itself (an outlined note) is the stop.
  const QWidget* parent = w->parentWidget();
  return !(parent && parent->focusProxy() == w && (parent->focusPolicy() & Qt::TabFocus) == Qt::TabFocus);
}

void walkWidget(QWidget* w, QList<QWidget*>& out, QSet<QWidget*>& seen);

void walkLayout(QLayout* layout, QList<QWidget*>& children) {
  QList<QLayoutItem*> items;
  for (int i = 0; i < layout->count(); ++i) items << layout->itemAt(i);
  // A grid numbers its items in the order they were added. A button added first at row 1 and a
  // field added later at row 0 must swap, so the items are sorted by cell.
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    QList<std::pair<std::pair<int, int>, QLayoutItem*>> placed;
    for (int i = 0; i < grid->count(); ++i) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      placed.append({{row, column}, grid->itemAt(i)});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (const auto& p : placed) items << p.second;
  }
  for (QLayoutItem* item : items) {
    if (!item) continue;
    if (QWidget* w = item->widget()) children << w;
    else if (QLayout* inner = item->layout()) walkLayout(inner, children);
  }
}

void walkWidget(QWidget* w, QList<QWidget*>& out, QSet<QWidget*>& seen) {
  QList<QWidget*> children;
  if (w->layout()) walkLayout(w->layout(), children);
  QList<QWidget*> loose;
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // Dialogs and other windows parented here have their own focus chain and stay out of the walk.
    if (c && !c->isWindow() && !children.contains(c)) loose << c;
  }
  // Along the line the way it reads: from the right in a right-to-left form.
  const bool rtl = w->layoutDirection() == Qt::RightToLeft;
  std::stable_sort(loose.begin(), loose.end(), [rtl](const QWidget* a, const QWidget* b) {
    const QRect ra = a->geometry(), rb = b->geometry();
    // Tops are compared exactly: a widget at 11 comes after every one at 10, however far to the
    // left it stands.
    if (ra.top() != rb.top()) return ra.top() < rb.top();
    return rtl ? ra.right() > rb.right() : ra.left() < rb.left();
  });
  children << loose;
  for (QWidget* c : children) {
    // The seen set keeps a widget from being listed twice.
    if (c->parentWidget() != w || c->isWindow() || seen.contains(c)) continue;
    seen.insert(c);
    if (isTabStop(c)) out << c;
    walkWidget(c, out, seen);
  }
}

class TabOrderKeeper : public QObject {
 public:
  // The keeper is a child of the form and is deleted with it.
  explicit TabOrderKeeper(QWidget* form) : QObject(form), form_(form) {
    setObjectName(QLatin1String(kKeeperName));
    watch(form);
  }

  void apply() {
    // Cleared first, so a child added from here on can schedule another pass.
    pending_ = false;
    if (!form_) return;
    QList<QWidget*> stops;
    QSet<QWidget*> seen;
    walkWidget(form_, stops, seen);
    // A chain already in order is left untouched.
    if (stops.size() < 2 || inOrder(stops)) return;
    for (qsizetype i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // A child is often announced while still being built, before its focus policy, layout or own
    // children are set, so the ordering waits for the event loop.
    if (e->type() == QEvent::ChildAdded) {
      if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()); w && !w->isWindow()) {
        watch(w);
        schedule();
      }
    }
    return false;
  }

 private:
  void watch(QWidget* w) {
    w->installEventFilter(this);
    for (QObject* o : w->children())
      if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) watch(c);
  }
  void schedule() {
    // Ten controls added in one turn lead to a single pass.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { apply(); });
  }
  // Whether the focus chain meets the stops in this order already.
  static bool inOrder(const QList<QWidget*>& stops) {
    const QSet<QWidget*> set(stops.cbegin(), stops.cend());
    qsizetype at = 1;
    for (QWidget* w = stops.first()->nextInFocusChain(); w && w != stops.first() && at < stops.size();
         w = w->nextInFocusChain()) {
      if (!set.contains(w)) continue;
      if (w != stops[at]) return false;
      ++at;
    }
    return at == stops.size();
  }

  QPointer<QWidget> form_;
  bool pending_ = false;
};

}  // namespace tab_order_walk

void placeTabStopsWhereTheyStand(QWidget* control) {
  using tab_order_walk::isTabStop;
  using tab_order_walk::walkWidget;
  if (!control || control->isWindow()) return;
  QList<QWidget*> own;
  QSet<QWidget*> ownSeen;
  // walkWidget() lists only what lies under a widget, so the control itself is added here, ahead
  // of its children.
  if (isTabStop(control)) own << control;
  walkWidget(control, own, ownSeen);
  if (own.isEmpty()) return;
  QWidget* before = nullptr;
  for (QWidget* around = control->parentWidget(); around && !before; around = around->parentWidget()) {
    QList<QWidget*> stops;
    QSet<QWidget*> seen;
    walkWidget(around, stops, seen);
    const qsizetype at = stops.indexOf(own.first());
    // Index 0 means the control comes first within this ancestor, so the search goes one level
    // out, up to the window.
    if (at > 0) before = stops[at - 1];
    if (around->isWindow()) break;
  }
  if (!before) return;
  QWidget* previous = before;
  // Each stop is linked after the one before it, so the control's stops stay together and in their
  // own order.
  for (QWidget* stop : own) {
    QWidget::setTabOrder(previous, stop);
    previous = stop;
  }
}

void keepTabOrderAsLaidOut(QWidget* form) {
  using tab_order_walk::kKeeperName;
  using tab_order_walk::TabOrderKeeper;
  if (!form) return;
  auto* keeper = static_cast<TabOrderKeeper*>(form->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly));
  if (!keeper) keeper = new TabOrderKeeper(form);
  keeper->apply();
}

}  // namespace qirvane
