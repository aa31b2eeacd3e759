#include "platform/web/internal/PrestartedWebProcess.h"

#include <webkit2/webkit2.h>

#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

// A banner on its way asks for three views at once (the page that builds ad
// requests, the ad's own such page and the banner's): each finds a process
// running.
constexpr std::size_t kWaitingPages = 3;

std::vector<WebKitWebView*> waitingPages;
// The pages taken since the last refill: kept until then, so that their
// processes outlive the moment their new views settle in them.
std::vector<WebKitWebView*> takenPages;
bool refillScheduled = false;

WebKitWebView* startedPage() {
  auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), nullptr));
  g_object_ref_sink(made);
  // A page that loads nothing has no process yet: this starts it now.
  webkit_web_view_load_uri(made, "about:blank");
  return made;
}

gboolean refill(gpointer) {
  refillScheduled = false;
  if (ensureGtkStarted()) {
    while (waitingPages.size() < kWaitingPages) waitingPages.push_back(startedPage());
  }
  for (WebKitWebView* taken : takenPages) g_object_unref(taken);
  takenPages.clear();
  return G_SOURCE_REMOVE;
}

void scheduleRefill() {
  if (refillScheduled) return;
  refillScheduled = true;
  g_idle_add_full(G_PRIORITY_LOW, refill, nullptr, nullptr);
}

// The first processes are started once the application has launched, so
// the first pages the user opens later find them running; but only when the
// main loop has nothing more urgent to do, so that loading the engine does
// not hold back the application's first frame.
[[maybe_unused]] const bool startsAfterLaunch = [] {
  NSNotificationCenter::defaultCenter()->addObserverForName(UIApplicationDidFinishLaunchingNotification, nullptr,
                                                            [](const NSNotificationPtr&) { scheduleRefill(); });
  return true;
}();

}  // namespace

WebKitWebView* prestartedWebProcessPage() {
  if (waitingPages.empty()) waitingPages.push_back(startedPage());
  return waitingPages.front();
}

void prestartedWebProcessPageTaken() {
  if (waitingPages.empty()) return;
  takenPages.push_back(waitingPages.front());
  waitingPages.erase(waitingPages.begin());
  scheduleRefill();
}
