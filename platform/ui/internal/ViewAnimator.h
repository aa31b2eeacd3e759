#pragma once
// Keeps the running view animations: for each animated property of a view
// the value it moves from and to, the timing, and the completion of the
// group of changes it belongs to. A repeating run-loop timer moves time on,
// asks the windows to redraw and ends finished animations. Groups begun
// while a timeline is being captured take their time from that timeline
// instead of the wall clock, so an interactive transition can hold them at
// a fraction and later let them run on or back. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIView.h"
#include "platform/ui/internal/AnimationTimeline.h"

class NSTimer;

enum class AnimatedProperty { Center, Bounds, Transform, Alpha, BackgroundColor };
using AnimatedValue = std::variant<CGPoint, CGRect, CGAffineTransform, CGFloat, UIColorPtr>;

class ViewAnimator {
 public:
  static ViewAnimator& shared();

  struct Settings {
    double duration = 0.2;
    double delay = 0;
    unsigned options = 0;
    std::function<void(bool)> completion;
  };
  // Changes recorded between begin and commit form one group; groups nest,
  // the innermost one taking the changes.
  void begin(Settings settings);
  void commit();
  Settings* collecting();

  // Groups begun from now on run on the timeline (none: the wall clock).
  // Answers the timeline captured before, to be put back afterwards.
  std::shared_ptr<AnimationTimeline> captureInto(std::shared_ptr<AnimationTimeline> timeline);
  // A timeline was held elsewhere or let go: the screen has to follow.
  void timelineMoved();

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // Called by a view's setter before it stores `to`.
  void propertyWillChange(const UIView* view, AnimatedProperty property, AnimatedValue from, AnimatedValue to);
  // The value a running animation shows now, if any.
  std::optional<AnimatedValue> presentationValue(const UIView* view, AnimatedProperty property) const;
  // A destroyed view's animations end (their groups finish as replaced).
  void forgetView(const UIView* view);

  void finishAll();
  bool hasRunning() const { return !tracks_.empty(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Group {
    std::function<void(bool)> completion;
    int remaining = 0;
    bool allFinished = true;
    bool committed = false;
  };
  struct Track {
    const UIView* view;
    AnimatedProperty property;
    AnimatedValue from, to;
    Clock::time_point start;
    double duration;
    unsigned options;
    std::shared_ptr<Group> group;
    // Set for a track that runs on a timeline; it starts `timelineOffset`
    // seconds into it.
    std::shared_ptr<AnimationTimeline> timeline;
    double timelineOffset = 0;
  };
  struct Pending {
    Settings settings;
    std::shared_ptr<Group> group;
    std::shared_ptr<AnimationTimeline> timeline;
  };

  double progressOf(const Track& track, Clock::time_point now, bool* ended) const;
  double timelineProgressOf(const Track& track, Clock::time_point now, bool* ended) const;
  // Whether some track moves with the wall clock, so the timer has to run.
  bool needsClock() const;
  void endTrack(std::size_t index, bool finished, std::vector<std::shared_ptr<Group>>* done);
  void runCompletions(const std::vector<std::shared_ptr<Group>>& done);
  void tick();
  void ensureTimer();
  void completeLater(std::shared_ptr<Group> group);
  void flushQueued();

  std::vector<Pending> pending_;
  std::vector<Track> tracks_;
  // Groups that have ended and wait for the next turn of the loop.
  std::vector<std::shared_ptr<Group>> queued_;
  std::shared_ptr<NSTimer> timer_;
  std::shared_ptr<AnimationTimeline> capturing_;
  bool enabled_ = true;
};
