#include "platform/web/internal/PrestartedWebProcess.h"

#include <webkit2/webkit2.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

WebKitWebView* waitingPage = nullptr;
// The page last taken: kept until the next one is made, so that its process
// outlives the moment its new view settles in it.
WebKitWebView* takenPage = nullptr;
bool restartScheduled = false;

WebKitWebView* startedPage() {
  auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), nullptr));
  g_object_ref_sink(made);
  // A page that loads nothing has no process yet: this starts it now.
  webkit_web_view_load_uri(made, "about:blank");
  return made;
}

gboolean startProcess(gpointer) {
  restartScheduled = false;
  if (ensureGtkStarted()) prestartedWebProcessPage();
  if (takenPage) g_object_unref(takenPage);
  takenPage = nullptr;
  return G_SOURCE_REMOVE;
}

void scheduleStart() {
  if (restartScheduled) return;
  restartScheduled = true;
  g_idle_add_full(G_PRIORITY_LOW, startProcess, nullptr, nullptr);
}

// The first process is started once the application has launched, so the
// first page the user opens later finds it running; but only when the main
// loop has nothing more urgent to do, so that loading the engine does not
// hold back the application's first frame.
[[maybe_unused]] const bool startsAfterLaunch = [] {
  NSNotificationCenter::defaultCenter()->addObserverForName(UIApplicationDidFinishLaunchingNotification, nullptr,
                                                            [](const NSNotificationPtr&) { scheduleStart(); });
  return true;
}();

}  // namespace

WebKitWebView* prestartedWebProcessPage() {
  if (!waitingPage) waitingPage = startedPage();
  return waitingPage;
}

void prestartedWebProcessPageTaken() {
  if (!waitingPage) return;
  if (takenPage) g_object_unref(takenPage);
  takenPage = waitingPage;
  waitingPage = nullptr;
  scheduleStart();
}
