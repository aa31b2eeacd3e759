#include "platform/web/internal/ReusedWebProcesses.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/internal/WebKitSharedContext.h"

namespace {

// A banner on its way asks for three views at once (the page that builds ad
// requests, the ad's own such page and the banner's): the first finds that
// many processes running.
constexpr std::size_t kProcessesStartedAtLaunch = 3;
// After a burst of views (a gallery of creatives, a page of banners) the
// processes beyond these end: an idle one holds tens of megabytes.
constexpr std::size_t kMostIdleProcesses = 4;

std::vector<WebKitWebView*> idlePages;

// An idle process that ended (a crash, the system's memory killer) is no
// longer offered; one in use is dropped when its view gives it back.
void idleProcessEnded(WebKitWebView* page, WebKitWebProcessTerminationReason, gpointer) {
  auto idle = std::find(idlePages.begin(), idlePages.end(), page);
  if (idle == idlePages.end()) return;
  idlePages.erase(idle);
  // Let go once the engine has finished telling of the end: it still uses
  // the page after the signal.
  g_idle_add(
      [](gpointer ended) {
        g_object_unref(ended);
        return G_SOURCE_REMOVE;
      },
      page);
}

WebKitWebView* startedPage() {
  auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), nullptr));
  g_object_ref_sink(made);
  g_signal_connect(made, "web-process-terminated", G_CALLBACK(idleProcessEnded), nullptr);
  // A page that loads nothing has no process yet: this starts it now.
  webkit_web_view_load_uri(made, "about:blank");
  return made;
}

bool processesStartedAfterLaunch = false;
// Set while a page loaded ahead at launch holds back the spare processes.
bool sparesAwaitFirstLoad = false;

std::vector<std::function<void()>>& blocksAwaitingProcesses() {
  static std::vector<std::function<void()>> blocks;
  return blocks;
}

// One at a time, when the main loop is idle: each start takes the main
// thread for a while, and input between them is handled first.
gboolean startOneSpareProcess(gpointer) {
  if (idlePages.size() >= kProcessesStartedAtLaunch) return G_SOURCE_REMOVE;
  idlePages.push_back(startedPage());
  return G_SOURCE_CONTINUE;
}

void startSpareProcesses() {
  sparesAwaitFirstLoad = false;
  g_idle_add_full(G_PRIORITY_LOW, startOneSpareProcess, nullptr, nullptr);
}

// The pages waiting for the first process load there at once, with one
// spare process beside it: an article opened while that first page still
// loads finds a process for its banner's ad, instead of starting one then
// and waiting for its start. The other spares (and the engine's network
// process, which starts with the first) would compete for the cores and
// delay that first load by seconds on a busy machine: they follow once the
// first page loaded, or at once when no page waited.
gboolean startProcesses(gpointer) {
  if (!ensureGtkStarted()) return G_SOURCE_REMOVE;
  idlePages.push_back(startedPage());
  processesStartedAfterLaunch = true;
  auto blocks = std::move(blocksAwaitingProcesses());
  blocksAwaitingProcesses().clear();
  for (auto& block : blocks) block();
  if (idlePages.empty()) {
    idlePages.push_back(startedPage());
    sparesAwaitFirstLoad = true;
  } else {
    startSpareProcesses();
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

// A process that has not answered this long after its view went is busy
// with what that view left (a hostile page laying out a huge document): it
// is ended, so that it burns no core and holds no memory for minutes.
constexpr guint kSecondsToAnswer = 5;

struct ReturnedPage {
  WebKitWebView* page;
  guint endTimer;
};

gboolean endUnansweringProcess(gpointer data) {
  auto* returned = static_cast<ReturnedPage*>(data);
  returned->endTimer = 0;
  webkit_web_view_terminate_web_process(returned->page);
  return G_SOURCE_REMOVE;
}

// The process has handled everything sent to it before, the closing of its
// view among it; a process that ended is not reused.
void answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* returned = static_cast<ReturnedPage*>(data);
  if (returned->endTimer) g_source_remove(returned->endTimer);
  delete returned;
  auto* page = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(page, result, &error);
  const bool alive = value != nullptr;
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (alive && idlePages.size() < kMostIdleProcesses) {
    idlePages.push_back(page);
    return;
  }
  // Its last page gone, the process ends.
  g_object_unref(page);
}

}  // namespace

WebKitWebView* takeWebProcessPage() {
  if (idlePages.empty()) return startedPage();
  WebKitWebView* page = idlePages.back();
  idlePages.pop_back();
  return page;
}

void performOnceWebProcessesStartedAfterLaunch(std::function<void()> block) {
  if (processesStartedAfterLaunch) {
    block();
  } else {
    blocksAwaitingProcesses().push_back(std::move(block));
  }
}

void webPageLoadEnded() {
  if (sparesAwaitFirstLoad) startSpareProcesses();
}

void returnWebProcessPage(WebKitWebView* page) {
  auto* returned = new ReturnedPage{page, 0};
  returned->endTimer = g_timeout_add_seconds(kSecondsToAnswer, endUnansweringProcess, returned);
  webkit_web_view_evaluate_javascript(page, "0", -1, nullptr, nullptr, nullptr, answered, returned);
}
