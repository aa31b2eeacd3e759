/*
 * Animates view properties by keeping a track for each change and working out the value to show
 * from the time. begin() opens a block on a stack, propertyWillChange() adds tracks to the
 * innermost block, and commit() closes it. Each block has a group that counts its running tracks
 * and holds the completion, which runs once the count is zero and the block is committed. A timer
 * drives tick(), which ends tracks and asks for redisplay, while presentationValue() gives the
 * value at the moment of asking. Tracks made while a timeline is captured follow that timeline
 * instead of the clock.
 */
#include "platform/ui/internal/ViewAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr double kFrameInterval = 1.0 / 60;

double applyCurve(double t, unsigned options) {
  // The two bits from bit 16 up select the curve. At t = 0.25, ease-in gives 0.0625, ease-out
  // 0.4375, linear 0.25 and the default, slow at both ends, about 0.156.
  switch (options & (3u << 16)) {
    case UIViewAnimationOptionCurveEaseIn: return t * t;
    case UIViewAnimationOptionCurveEaseOut: return 1 - (1 - t) * (1 - t);
    case UIViewAnimationOptionCurveLinear: return t;
    default: return t * t * (3 - 2 * t);
  }
}

CGFloat mix(CGFloat a, CGFloat b, double f) { return a + (b - a) * f; }

// Both values must hold the same type; otherwise std::get throws.
AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double f) {
  if (auto* a = std::get_if<CGPoint>(&from)) {
    auto b = std::get<CGPoint>(to);
    return CGPoint{mix(a->x, b.x, f), mix(a->y, b.y, f)};
  }
  if (auto* a = std::get_if<CGRect>(&from)) {
    auto b = std::get<CGRect>(to);
    return CGRectMake(mix(a->origin.x, b.origin.x, f), mix(a->origin.y, b.origin.y, f),
                      mix(a->size.width, b.size.width, f), mix(a->size.height, b.size.height, f));
  }
  if (auto* a = std::get_if<CGAffineTransform>(&from)) {
    return CGAffineTransformInterpolate(*a, std::get<CGAffineTransform>(to), f);
  }
  if (auto* a = std::get_if<CGFloat>(&from)) return mix(*a, std::get<CGFloat>(to), f);
  return UIColorInterpolate(std::get<UIColorPtr>(from), std::get<UIColorPtr>(to), f);
}

}  // namespace

ViewAnimator& ViewAnimator::shared() {
  static ViewAnimator animator;
  return animator;
}

void ViewAnimator::begin(Settings settings) {
  auto group = std::make_shared<Group>();
  pending_.push_back({std::move(settings), std::move(group), capturing_});
}

ViewAnimator::Settings* ViewAnimator::collecting() { return pending_.empty() ? nullptr : &pending_.back().settings; }

void ViewAnimator::commit() {
  if (pending_.empty()) return;
  auto group = pending_.back().group;
  group->completion = std::move(pending_.back().settings.completion);
  pending_.pop_back();
  // A group whose tracks all ended before this point was passed over by endTrack(), because it was
  // not committed yet. The check below catches it, along with blocks that animated nothing.
  group->committed = true;
  // With nothing to show moving, the completion still runs, at the next turn.
  if (group->remaining == 0) completeLater(group);
}

void ViewAnimator::propertyWillChange(const UIView* view, AnimatedProperty property, AnimatedValue from,
                                      AnimatedValue to) {
  if (!enabled_ || pending_.empty()) return;
  const Pending& current = pending_.back();
  const Settings& settings = current.settings;
  // Without a duration no track is made, and progressOf() never divides by zero.
  if (settings.duration <= 0) return;
  auto existing = std::find_if(tracks_.begin(), tracks_.end(),
                               [&](const Track& t) { return t.view == view && t.property == property; });
  if (existing != tracks_.end()) {
    if (settings.options & UIViewAnimationOptionBeginFromCurrentState) {
      // Must be read before the old track is ended below. If a linear move from 0 to 100 is
      // halfway, the new one starts at 50 instead of at the value passed in.
      if (auto shown = presentationValue(view, property)) from = *shown;
    }
    std::vector<std::shared_ptr<Group>> done;
    // A view's property has one track at a time. The replaced one counts as unfinished, so its
    // group's completion gets false.
    endTrack(existing - tracks_.begin(), false, &done);
    for (auto& group : done) completeLater(group);
  }
  auto now = Clock::now();
  auto start = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.delay));
  // A track added when the timeline stands at 0.2 s, with a delay of 0.1 s, starts at 0.3 s on it.
  double timelineOffset = current.timeline ? current.timeline->elapsed(now) + settings.delay : 0;
  tracks_.push_back({view, property, std::move(from), std::move(to), start, settings.duration, settings.options,
                     current.group, current.timeline, timelineOffset});
  current.group->remaining++;
  if (needsClock()) ensureTimer();
}

// Gives the curved progress and sets `ended`. Before the delay is over, progress is 0.
double ViewAnimator::progressOf(const Track& track, Clock::time_point now, bool* ended) const {
  if (track.timeline) return timelineProgressOf(track, now, ended);
  double t = std::chrono::duration<double>(now - track.start).count() / track.duration;
  *ended = false;
  if (t < 0) return 0;
  bool repeats = track.options & UIViewAnimationOptionRepeat;
  bool reverses = track.options & UIViewAnimationOptionAutoreverse;
  double cycle = reverses ? 2 : 1;
  if (!repeats && t >= cycle) {
    *ended = true;
    // An autoreversed animation ends where it began, then snaps to the model value.
    return reverses ? 0 : 1;
  }
  // With reversing, a cycle is 2 long and its second half runs back: t = 3.25 becomes 1.25, then
  // 0.75.
  t = std::fmod(t, cycle);
  if (t > 1) t = 2 - t;
  return applyCurve(t, track.options);
}

