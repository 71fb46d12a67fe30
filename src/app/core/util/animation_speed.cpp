/*
 * Holds one process-wide switch that makes animations finish at once instead of playing; it takes
 * effect for calls made after it is set.
 */
#include "core/util/animation_speed.h"

#include <QAbstractAnimation>
#include <atomic>

namespace qirvane {

namespace {
std::atomic<bool> g_instant{false};
}

void AnimationSpeed::setInstant(bool instant) { g_instant = instant; }
bool AnimationSpeed::instant() { return g_instant; }
int AnimationSpeed::scaled(int ms) { return g_instant ? 0 : ms; }

void AnimationSpeed::start(QAbstractAnimation* animation, bool deleteWhenStopped) {
  const auto policy = deleteWhenStopped ? QAbstractAnimation::DeleteWhenStopped : QAbstractAnimation::KeepWhenStopped;
  if (g_instant) {
    animation->start(policy);
    // An endless animation reports a total of -1, so it is put at 0 and then needs the explicit
    // stop below. Starting first matters, because the delete policy acts on the change to stopped.
    animation->setCurrentTime(animation->totalDuration() < 0 ? 0 : animation->totalDuration());
    if (animation->state() != QAbstractAnimation::Stopped) animation->stop();
    return;
  }
  animation->start(policy);
}

}  // namespace qirvane
