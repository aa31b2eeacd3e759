// Without a display there is no page: a load cannot start, and its owner
// hears so at once rather than waiting for a load that never comes.
#include <glib.h>

#include "platform/ui/GtkStartup.h"
#include "platform/web/internal/WebLoadErrors.h"
#include "platform/web/internal/WebViewEngine.h"

struct WebViewEngine::NoDisplayCallbacks {
  static gboolean reportFailure(gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    engine->noDisplayFailureSource_ = 0;
    engine->reportFailure(noDisplayLoadFailure(engine->noDisplayFailingURL_, gtkStartFailure()));
    return G_SOURCE_REMOVE;
  }
};

// Reported from the main loop, as the engine's own failures are: the owner
// may start the next load from its failure callback.
void WebViewEngine::failForWantOfADisplay(const std::string& url) {
  cancelFailureForWantOfADisplay();
  noDisplayFailingURL_ = url.empty() ? "about:blank" : url;
  noDisplayFailureSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, NoDisplayCallbacks::reportFailure, this, nullptr);
}

void WebViewEngine::cancelFailureForWantOfADisplay() {
  if (noDisplayFailureSource_) g_source_remove(noDisplayFailureSource_);
  noDisplayFailureSource_ = 0;
}
