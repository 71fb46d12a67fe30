/*
 * Delays one callback after an edit, either on a timer or until flush() is called. Starting,
 * holding and applying by hand all go through cancel() first, so at most one edit waits at a time.
 * A timer callback compares its own generation with the current one and does nothing when a later
 * call has moved it on.
 */
#include "features/common/kit/delayed_input.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace qirvane {

DelayedInput::DelayedInput(qint64 delayMs, std::function<void()> apply)
    : delayMs_(delayMs), apply_(std::move(apply)) {}

DelayedInput::~DelayedInput() {
  cancel();
  if (page_) page_->removeEventFilter(this);
}

void DelayedInput::restart() {
  cancel();
  source_ = &TimerSource::current();
  const quint64 mine = ++generation_;
  timer_ = source_->start(delayMs_, this, [this, mine] {
    if (mine != generation_) return;
    timer_ = 0;
    source_ = nullptr;
    if (apply_) apply_();
  });
}

void DelayedInput::hold() {
  cancel();
  held_ = true;
}

bool DelayedInput::flush() {
  if (!pending()) return false;
  applyNow();
  return true;
}

void DelayedInput::applyNow() {
  // Clearing the state first makes pending() false while apply_ runs, so a flush() made from
  // inside it returns false instead of applying again.
  cancel();
  if (apply_) apply_();
}

void DelayedInput::cancel() {
  ++generation_;
  // A timer of a source put aside since (a test's virtual time) is left to it: the
  // generation keeps it from applying.
  if (timer_ && source_ && source_ == &TimerSource::current()) source_->cancel(timer_);
  timer_ = 0;
  source_ = nullptr;
  held_ = false;
}

void DelayedInput::commitOnHide(QWidget* page) {
  if (page_) page_->removeEventFilter(this);
  page_ = page;
  if (page) page->installEventFilter(this);
}

bool DelayedInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && event->type() == QEvent::Hide) flush();
  return QObject::eventFilter(watched, event);
}

}  // namespace qirvane
