#include "platform/ui/internal/WindowGestures.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

namespace {

// Finger numbers apart from the mouse's finger 0.
constexpr int kFirstSequenceFinger = 1;
constexpr int kPinchFingers[2] = {1000, 1001};
// How far apart the two made-up fingers of a touchpad pinch or a wheel step
// start, in points: close about the pointer, so that both land on the view
// under it, also beside the window's side or another view's edge (only the
// ratio of their distances scales). And how much one wheel step scales.
constexpr double kPinchSpread = 2;
constexpr double kWheelStepScale = 1.25;

struct Gestures {
  UIWindow* window;
  std::map<GdkEventSequence*, int> fingers{};
  int nextFinger = kFirstSequenceFinger;
  CGPoint pinchCentre{};
};

// The pointer, moved in from the window's sides as far as the fingers need
// to go down inside it (a finger outside the window would be dropped).
CGPoint pinchCentreWithin(UIWindow* window, CGPoint pointer) {
  const CGSize size = window->bounds().size;
  const double half = kPinchSpread / 2;
  const double inset = half + 0.5;
  return {std::clamp<double>(pointer.x, half, std::max<double>(half, size.width - inset)), pointer.y};
}

void placePinchFingers(UIWindow* window, CGPoint centre, double scale, bool down) {
  const double half = kPinchSpread * scale / 2;
  const CGPoint points[2] = {{centre.x - half, centre.y}, {centre.x + half, centre.y}};
  for (int i = 0; i < 2; ++i) {
    if (down) window->touchDown(points[i], kPinchFingers[i]);
    else window->touchMove(points[i], kPinchFingers[i]);
  }
}

void liftPinchFingers(UIWindow* window, bool cancelled) {
  for (int finger : kPinchFingers) {
    if (cancelled) {
      window->touchCancel(finger);
    } else if (auto touch = window->activeTouch(finger)) {
      window->touchUp(touch->locationInView(nullptr), finger);
    }
  }
}

gboolean touched(GtkWidget*, GdkEventTouch* event, gpointer data) {
  auto* gestures = static_cast<Gestures*>(data);
  const CGPoint point{event->x, event->y};
  switch (event->type) {
    case GDK_TOUCH_BEGIN: {
      const int finger = gestures->nextFinger++;
      gestures->fingers[event->sequence] = finger;
      gestures->window->touchDown(point, finger);
      return TRUE;
    }
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: {
      auto it = gestures->fingers.find(event->sequence);
      if (it == gestures->fingers.end()) return TRUE;
      const int finger = it->second;
      if (event->type == GDK_TOUCH_UPDATE) {
        gestures->window->touchMove(point, finger);
        return TRUE;
      }
      gestures->fingers.erase(it);
      if (gestures->fingers.empty()) gestures->nextFinger = kFirstSequenceFinger;
      if (event->type == GDK_TOUCH_END) gestures->window->touchUp(point, finger);
      else gestures->window->touchCancel(finger);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void touchpadPinched(Gestures* gestures, const GdkEventTouchpadPinch& pinch) {
  UIWindow* window = gestures->window;
  switch (pinch.phase) {
    case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN:
      gestures->pinchCentre = pinchCentreWithin(window, {pinch.x, pinch.y});
      placePinchFingers(window, gestures->pinchCentre, 1, true);
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE:
      placePinchFingers(window, gestures->pinchCentre, pinch.scale, false);
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_END:
      placePinchFingers(window, gestures->pinchCentre, pinch.scale, false);
      liftPinchFingers(window, false);
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_CANCEL:
      liftPinchFingers(window, true);
      break;
  }
}

gboolean anyEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  if (event->type != GDK_TOUCHPAD_PINCH) return FALSE;
  touchpadPinched(static_cast<Gestures*>(data), event->touchpad_pinch);
  return TRUE;
}

gboolean scrolledWithControl(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  // In wheel steps: a touchpad's smooth scrolling comes as many small
  // fractions of a step, each scaling by its share.
  double steps = 0;
  if (event->direction == GDK_SCROLL_UP) steps = 1;
  else if (event->direction == GDK_SCROLL_DOWN) steps = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH) steps = -event->delta_y;
  if (steps == 0) return TRUE;
  UIWindow* window = static_cast<Gestures*>(data)->window;
  const CGPoint centre = pinchCentreWithin(window, {event->x, event->y});
  placePinchFingers(window, centre, 1, true);
  placePinchFingers(window, centre, std::pow(kWheelStepScale, steps), false);
  liftPinchFingers(window, false);
  return TRUE;
}

gboolean dropEmulatedPointer(GtkWidget*, GdkEvent* event, gpointer) { return gdk_event_get_pointer_emulated(event); }

}  // namespace

void WindowGestures::attach(GtkWidget* area, UIWindow* window) {
  auto* gestures = new Gestures{window};
  g_object_set_data_full(G_OBJECT(area), "quorlin-window-gestures", gestures,
                         [](gpointer data) { delete static_cast<Gestures*>(data); });
  gtk_widget_add_events(area, GDK_TOUCH_MASK | GDK_TOUCHPAD_GESTURE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  for (const char* signal : {"button-press-event", "motion-notify-event", "button-release-event"}) {
    g_signal_connect(area, signal, G_CALLBACK(dropEmulatedPointer), nullptr);
  }
  g_signal_connect(area, "touch-event", G_CALLBACK(touched), gestures);
  g_signal_connect(area, "event", G_CALLBACK(anyEvent), gestures);
  g_signal_connect(area, "scroll-event", G_CALLBACK(scrolledWithControl), gestures);
}
