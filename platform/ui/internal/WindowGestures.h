#pragma once
// The shown window's multi-finger input, turned into the UIWindow's
// touches: each touch-screen sequence is a finger of its own, a touchpad
// pinch is two fingers spreading or closing about the pointer, and
// Ctrl with the mouse wheel is a short pinch there (in up, out down), by
// as much as the scroll's delta for a touchpad's smooth scrolling.
// Pointer events that GDK makes up from a touch screen's first finger are
// dropped, since that finger already arrives as a touch.

typedef struct _GtkWidget GtkWidget;
class UIWindow;

namespace WindowGestures {
// Call before connecting the widget's own button and motion handlers.
void attach(GtkWidget* area, UIWindow* window);
}  // namespace WindowGestures
