#include "app/TourPlayer.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

namespace {
void say(const std::string& line) {
  std::printf("tour: %s\n", line.c_str());
  std::fflush(stdout);
}

void runMainLoopFor(double seconds) {
  NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
}

// Answers whether the condition came true. The limit counts on the steady
// clock: a jump of the wall clock must not cut a wait short.
bool runMainLoopUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(seconds));
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    runMainLoopFor(0.05);
  }
  return true;
}

// A finger moving in a straight line at an even pace, the main loop running
// between its moves as it would between a person's.
void dragAlong(UIWindow* window, CGPoint from, CGPoint to, double seconds) {
  constexpr int kMoves = 12;
  window->touchDown(from);
  for (int i = 1; i <= kMoves; ++i) {
    const double f = static_cast<double>(i) / kMoves;
    runMainLoopFor(seconds / kMoves);
    window->touchMove(CGPointMake(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
  }
  window->touchUp(to);
}

// Two fingers side by side about the centre, spreading or closing at an
// even pace; the first one lifts first.
void pinchAbout(UIWindow* window, CGPoint centre, CGFloat spreadFrom, CGFloat spreadTo, double seconds) {
  constexpr int kMoves = 12;
  constexpr int kFingers[2] = {1, 2};
  auto place = [&](CGFloat spread, bool down) {
    for (int i = 0; i < 2; ++i) {
      const CGPoint point{centre.x + (i == 0 ? -spread : spread) / 2, centre.y};
      if (down) window->touchDown(point, kFingers[i]);
      else window->touchMove(point, kFingers[i]);
    }
  };
  place(spreadFrom, true);
  for (int i = 1; i <= kMoves; ++i) {
    runMainLoopFor(seconds / kMoves);
    place(spreadFrom + (spreadTo - spreadFrom) * i / kMoves, false);
  }
  for (int i = 0; i < 2; ++i) {
    window->touchUp(CGPointMake(centre.x + (i == 0 ? -spreadTo : spreadTo) / 2, centre.y), kFingers[i]);
  }
}
// Whether no screen of the window is coming up or going and the top one is
// shown. A screen takes no touches until it is: a tap made while it still
// moves in would go to no view, however finished it looks.
bool screensStandStill(const UIWindow& window) {
  auto screen = window.rootViewController();
  if (!screen) return true;
  while (auto presented = screen->presentedViewController()) {
    if (presented->isBeingPresented() || presented->isBeingDismissed()) return false;
    screen = presented;
  }
  while (auto navigation = std::dynamic_pointer_cast<UINavigationController>(screen)) {
    auto top = navigation->topViewController();
    if (!top) break;
    screen = top;
  }
  return screen->isViewVisible();
}
}  // namespace

bool TourPlayer::play(const std::vector<TourStep>& steps) {
  if (!NSFileManager::defaultManager()->createDirectoryAtPath(folder_, true)) {
    say(stringWithFormat("cannot create the folder %@", folder_));
    return false;
  }
  for (const TourStep& step : steps) {
    if (!playStep(step)) return false;
  }
  say(stringWithFormat("done: %d screenshots in %@", static_cast<int>(screenshots_.size()), folder_));
  return true;
}

bool TourPlayer::loggedSince(std::size_t from, const std::vector<std::string>& texts) const {
  const auto lines = log_.lines();
  for (std::size_t i = from; i < lines.size(); ++i) {
    for (const auto& text : texts) {
      if (lines[i].find(text) != std::string::npos) return true;
    }
  }
  return false;
}

bool TourPlayer::playStep(const TourStep& step) {
  UIWindow* window = UIWindow::keyWindow();
  if (!window && step.kind != TourStep::Kind::Wait) {
    say("there is no key window");
    return false;
  }
  switch (step.kind) {
    case TourStep::Kind::Wait:
      runMainLoopFor(step.seconds);
      return true;
    case TourStep::Kind::Tap:
      say(stringWithFormat("tap at (%g, %g)", step.from.x, step.from.y));
      window->tap(step.from);
      return true;
    case TourStep::Kind::Drag:
      say(stringWithFormat("drag from (%g, %g) to (%g, %g) in %g s", step.from.x, step.from.y, step.to.x, step.to.y,
                           step.seconds));
      dragAlong(window, step.from, step.to, step.seconds);
      return true;
    case TourStep::Kind::Pinch:
      say(stringWithFormat("pinch about (%g, %g) from %g to %g apart in %g s", step.from.x, step.from.y,
                           step.spreadFrom, step.spreadTo, step.seconds));
      pinchAbout(window, step.from, step.spreadFrom, step.spreadTo, step.seconds);
      return true;
    case TourStep::Kind::Until: {
      const std::size_t from = log_.lines().size();
      if (!runMainLoopUntil([&] { return loggedSince(from, step.texts); }, step.seconds)) {
        say(stringWithFormat("nothing logged of %@ in %g s", step.texts[0], step.seconds));
      }
      return true;
    }
    case TourStep::Kind::Settle:
      if (!runMainLoopUntil([window] { return screensStandStill(*window); }, step.seconds)) {
        say(stringWithFormat("the screens still moved after %g s", step.seconds));
      }
      return true;
    case TourStep::Kind::Shot: {
      std::string file = stringWithFormat("%02d-%@.png", static_cast<int>(screenshots_.size()) + 1, step.name);
      std::string path = stringByAppendingPathComponent(folder_, file);
      if (!window->writePNG(path)) {
        say(stringWithFormat("cannot write %@", path));
        return false;
      }
      screenshots_.push_back(path);
      say(stringWithFormat("screenshot %@", path));
      return true;
    }
  }
  return false;
}
