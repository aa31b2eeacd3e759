#include "platform/ui/UIScreen.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/UIApplication.h"

namespace {

CGSize configuredSize() {
  CGSize size{320, 568};
  if (const char* text = std::getenv("QUORLIN_SCREEN_SIZE")) {
    double width = 0, height = 0;
    if (std::sscanf(text, "%lfx%lf", &width, &height) == 2 && width > 0 && height > 0) size = {width, height};
  }
  return size;
}

}  // namespace

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
  static auto* screen = new std::shared_ptr<UIScreen>(std::make_shared<UIScreen>(configuredSize(), 2.0));
  return *screen;
}

CGRect UIScreen::bounds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {CGPointZero, size_};
}

CGFloat UIScreen::scale() const {
  std::lock_guard<std::mutex> guard(lock_);
  return scale_;
}

CGRect UIScreen::applicationFrame() const {
  CGRect frame = bounds();
  if (UIApplication::sharedApplication()->isStatusBarHidden()) return frame;
  frame.origin.y += kStatusBarHeight;
  frame.size.height -= kStatusBarHeight;
  return frame;
}

void UIScreen::setSize(CGSize size) {
  if (size.width <= 0 || size.height <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  size_ = size;
}

void UIScreen::setScale(CGFloat scale) {
  if (scale <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  scale_ = scale;
}
