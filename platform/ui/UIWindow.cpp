/*
 * Keeps the process-wide list of live windows and the key window, and renders a window's view tree
 * to pixels. Bitmaps and PNG files both go through renderSurface, which lays out the tree before
 * drawing it. Redraw requests do nothing until showOnDisplay has opened a display.
 */
#include "platform/ui/UIWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/internal/WindowDisplay.h"

namespace {
// Holds plain pointers without owning them: the constructor adds a window and the destructor
// removes it.
std::vector<UIWindow*>& windowList() {
  static std::vector<UIWindow*> windows;
  return windows;
}
UIWindow*& keyWindowSlot() {
  static UIWindow* key = nullptr;
  return key;
}
}  // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
  setHidden(true);
  windowList().push_back(this);
}

UIWindow::~UIWindow() {
  auto& windows = windowList();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  // Keeps keyWindow() from returning a destroyed window; no other window is made key instead.
  if (keyWindowSlot() == this) keyWindowSlot() = nullptr;
}

void UIWindow::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
  showRootViewController();
  setNeedsLayout();
}

void UIWindow::makeKeyWindow() { keyWindowSlot() = this; }
bool UIWindow::isKeyWindow() const { return keyWindowSlot() == this; }
UIWindow* UIWindow::keyWindow() { return keyWindowSlot(); }
const std::vector<UIWindow*>& UIWindow::allWindows() { return windowList(); }

CGFloat UIWindow::screenScale() const {
  return screenScale_ > 0 ? screenScale_ : UIScreen::mainScreen()->scale();
}

cairo_surface_t* UIWindow::renderSurface(CGFloat scale) {
  if (scale <= 0) scale = screenScale();
  layoutIfNeeded();
  CGSize size = bounds().size;
  // Rounds up so a partial pixel at the edge is kept: 100.5 points at scale 1.5 is 150.75, hence
  // 151. An empty window still gets one pixel.
  int width = std::max(1, int(std::ceil(size.width * scale)));
  int height = std::max(1, int(std::ceil(size.height * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  {
    // The scope ends the context before the cairo_t it draws with is destroyed.
    CGContext context(cr);
    renderInContext(&context);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

RGBABitmap UIWindow::renderBitmap(CGFloat scale) {
  cairo_surface_t* surface = renderSurface(scale);
  RGBABitmap bitmap = RGBABitmap::fromCairoSurface(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

bool UIWindow::writePNG(const std::string& path, CGFloat scale) {
  cairo_surface_t* surface = renderSurface(scale);
  bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

void UIWindow::setNeedsRedisplay() {
  if (display_) display_->queueRedraw();
}

void UIWindow::setNeedsRedisplayAll() {
  for (UIWindow* window : windowList()) window->setNeedsRedisplay();
}

void UIWindow::layoutAllWindows() {
  // Loops over a copy, because windows created or destroyed during layout change the list and
  // would invalidate its iterators. A window created meanwhile waits for the next call.
  auto windows = windowList();
  for (UIWindow* window : windows) {
    // A window may go away during another's layout.
    auto& current = windowList();
    if (std::find(current.begin(), current.end(), window) != current.end()) window->layoutIfNeeded();
  }
}

bool UIWindow::showOnDisplay() {
  if (display_) return true;
  display_ = WindowDisplay::open(this);
  return display_ != nullptr;
}
