#pragma once
// View animations begun while one of these lives stand still at their first
// frame, however long the code that began them takes before the test looks:
// what the screen shows is where each animation starts from. Once it goes,
// they run on with the wall clock (or finishAllAnimations ends them).
// Main thread only.

#include <memory>

class AnimationTimeline;

class HeldAnimations {
 public:
  HeldAnimations();
  ~HeldAnimations();
  HeldAnimations(const HeldAnimations&) = delete;
  HeldAnimations& operator=(const HeldAnimations&) = delete;

 private:
  std::shared_ptr<AnimationTimeline> timeline_;
  std::shared_ptr<AnimationTimeline> outer_;
};
