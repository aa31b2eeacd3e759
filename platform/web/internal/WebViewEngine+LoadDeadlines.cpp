// The time limit of a requested load: its failure is reported when the
// limit runs out, whatever the engine says of the load later.
#include "platform/web/internal/WebViewEngine.h"

#include <webkit2/webkit2.h>

#include "platform/web/internal/WebLoadErrors.h"

struct WebViewEngine::DeadlineCallbacks {
  static gboolean timeoutFired(gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->timeoutSource_ = 0;
    engine->giveUpTimedLoad();
    return G_SOURCE_REMOVE;
  }
};

void WebViewEngine::startTimeout(double seconds, const std::string& url) {
  timedLoadURL_ = url;
  timeoutSource_ = g_timeout_add(static_cast<guint>(seconds * 1000), DeadlineCallbacks::timeoutFired, this);
}

void WebViewEngine::cancelTimeout() {
  if (timeoutSource_) g_source_remove(timeoutSource_);
  timeoutSource_ = 0;
}

// A load the engine had not yet begun when its time limit ran out (its web
// process too busy to take it up) is not ended by stopping it: the engine
// then reports nothing of it and stays "loading" for good. The time-out is
// reported here, once, whatever the engine says of that load later.
void WebViewEngine::giveUpTimedLoad() {
  loadGivenUp_ = true;
  loadAskedSinceGivingUp_ = false;
  webkit_web_view_stop_loading(webView_);
  reportFailure(timedOutLoadFailure(timedLoadURL_));
}
