#pragma once
// A finger dragging a tall scroll view through the touches of a key window,
// as a user's does: the drag is under way between beginDrag and endDrag.
// Main thread.

#include <memory>

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

class WindowDrag {
 public:
  WindowDrag();
  // Puts the finger down and moves it, so the content is dragged.
  void beginDrag();
  // Lifts the finger.
  void endDrag();

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIScrollView> scrollView;
};
