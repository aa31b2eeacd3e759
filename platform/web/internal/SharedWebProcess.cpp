#include "platform/web/internal/SharedWebProcess.h"

#include <webkit2/webkit2.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

gboolean startProcess(gpointer) {
  if (ensureGtkStarted()) sharedWebProcessPage();
  return G_SOURCE_REMOVE;
}

// The process is started once the application has launched, so the first
// page the user opens later finds it running; but only when the main loop
// has nothing more urgent to do, so that loading the engine does not hold
// back the application's first frame.
[[maybe_unused]] const bool startsAfterLaunch = [] {
  NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidFinishLaunchingNotification, nullptr,
      [](const NSNotificationPtr&) { g_idle_add_full(G_PRIORITY_LOW, startProcess, nullptr, nullptr); });
  return true;
}();

}  // namespace

WebKitWebView* sharedWebProcessPage() {
  static WebKitWebView* page = [] {
    auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), nullptr));
    g_object_ref_sink(made);
    // A page that loads nothing has no process yet: this starts it now.
    webkit_web_view_load_uri(made, "about:blank");
    return made;
  }();
  return page;
}
