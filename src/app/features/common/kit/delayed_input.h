#pragma once
// A value typed into a field that takes effect later than the key press: a search or
// a count of days applied a moment after the typing stops (restart() on each edit), or
// a text committed when the field is left (hold() on each edit).
//
// Whatever reads the value (an action of the screen: open a page, export, import,
// Save, Done, back, any button that uses it) calls flush() first, so text typed a
// moment earlier is never dropped or read stale. A page whose input is a draft commits
// it when it goes: commitOnHide(page) applies it when the page is hidden (popped without
// a slide, a sheet closed, covered by another page), and the page's destructor calls
// flush() for the ways a page goes without being hidden first.
//
// Keep it as a member of the screen, declared after whatever its apply reads: its own
// destructor only cancels, it never applies.
#include <QObject>
#include <QPointer>

#include <functional>

#include "core/util/clock.h"

class QWidget;

namespace qirvane {

class DelayedInput : public QObject {
 public:
  DelayedInput(qint64 delayMs, std::function<void()> apply);
  ~DelayedInput() override;
  DelayedInput(const DelayedInput&) = delete;
  DelayedInput& operator=(const DelayedInput&) = delete;

  // An edit: the value is applied delayMs from now, unless another edit comes first.
  void restart();
  // An edit that waits for flush() (the field left, an action, the page going).
  void hold();
  // Applies a waiting edit now; true when there was one.
  bool flush();
  // Applies now whether or not an edit is waiting (a cleared field, Enter).
  void applyNow();
  // Drops a waiting edit (the value was set some other way).
  void cancel();
  bool pending() const { return timer_ != 0 || held_; }
  qint64 delayMs() const { return delayMs_; }

  // Applies a waiting edit when the page is hidden: popped, closed or covered.
  void commitOnHide(QWidget* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  qint64 delayMs_;
  std::function<void()> apply_;
  TimerId timer_ = 0;
  TimerSource* source_ = nullptr;
  quint64 generation_ = 0;
  bool held_ = false;
  QPointer<QWidget> page_;
};

}  // namespace qirvane
