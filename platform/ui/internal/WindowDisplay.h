#pragma once
// A GTK window that shows a UIWindow's pixels and turns mouse input into
// touches. Opened only on request and only when a display is present.

#include <memory>

class UIWindow;
typedef struct _GtkWidget GtkWidget;

class WindowDisplay {
 public:
  // Nothing when no display can be opened.
  static std::unique_ptr<WindowDisplay> open(UIWindow* window);
  ~WindowDisplay();
  void queueRedraw();

 private:
  explicit WindowDisplay(UIWindow* window);
  UIWindow* window_;
  GtkWidget* gtkWindow_ = nullptr;
  GtkWidget* area_ = nullptr;
};
