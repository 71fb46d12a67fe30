/*
 * Gives assistive tools a tree for a painted list: the list holds its reminders, and each reminder
 * holds one button that marks it done or moves it back. A ReminderTicks sits as a direct child of
 * the QListView, where the factory finds it when the toolkit asks for the list's interface. The
 * callbacks rowAt and onTick tell what a model row shows and carry out a press. Rows and ticks
 * keep a reminder id and look it up for each question, so they survive model rebuilds and turn
 * invalid once their reminder is gone.
 */
#include "features/reminders/reminder_ticks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QWindow>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"

namespace qirvane {

namespace {

// Words the tick by what a press will do, not by the present state, so a done reminder offers the
// move back.
QString reminderTickName(bool done) {
  const Strings& s = currentStrings();
  return done ? keyedText(s, "rmMarkPending", "Move back to To do") : keyedText(s, "rmMarkDone", "Mark done");
}

// The model rows that are reminders, in list order.
QList<int> reminderModelRows(const ReminderTicks* ticks) {
  QList<int> rows;
  if (!ticks || !ticks->list()->model() || !ticks->rowAt) return rows;
  const int n = ticks->list()->model()->rowCount();
  // Child numbers skip headings: with heading, A, heading, B the result is {1, 3}, so child 1 is
  // model row 3.
  for (int i = 0; i < n; ++i)
    if (ticks->rowAt(i)) rows << i;
  return rows;
}

// Shared by a row and its tick: the reminder they stand for, found again by id on
// every question (the list is rebuilt as reminders change).
class ReminderAccessBase : public QAccessibleInterface {
 public:
  ReminderAccessBase(ReminderTicks* ticks, QString id) : ticks_(ticks), id_(std::move(id)) {}
  bool isValid() const override { return row().has_value(); }
  // No QObject stands behind a row or tick; they are reached by their registered ids.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return ticks_ ? ticks_->list()->window()->windowHandle() : nullptr; }
  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  // Empty when the helper is gone, no callback is set or the id is no longer listed; isValid rests
  // on this.
  std::optional<ReminderTicks::Row> row() const {
    if (!ticks_ || !ticks_->rowAt) return std::nullopt;
    const int at = ticks_->modelRowOf(id_);
    return at < 0 ? std::nullopt : ticks_->rowAt(at);
  }
  // The row's box on the screen.
  QRect rowRect() const {
    if (!ticks_) return {};
    const int at = ticks_->modelRowOf(id_);
    if (at < 0) return {};
    QListView* list = ticks_->list();
    // visualRect answers in viewport coordinates but accessibility works in screen coordinates, so
    // the corner is mapped and the size kept.
    const QRect r = list->visualRect(list->model()->index(at, 0));
    return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::State shownState() const {
    QAccessible::State s;
    if (!ticks_ || !ticks_->list()->isVisible()) s.invisible = true;
    return s;
  }

  QPointer<ReminderTicks> ticks_;
  QString id_;
};

class ReminderTickAccess : public ReminderAccessBase, public QAccessibleActionInterface {
 public:
  ReminderTickAccess(ReminderTicks* ticks, QString id, QAccessibleInterface* row)
      : ReminderAccessBase(ticks, std::move(id)), rowIface_(row) {}
  QAccessibleInterface* parent() const override { return rowIface_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const auto r = row();
    return r && t == QAccessible::Name ? reminderTickName(r->done) : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override { return shownState(); }
  QRect rect() const override {
    const QRect r = rowRect();
    if (r.isEmpty() || !ticks_) return r;
    const int w = ticks_->tickWidth;
    const bool rtl = ticks_->list()->layoutDirection() == Qt::RightToLeft;
    // The tick is a strip at the leading edge. QRect's right() is the last pixel inside, hence the
    // + 1: a row from 0 to 299 with a 48 wide tick starts it at 252 in right-to-left layout.
    return QRect(rtl ? r.right() + 1 - w : r.left(), r.top(), w, r.height());
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast shifts the pointer to the second base class; a plain void pointer to this would be
    // wrong.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    // A press can arrive after the reminder has left the list, so it is looked up first. The id is
    // passed on because row numbers shift.
    if (name == pressAction() && ticks_ && ticks_->onTick && row()) ticks_->onTick(id_);
  }

 private:
  // Not owned: the row creates this tick and deletes it in its own destructor.
  QAccessibleInterface* rowIface_;
};

class ReminderRowAccess : public ReminderAccessBase {
 public:
  ReminderRowAccess(ReminderTicks* ticks, QString id) : ReminderAccessBase(ticks, std::move(id)) {}
  ~ReminderRowAccess() override {
    if (tickId_) QAccessible::deleteAccessibleInterface(tickId_);
  }
  QAccessibleInterface* parent() const override { return ticks_ ? QAccessible::queryAccessibleInterface(ticks_->list()) : nullptr; }
  QAccessibleInterface* child(int index) const override {
    if (index != 0 || !isValid()) return nullptr;
    // Made on first request and then reused, since indexOfChild compares pointers. Id 0 means none
    // has been made yet.
    if (!tickId_) {
      auto* self = const_cast<ReminderRowAccess*>(this);
      self->tickId_ = QAccessible::registerAccessibleInterface(new ReminderTickAccess(ticks_.data(), id_, self));
    }
    return QAccessible::accessibleInterface(tickId_);
  }
  int childCount() const override { return isValid() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* c) const override { return c && c == child(0) ? 0 : -1; }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* tick = child(0);
    // A point on the row but outside the strip gives null, as the headline has no child of its
    // own.
    return tick && tick->rect().contains(x, y) ? tick : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    const auto r = row();
    return r && t == QAccessible::Name ? r->headline : QString();
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s = shownState();
    if (const auto r = row(); r && r->done) s.checked = true;
    return s;
  }
  QRect rect() const override { return rowRect(); }

