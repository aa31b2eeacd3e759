#include "platform/ui/internal/WindowDisplay.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScrollWheelInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/internal/WindowGestures.h"

namespace {

gboolean drawWindow(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* window = static_cast<UIWindow*>(data);
  cairo_surface_t* surface = window->renderSurface(1);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(surface);
  return TRUE;
}

// The left mouse button is the finger.
gboolean pressed(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    static_cast<UIWindow*>(data)->touchDown({event->x, event->y});
  }
  return TRUE;
}

gboolean moved(GtkWidget*, GdkEventMotion* event, gpointer data) {
  if (event->state & GDK_BUTTON1_MASK) static_cast<UIWindow*>(data)->touchMove({event->x, event->y});
  return TRUE;
}

gboolean released(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == 1) static_cast<UIWindow*>(data)->touchUp({event->x, event->y});
  return TRUE;
}

// Wheel and touchpad scrolling, a notch or a unit of smooth scrolling being
// this many points. A wheel may come as smooth scrolling too, in whole
// units, from a device that is no touchpad: each such step is a notch.
gboolean scrolled(GtkWidget*, GdkEventScroll* event, gpointer data) {
  constexpr double kPointsPerScrollUnit = 40;
  auto* any = reinterpret_cast<GdkEvent*>(event);
  double deltaX = 0, deltaY = 0;
  UIScrollWheelPhase phase = UIScrollWheelPhase::Notch;
  switch (event->direction) {
    case GDK_SCROLL_UP: deltaY = -1; break;
    case GDK_SCROLL_DOWN: deltaY = 1; break;
    case GDK_SCROLL_LEFT: deltaX = -1; break;
    case GDK_SCROLL_RIGHT: deltaX = 1; break;
    case GDK_SCROLL_SMOOTH: {
      gdk_event_get_scroll_deltas(any, &deltaX, &deltaY);
      GdkDevice* source = gdk_event_get_source_device(any);
      const bool touchpad = source && gdk_device_get_source(source) == GDK_SOURCE_TOUCHPAD;
      const bool wholeUnits = deltaX == std::trunc(deltaX) && deltaY == std::trunc(deltaY);
      if (gdk_event_is_scroll_stop_event(any)) phase = UIScrollWheelPhase::SmoothEnded;
      else if (touchpad || !wholeUnits) phase = UIScrollWheelPhase::Smooth;
      break;
    }
  }
  UIWindowScrollWheel(static_cast<UIWindow*>(data), {event->x, event->y}, deltaX * kPointsPerScrollUnit,
                      deltaY * kPointsPerScrollUnit, phase);
  return TRUE;
}

// Typed characters go to the window's text input; Backspace deletes and
// Return types a line break (which sends a page's form).
gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* window = static_cast<UIWindow*>(data);
  if (event->keyval == GDK_KEY_BackSpace) {
    window->deleteBackward();
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    window->insertText("\n");
    return TRUE;
  }
  gunichar character = gdk_keyval_to_unicode(event->keyval);
  if (character == 0 || g_unichar_iscntrl(character)) return FALSE;
  char utf8[8] = {};
  g_unichar_to_utf8(character, utf8);
  window->insertText(utf8);
  return TRUE;
}

// The window manager's close button (the window's delete request) ends the
// application as the system's termination would: its delegate and the
// observers of the termination notification hear it, and the main loop
// ends. The window stays until the process goes.
gboolean closeRequested(GtkWidget*, GdkEvent*, gpointer) {
  UIApplication::sharedApplication()->terminate();
  return TRUE;
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(UIWindow* window) {
  if (!ensureGtkStarted()) return nullptr;
  return std::unique_ptr<WindowDisplay>(new WindowDisplay(window));
}

WindowDisplay::WindowDisplay(UIWindow* window) : window_(window) {
  gtkWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  CGSize size = window->bounds().size;
  gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), int(size.width), int(size.height));
  gtk_window_set_resizable(GTK_WINDOW(gtkWindow_), FALSE);
  area_ = gtk_drawing_area_new();
  WindowGestures::attach(area_, window);
  gtk_widget_set_size_request(area_, int(size.width), int(size.height));
  g_signal_connect(area_, "draw", G_CALLBACK(drawWindow), window);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(pressed), window);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(moved), window);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(released), window);
  g_signal_connect(gtkWindow_, "key-press-event", G_CALLBACK(keyPressed), window);
  gtk_widget_add_events(area_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(area_, "scroll-event", G_CALLBACK(scrolled), window);
  gtk_container_add(GTK_CONTAINER(gtkWindow_), area_);
  g_signal_connect(gtkWindow_, "delete-event", G_CALLBACK(closeRequested), nullptr);
  gtk_widget_show_all(gtkWindow_);
}

WindowDisplay::~WindowDisplay() {
  if (gtkWindow_) gtk_widget_destroy(gtkWindow_);
}

void WindowDisplay::queueRedraw() {
  if (area_) gtk_widget_queue_draw(area_);
}
