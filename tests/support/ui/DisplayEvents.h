#pragma once
// Real GDK events for the GTK window that shows a UIWindow on the display,
// as the display's pointer sends them: they go through GTK's own delivery
// to the window's handlers.

#include <gdk/gdk.h>

#include "platform/graphics/CGGeometry.h"

typedef struct _GtkWidget GtkWidget;

class DisplayEvents {
 public:
  // Waits until a shown window's drawing area is realized; false when none
  // is within the seconds.
  bool findShownArea(double seconds);

  // A new event of the type for the area's window, from the pointer.
  GdkEvent* eventOf(GdkEventType type);
  // Hands the event to GTK and frees it.
  void deliver(GdkEvent* event);
  // A wheel step (or a smooth scroll of the delta) at the point, with the
  // modifier state.
  void wheel(CGPoint point, GdkScrollDirection direction, guint state, double deltaY = 0);
  // A step of smooth scrolling by the deltas (in wheel notches) at the
  // point, without modifiers; `stop` makes it the step that ends a
  // touchpad's gesture.
  void smoothScroll(CGPoint point, double deltaX, double deltaY, bool stop = false);
  // The window manager's close request for the shown window.
  void closeRequest();

 private:
  GtkWidget* area_ = nullptr;
};
