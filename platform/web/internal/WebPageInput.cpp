#include "platform/web/internal/WebPageInput.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <string>

namespace {

// The script world of the finger's rules, unseen by the pages' scripts.
constexpr char kFingerWorld[] = "quorlin-finger";
// The screen position that marks the release of a cancelled touch: no other
// made-up pointer event has one, and it places nothing in the page. Carried
// by the release itself, the mark reaches whichever frame took the press,
// and nothing can come between the two, as a separate message could.
constexpr int kReleaseWithoutClickScreenMark = -32000;

std::string scriptNumber(double value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

GdkDevice* pointerOf(GtkWidget* widget) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

GdkDevice* keyboardOf(GtkWidget* widget) {
  return gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

guint32 eventTime() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

// Hands the event to the widget and frees it; the widget's window is the
// event's, as it is for events that come from the display.
void deliver(GtkWidget* widget, GdkEvent* event, GdkDevice* device) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) {
    gdk_event_free(event);
    return;
  }
  event->any.window = GDK_WINDOW(g_object_ref(window));
  event->any.send_event = TRUE;
  gdk_event_set_device(event, device);
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

}  // namespace

void sendPointerEvent(GtkWidget* widget, WebPointerAction action, double x, double y) {
  if (action == WebPointerAction::Move || action == WebPointerAction::Drag) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.time = eventTime();
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = action == WebPointerAction::Drag ? GDK_BUTTON1_MASK : 0;
    deliver(widget, event, pointerOf(widget));
    return;
  }
  const bool press = action == WebPointerAction::Press;
  // Like a click on the display, a press gives the page the keyboard.
  if (press && !gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  GdkEvent* event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
  event->button.time = eventTime();
  event->button.x = x;
  event->button.y = y;
  event->button.button = 1;
  event->button.state = press ? 0 : GDK_BUTTON1_MASK;
  if (action == WebPointerAction::ReleaseWithoutClick) {
    event->button.x_root = event->button.y_root = kReleaseWithoutClickScreenMark;
  }
  deliver(widget, event, pointerOf(widget));
}

void scrollUnderPoint(WebKitWebView* view, double x, double y, double deltaX, double deltaY) {
  const std::string call = "quorlinScrollUnder(" + scriptNumber(x) + "," + scriptNumber(y) + "," + scriptNumber(deltaX) +
                           "," + scriptNumber(deltaY) + ")";
  webkit_web_view_evaluate_javascript(view, call.c_str(), -1, kFingerWorld, nullptr, nullptr, nullptr, nullptr);
}

void sendKeyStroke(GtkWidget* widget, unsigned keyval) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.time = eventTime();
    event->key.keyval = keyval;
    // The hardware key code matters to WebKit's key identifiers; a key
    // that the keyboard map lacks keeps code 0 and still types its text.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), keyval, &keys,
                                          &count) &&
        count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    deliver(widget, event, keyboardOf(widget));
  }
}

void sendTypedText(GtkWidget* widget, const std::string& text) {
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar character = g_utf8_get_char(p);
    if (character == '\n' || character == '\r') {
      sendKeyStroke(widget, GDK_KEY_Return);
    } else {
      sendKeyStroke(widget, gdk_unicode_to_keyval(character));
    }
  }
}

void behaveAsUnderAFinger(WebKitUserContentManager* contentManager) {
  // Runs in a script world of its own, before the pages' listeners. A
  // pointer that moved further than a tap allows clicks nothing, nor does
  // the release of a cancelled touch (marked by its screen position), and a
  // held pointer's moves neither select text nor drag what lies under it.
  const std::string mark = std::to_string(kReleaseWithoutClickScreenMark);
  const std::string fingerRules =
      "(function () { var down = null, moved = false;"
      " addEventListener('pointerdown', function (e) {"
      "  if (e.isPrimary) { down = [e.clientX, e.clientY]; moved = false; } }, true);"
      " addEventListener('pointermove', function (e) { if (e.buttons) moved = true; }, true);"
      " addEventListener('click', function (e) {"
      "  var cancelled = e.screenX == " + mark + " && e.screenY == " + mark + ";"
      "  if (!cancelled && (!down || Math.hypot(e.clientX - down[0], e.clientY - down[1]) <= 10)) return;"
      "  e.stopImmediatePropagation(); e.preventDefault(); }, true);"
      " addEventListener('selectstart', function (e) { if (moved) e.preventDefault(); }, true);"
      " addEventListener('dragstart', function (e) { e.preventDefault(); }, true);"
      // A finger moves the nearest element under it that scrolls, else the
      // page, along the axes the elements' touch-action leaves to panning;
      // what does not scroll (overflow hidden) stays where it is.
      " var pans = function (action, axis) { return action == 'auto' || action == 'manipulation' ||"
      "  new RegExp('pan-' + (axis == 'y' ? '(y|up|down)' : '(x|left|right)')).test(action); };"
      " var scrolls = function (overflow) { return overflow == 'auto' || overflow == 'scroll'; };"
      " window.quorlinScrollUnder = function (x, y, dx, dy) {"
      "  for (var e = document.elementFromPoint(x, y); e; e = e.parentElement) {"
      "   var style = getComputedStyle(e);"
      "   if (!pans(style.touchAction, 'x')) dx = 0;"
      "   if (!pans(style.touchAction, 'y')) dy = 0;"
      "   if (e == document.body || e == document.documentElement) continue;"
      "   var sx = dx && scrolls(style.overflowX) && e.scrollWidth > e.clientWidth;"
      "   var sy = dy && scrolls(style.overflowY) && e.scrollHeight > e.clientHeight;"
      "   if (sx || sy) { e.scrollBy({left: sx ? dx : 0, top: sy ? dy : 0, behavior: 'instant'}); return; } }"
      "  [document.documentElement, document.body].forEach(function (e) { if (!e) return;"
      "   var style = getComputedStyle(e);"
      "   if (!scrolls(style.overflowX) && style.overflowX != 'visible') dx = 0;"
      "   if (!scrolls(style.overflowY) && style.overflowY != 'visible') dy = 0; });"
      "  if (dx || dy) window.scrollBy({left: dx, top: dy, behavior: 'instant'}); }; })();";
  WebKitUserScript* script =
      webkit_user_script_new_for_world(fingerRules.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFingerWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(contentManager, script);
  webkit_user_script_unref(script);
}
