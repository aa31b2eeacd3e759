#pragma once
// The clock of the view animations begun inside an interactive transition.
// It stands still wherever its driver puts it; once let go it runs on with
// the wall clock, forwards to the animations' end or backwards to their
// start. Main thread only.

#include <chrono>

class AnimationTimeline {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds into the animations as of `now`; never below zero.
  double elapsed(Clock::time_point now) const;
  // Stops the clock at the given number of seconds.
  void holdAt(double seconds);
  void runForward(Clock::time_point now) { runFrom(now, 1); }
  void runBackward(Clock::time_point now) { runFrom(now, -1); }

  bool isHeld() const { return rate_ == 0; }
  bool runsBackward() const { return rate_ < 0; }

 private:
  void runFrom(Clock::time_point now, int rate);

  double anchorSeconds_ = 0;
  Clock::time_point anchorTime_;
  int rate_ = 0;
};
