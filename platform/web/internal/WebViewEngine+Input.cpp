// Pointer, wheel and key input handed to the page.
#include "platform/web/internal/WebViewEngine.h"

#include <gtk/gtk.h>

// Without a display the constructor leaves webView_ null: input is then dropped silently, while a
// load is reported failed.
void WebViewEngine::sendPointer(WebPointerAction action, double x, double y) {
  if (webView_) sendPointerEvent(GTK_WIDGET(webView_), action, x, y);
}

void WebViewEngine::sendScroll(double x, double y, double deltaX, double deltaY) {
  if (webView_) scrollUnderPoint(webView_, x, y, deltaX, deltaY);
}

void WebViewEngine::typeText(const std::string& text) {
  if (webView_) sendTypedText(GTK_WIDGET(webView_), text);
}

// Nothing is edited here: the view is sent a BackSpace key stroke, with no result returned.
void WebViewEngine::deleteBackward() {
  if (webView_) sendKeyStroke(GTK_WIDGET(webView_), GDK_KEY_BackSpace);
}
