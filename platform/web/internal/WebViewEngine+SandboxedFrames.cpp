// What the web process tells of a page's sandboxed frames: the engine's
// navigation decisions do not say which frame asks, so a page that holds a
// frame sandboxed without leave to open anything has all its navigations
// marked as ones that may not open windows.
#include <webkit2/webkit2.h>

#include <cstring>

#include "platform/web/internal/SandboxedFrameMessage.h"
#include "platform/web/internal/WebViewEngine.h"

void WebViewEngine::watchForSandboxedFrames() {
  auto received = +[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
    const char* name = webkit_user_message_get_name(message);
    if (!name || std::strcmp(name, kSandboxedFrameMessageName) != 0) return FALSE;
    static_cast<WebViewEngine*>(data)->pageHoldsSandboxedFrame_ = true;
    return TRUE;
  };
  g_signal_connect(webView_, "user-message-received", G_CALLBACK(received), this);
}
