/*
 * Decides when a field may take the keyboard focus and keeps focus inside a covering layer or
 * holder. A field's request waits one event-loop turn, then takes effect or hangs on a running
 * entry animation. holdKeyboard adds covers to one process-wide list that keyboardHeldIn reads,
 * and a focusChanged connection per cover pulls strayed focus back. Tab movement keeps no state
 * and gathers its stops on each call.
 */
#include "core/nav/page_in_focus.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qirvane {

namespace {
QAbstractAnimation* runningEntryOf(QWidget* field) {
  const QString name = QString::fromLatin1(kPageEntryAnimation);
  // Climbs from the field through its parents, so the innermost running entry wins.
  for (QWidget* w = field; w; w = w->parentWidget())
    for (QAbstractAnimation* a : w->findChildren<QAbstractAnimation*>(name, Qt::FindDirectChildrenOnly))
      if (a->state() == QAbstractAnimation::Running) return a;
  return nullptr;
}
}  // namespace

void focusWhenPageIn(QWidget* field) {
  if (!field) return;
  QPointer<QWidget> f(field);
  // Once the page has been laid out: the stack or sheet has started its entry by then.
  QTimer::singleShot(0, field, [f] {
    if (!f) return;
    QAbstractAnimation* entry = runningEntryOf(f);
    if (!entry) {
      f->setFocus(Qt::OtherFocusReason);
      return;
    }
    // Only a finished arrival gives the focus: a page taken away mid-way stops or
    // deletes its animation without finishing it.
    QObject::connect(entry, &QAbstractAnimation::finished, f, [f] {
      if (f) f->setFocus(Qt::OtherFocusReason);
    });
  });
}

namespace {
QList<QPointer<QWidget>>& keyboardHolders() {
  static QList<QPointer<QWidget>> holders;
  return holders;
}
}  // namespace

void holdKeyboard(QWidget* cover) {
  if (!cover) return;
  // Destroyed covers leave null entries, swept here before the list grows.
  keyboardHolders().removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
  keyboardHolders().append(cover);
  QPointer<QWidget> c(cover);
  QObject::connect(qApp, &QApplication::focusChanged, cover, [c](QWidget*, QWidget* now) {
    // Focus moving to a separate window is left alone; the now == c test stops the cover's own
    // setFocus from triggering another.
    if (!c || !c->isVisible() || !now || now == c || c->isAncestorOf(now) || now->window() != c->window()) return;
    c->setFocus(Qt::OtherFocusReason);
  });
}

bool keyboardHeldIn(const QWidget* w) {
  if (!w) return false;
  const QWidget* window = w->window();
  for (const QPointer<QWidget>& c : keyboardHolders())
    if (c && c->isVisible() && c->window() == window) return true;
  return false;
}

QList<QWidget*> tabStopsIn(QWidget* holder) {
  QList<QWidget*> stops;
  // The focus chain is a ring through the window, so reaching the holder again ends the walk.
  for (QWidget* w = holder->nextInFocusChain(); w && w != holder; w = w->nextInFocusChain())
    if (holder->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
        w->isVisible() && w->isEnabled())
      stops << w;
  return stops;
}

void moveFocusWithin(QWidget* holder, bool next) {
  const QList<QWidget*> stops = tabStopsIn(holder);
  if (stops.isEmpty()) return;
  const qsizetype at = stops.indexOf(QApplication::focusWidget());
  const qsizetype n = stops.size();
  // Adding n - 1 steps back without going negative: with 3 stops, Shift+Tab from 0 gives (0 + 2) %
  // 3 = 2.
  const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace qirvane
