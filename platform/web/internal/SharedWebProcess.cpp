#include "platform/web/internal/SharedWebProcess.h"

#include <webkit2/webkit2.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

// The process is started once the application has launched, so the first
// page the user opens later finds it running.
[[maybe_unused]] const bool startsAfterLaunch = [] {
  NSNotificationCenter::defaultCenter()->addObserverForName(UIApplicationDidFinishLaunchingNotification, nullptr,
                                                            [](const NSNotificationPtr&) {
                                                              if (ensureGtkStarted()) sharedWebProcessPage();
                                                            });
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
