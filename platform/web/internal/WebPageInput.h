#pragma once
// Input for a page that lives in an off-screen window: the pointer, wheel
// and key events a browser's widget gets from the display, made up and
// handed straight to WebKit's widget. Points are in the widget's pixels.

#include <string>

typedef struct _GtkWidget GtkWidget;

enum class WebPointerAction { Move, Press, Release };

void sendPointerEvent(GtkWidget* widget, WebPointerAction action, double x, double y);
// Smooth scrolling by the given pixels (positive: towards the page's end).
void sendScrollEvent(GtkWidget* widget, double x, double y, double deltaX, double deltaY);
// Each character as a key press and release.
void sendTypedText(GtkWidget* widget, const std::string& text);
// A key by its GDK key value (Backspace, Return).
void sendKeyStroke(GtkWidget* widget, unsigned keyval);
