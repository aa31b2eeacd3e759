/*
 * Builds GDK events by hand and feeds them to GTK's own dispatch, as if they came from the
 * display. findShownArea() must succeed first, because the events take their window and display
 * from the area it stores.
 */
#include "tests/support/ui/DisplayEvents.h"

#include <gtk/gtk.h>

#include "tests/support/RunLoopTestHelpers.h"

namespace {

// The drawing area of the GTK window that shows the UIWindow.
GtkWidget* shownArea() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    // A window not yet realized has no GDK window to send events to. If several match, the last
    // one listed is used.
    if (child && GTK_IS_DRAWING_AREA(child) && gtk_widget_get_realized(child)) found = child;
  }
  g_list_free(toplevels);
  return found;
}

}  // namespace

bool DisplayEvents::findShownArea(double seconds) {
  return runMainLoopUntil([&] { return (area_ = shownArea()) != nullptr; }, seconds);
}

GdkEvent* DisplayEvents::eventOf(GdkEventType type) {
  GdkEvent* event = gdk_event_new(type);
  // Freeing the event drops a reference to its window, so the event needs one of its own.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area_)));
  event->any.send_event = TRUE;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(area_));
  // The event is given the seat's pointer as its source device, as a real scroll would have.
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  return event;
}

void DisplayEvents::deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void DisplayEvents::wheel(CGPoint point, GdkScrollDirection direction, guint state, double deltaY) {
  GdkEvent* event = eventOf(GDK_SCROLL);
  event->scroll.direction = direction;
  event->scroll.state = state;
  event->scroll.delta_y = deltaY;
  event->scroll.x = point.x;
  event->scroll.y = point.y;
  deliver(event);
}

void DisplayEvents::smoothScroll(CGPoint point, double deltaX, double deltaY, bool stop) {
  GdkEvent* event = eventOf(GDK_SCROLL);
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  event->scroll.delta_x = deltaX;
  event->scroll.delta_y = deltaY;
  event->scroll.is_stop = stop;
  event->scroll.x = point.x;
  event->scroll.y = point.y;
  deliver(event);
}

void DisplayEvents::closeRequest() {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // A close request goes to the toplevel's window, not the drawing area's.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gtk_widget_get_toplevel(area_))));
  event->any.send_event = TRUE;
  deliver(event);
}
