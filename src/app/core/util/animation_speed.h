#pragma once

class QAbstractAnimation;

namespace qirvane {

// A global switch that makes every animation finish at once (tests, reduced motion).
class AnimationSpeed {
 public:
  static void setInstant(bool instant);
  static bool instant();
  // A duration as it should run now: 0 when animations are instant.
  static int scaled(int ms);
  // Starts the animation, or jumps it to its end when animations are instant.
  static void start(QAbstractAnimation* animation, bool deleteWhenStopped = false);
};

}  // namespace qirvane