// Repeating and reversing are left out here: an interactive transition
// moves its animations once, from start to end.
double ViewAnimator::timelineProgressOf(const Track& track, Clock::time_point now, bool* ended) const {
  const AnimationTimeline& timeline = *track.timeline;
  double seconds = timeline.elapsed(now);
  // With an offset of 0.3 s and a duration of 0.5 s, 0.55 s on the timeline gives 0.5. The clamp
  // keeps the start value before the offset and the end value after the end.
  double t = std::clamp((seconds - track.timelineOffset) / track.duration, 0.0, 1.0);
  // A held timeline ends no track, wherever it stands. One running backward ends its tracks
  // together when it is back at zero, not each at its own offset.
  if (timeline.isHeld()) {
    *ended = false;
  } else if (timeline.runsBackward()) {
    *ended = seconds <= 0;
  } else {
    *ended = t >= 1;
  }
  return applyCurve(t, track.options);
}

// Tracks on a held timeline change only when it is moved, so they need no timer.
bool ViewAnimator::needsClock() const {
  return std::any_of(tracks_.begin(), tracks_.end(),
                     [](const Track& t) { return !t.timeline || !t.timeline->isHeld(); });
}

// Hands back the timeline captured before, so that the caller can restore it. A block takes the
// timeline current at its begin(), not at its commit().
std::shared_ptr<AnimationTimeline> ViewAnimator::captureInto(std::shared_ptr<AnimationTimeline> timeline) {
  std::swap(capturing_, timeline);
  return timeline;
}

void ViewAnimator::timelineMoved() {
  UIWindow::setNeedsRedisplayAll();
  if (needsClock()) ensureTimer();
}

// No value means that nothing animates this property now.
std::optional<AnimatedValue> ViewAnimator::presentationValue(const UIView* view, AnimatedProperty property) const {
  for (const Track& track : tracks_) {
    if (track.view != view || track.property != property) continue;
    bool ended;
    double progress = progressOf(track, Clock::now(), &ended);
    // A timeline run back ends showing where it began, not the model value.
    if (ended && !track.timeline) return std::nullopt;
    return interpolate(track.from, track.to, progress);
  }
  return std::nullopt;
}

// Only collects groups that are complete; the caller runs or queues their completions after its
// loop, since a completion may itself change tracks_.
void ViewAnimator::endTrack(std::size_t index, bool finished, std::vector<std::shared_ptr<Group>>* done) {
  auto group = tracks_[index].group;
  tracks_.erase(tracks_.begin() + index);
  if (!finished) group->allFinished = false;
  if (--group->remaining == 0 && group->committed) done->push_back(group);
}

void ViewAnimator::forgetView(const UIView* view) {
  std::vector<std::shared_ptr<Group>> done;
  // Goes backward so that erasing a track does not shift those still to be looked at.
  for (std::size_t i = tracks_.size(); i-- > 0;) {
    if (tracks_[i].view == view) endTrack(i, false, &done);
  }
  for (auto& group : done) completeLater(group);
}

void ViewAnimator::runCompletions(const std::vector<std::shared_ptr<Group>>& done) {
  for (const auto& group : done) {
    if (group->completion) group->completion(group->allFinished);
  }
}

void ViewAnimator::completeLater(std::shared_ptr<Group> group) {
  queued_.push_back(group);
  // Each group posts a flush. The first one to run takes the whole queue, and the later ones find
  // it empty.
  NSRunLoop::mainRunLoop()->performBlock([] { shared().flushQueued(); });
}

void ViewAnimator::flushQueued() {
  // Emptied before any completion runs, so groups queued by a completion wait for the next flush.
  auto queued = std::move(queued_);
  queued_.clear();
  runCompletions(queued);
}

void ViewAnimator::tick() {
  auto now = Clock::now();
  std::vector<std::shared_ptr<Group>> done;
  for (std::size_t i = 0; i < tracks_.size();) {
    bool ended;
    progressOf(tracks_[i], now, &ended);
    if (ended) {
      // The erased track's place is taken by the next one, so the index stays.
      endTrack(i, true, &done);
    } else {
      ++i;
    }
  }
  UIWindow::setNeedsRedisplayAll();
  // Stopped before the completions run: one that starts an animation then gets a new timer from
  // ensureTimer().
  if (!needsClock() && timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  runCompletions(done);
}

void ViewAnimator::ensureTimer() {
  if (timer_) return;
  timer_ = NSTimer::timerWithTimeInterval(kFrameInterval, true, [](NSTimer*) { shared().tick(); });
  // The common modes keep animations going while the run loop is in a tracking mode, such as
  // during scrolling.
  NSRunLoop::mainRunLoop()->addTimer(timer_, NSRunLoopCommonModes);
}

void ViewAnimator::finishAll() {
  // Completions may start new animations; those are finished too, within reason.
  for (int round = 0; round < 1000 && (!tracks_.empty() || !queued_.empty()); ++round) {
    std::vector<std::shared_ptr<Group>> done;
    while (!tracks_.empty()) endTrack(tracks_.size() - 1, true, &done);
    // Ending tracks from the last to the first gathers the groups in reverse, each at its earliest
    // track; this puts them back in the order in which they started.
    std::reverse(done.begin(), done.end());
    flushQueued();
    runCompletions(done);
  }
  // Tracks may remain if the limit of rounds was reached; the timer then goes on for them.
  if (tracks_.empty() && timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  UIWindow::setNeedsRedisplayAll();
}