 private:
  QAccessible::Id tickId_ = 0;
};

// The list: its children are its reminders (the section headings are painted only).
class ReminderListAccess : public QAccessibleWidget {
 public:
  explicit ReminderListAccess(ReminderTicks* ticks) : QAccessibleWidget(ticks->list(), QAccessible::List), ticks_(ticks) {}
  ~ReminderListAccess() override {
    // Deleting a row's interface also deletes its tick, through the row's destructor.
    for (QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return int(reminderModelRows(ticks_.data()).size()); }
  QAccessibleInterface* child(int index) const override {
    ReminderTicks* ticks = ticks_.data();
    const QList<int> rows = reminderModelRows(ticks);
    if (!ticks || index < 0 || index >= rows.size()) return nullptr;
    const auto r = ticks->rowAt(rows.at(index));
    if (!r) return nullptr;
    auto* self = const_cast<ReminderListAccess*>(this);
    // Keyed by reminder id, not position, so a reminder that moves from child 2 to child 0 keeps
    // its interface. A new key starts at 0, and the reference lets the next line store the fresh
    // id.
    QAccessible::Id& id = self->rows_[r->id];
    if (!id) id = QAccessible::registerAccessibleInterface(new ReminderRowAccess(ticks, r->id));
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    const int n = childCount();
    for (int i = 0; i < n; ++i)
      if (child(i) == c) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int n = childCount();
    for (int i = 0; i < n; ++i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }

 private:
  QPointer<ReminderTicks> ticks_;
  QHash<QString, QAccessible::Id> rows_;
};

// Asked before the toolkit's own factories (the last one installed is asked first).
QAccessibleInterface* reminderTicksFactory(const QString& className, QObject* object) {
  // The toolkit also asks with base class names, so subclasses of QListView arrive here too. Null
  // leaves other widgets, and lists without a ReminderTicks, to the remaining factories.
  if (!object || className != QLatin1String("QListView")) return nullptr;
  if (auto* ticks = object->findChild<ReminderTicks*>(QString(), Qt::FindDirectChildrenOnly)) return new ReminderListAccess(ticks);
  return nullptr;
}

}  // namespace

ReminderTicks::ReminderTicks(QListView* list) : QObject(list) {
  // The static runs its initialiser once per process, so many lists still install one factory.
  static const bool installed = [] {
    QAccessible::installFactory(reminderTicksFactory);
    return true;
  }();
  (void)installed;
}

// Holds only while the parent is the list given to the constructor; moving this object to another
// kind of parent would break the cast.
QListView* ReminderTicks::list() const { return static_cast<QListView*>(parent()); }

// Scans from the top and returns the first match, or -1 when the id is not listed.
int ReminderTicks::modelRowOf(const QString& reminderId) const {
  QListView* view = list();
  if (!view->model() || !rowAt) return -1;
  const int n = view->model()->rowCount();
  for (int i = 0; i < n; ++i)
    if (const auto r = rowAt(i); r && r->id == reminderId) return i;
  return -1;
}

}  // namespace qirvane
