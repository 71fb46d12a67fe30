#pragma once

#include "core/util/animation_speed.h"

namespace qirvane::test {

// Animations run at their own speed for the scope (they finish at once elsewhere in the
// tests, as under the user's reduced motion).
struct LiveAnimations {
  LiveAnimations() { AnimationSpeed::setInstant(false); }
  ~LiveAnimations() { AnimationSpeed::setInstant(true); }
  LiveAnimations(const LiveAnimations&) = delete;
  LiveAnimations& operator=(const LiveAnimations&) = delete;
};

}  // namespace qirvane::test
