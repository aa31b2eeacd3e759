#pragma once
// Input for a page that lives in an off-screen window: the pointer, wheel
// and key events a browser's widget gets from the display, made up and
// handed straight to WebKit's widget. Points are in the widget's pixels.

#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

// Drag: a move with the button held down. ReleaseWithoutClick: the release
// of a press whose touch was cancelled, which clicks nothing (needs the
// finger's rules, below).
enum class WebPointerAction { Move, Press, Drag, Release, ReleaseWithoutClick };

void sendPointerEvent(GtkWidget* widget, WebPointerAction action, double x, double y);
// Scrolls by the given pixels (positive: towards the end) what a finger at
// the point moves. Done by the page's script, as a touch scrolls a page
// without wheel events: the engine drops made-up wheel events on a busy
// machine, some or all of a drag's. Needs the finger's rules (below).
void scrollUnderPoint(WebKitWebView* view, double x, double y, double deltaX, double deltaY);
// Each character as a key press and release.
void sendTypedText(GtkWidget* widget, const std::string& text);
// A key by its GDK key value (Backspace, Return).
void sendKeyStroke(GtkWidget* widget, unsigned keyval);

// Touches reach a page as a held pointer's press, moves and release, which
// a browser's widget would take for a mouse's: a click at the end of a
// drag, text selected or an element dragged away. Makes the pages of the
// manager take them as a finger's instead, unseen by the pages' scripts.
void behaveAsUnderAFinger(WebKitUserContentManager* contentManager);
