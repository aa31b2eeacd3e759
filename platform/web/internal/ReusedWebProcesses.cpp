#include "platform/web/internal/ReusedWebProcesses.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

// A banner on its way asks for three views at once (the page that builds ad
// requests, the ad's own such page and the banner's), and a fourth process
// keeps a creative apart from them: each starts only once for all. More
// views share these, so that many at once do not start a process each.
constexpr std::size_t kProcessesInUseAlone = 4;

std::vector<WebKitWebView*> idlePages;
// The pages of the processes that live views work in, with their view counts.
std::map<WebKitWebView*, int> pagesInUse;

WebKitWebView* startedPage() {
  auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), nullptr));
  g_object_ref_sink(made);
  // A page that loads nothing has no process yet: this starts it now.
  webkit_web_view_load_uri(made, "about:blank");
  return made;
}

gboolean startProcesses(gpointer) {
  if (ensureGtkStarted()) {
    while (idlePages.size() + pagesInUse.size() < kProcessesInUseAlone) idlePages.push_back(startedPage());
  }
  return G_SOURCE_REMOVE;
}

// The first processes are started once the application has launched, so
// the first pages the user opens later find them running; but only when the
// main loop has nothing more urgent to do, so that loading the engine does
// not hold back the application's first frame.
[[maybe_unused]] const bool startsAfterLaunch = [] {
  NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidFinishLaunchingNotification, nullptr,
      [](const NSNotificationPtr&) { g_idle_add_full(G_PRIORITY_LOW, startProcesses, nullptr, nullptr); });
  return true;
}();

// The process has handled everything sent to it before, the closing of its
// last view among it; a process that ended is not reused.
void answered(GObject* source, GAsyncResult* result, gpointer) {
  auto* page = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(page, result, &error);
  if (value) {
    g_object_unref(value);
    idlePages.push_back(page);
    return;
  }
  g_error_free(error);
  g_object_unref(page);
}

WebKitWebView* leastUsedPage() {
  return std::min_element(pagesInUse.begin(), pagesInUse.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace

WebKitWebView* takeWebProcessPage() {
  WebKitWebView* page = nullptr;
  if (!idlePages.empty()) {
    page = idlePages.back();
    idlePages.pop_back();
  } else if (pagesInUse.size() < kProcessesInUseAlone) {
    page = startedPage();
  } else {
    page = leastUsedPage();
  }
  ++pagesInUse[page];
  return page;
}

void returnWebProcessPage(WebKitWebView* page) {
  auto found = pagesInUse.find(page);
  if (found == pagesInUse.end() || --found->second > 0) return;
  pagesInUse.erase(found);
  webkit_web_view_evaluate_javascript(page, "0", -1, nullptr, nullptr, nullptr, answered, nullptr);
}
