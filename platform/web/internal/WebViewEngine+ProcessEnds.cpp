// The end of the web process a view works in: a crash or the system's
// memory killer, noticed while a load waits for a process or after the page
// has shown.
#include "platform/web/internal/WebViewEngine.h"

#include <webkit2/webkit2.h>

#include "platform/web/internal/WebLoadErrors.h"

struct WebViewEngine::ProcessEndCallbacks {
  static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<WebViewEngine*>(data)->webProcessTerminated();
  }
};

void WebViewEngine::watchProcessEnd() {
  g_signal_connect(webView_, "web-process-terminated", G_CALLBACK(ProcessEndCallbacks::processTerminated), this);
}

void WebViewEngine::keepUntilTakenUp(std::function<void()> load) {
  if (!loadTakenUp_ && !askedAgainInANewProcess_) untakenLoad_ = std::move(load);
}

// The engine learns of a process's end only when the main loop comes round
// to it: a view made before then may have been given an idle process that
// had already ended. Such a view has shown nothing, and its load goes again,
// once, in a new process, with nobody told of the end. Asked again once the
// engine has finished telling of the end.
void WebViewEngine::askAgainInANewProcess() {
  askedAgainInANewProcess_ = true;
  struct Asking {
    std::function<void()> load;
    std::shared_ptr<bool> alive;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        auto* asking = static_cast<Asking*>(data);
        if (*asking->alive) asking->load();
        return G_SOURCE_REMOVE;
      },
      new Asking{std::move(untakenLoad_), alive_}, [](gpointer data) { delete static_cast<Asking*>(data); });
  untakenLoad_ = nullptr;
}

// The engine says nothing more of a load whose process ended: it is
// reported failed here, once.
void WebViewEngine::webProcessTerminated() {
  answerWait_.pageReplaced();
  if (untakenLoad_) {
    askAgainInANewProcess();
    return;
  }
  // The off-screen window still holds the page's last picture.
  pageEnded_ = true;
  pagePainted_ = false;
  std::shared_ptr<bool> alive = alive_;
  // Dialogs of a page that is gone are answered by nobody.
  while (!openDialogs_.empty()) answerScriptDialog(openDialogs_.front(), false, {});
  if (loadInProgress_ || loadAwaitingStart_) reportFailure(webProcessEndedLoadFailure(currentURL()));
  if (*alive && observer_) observer_->webEngineWebProcessDidTerminate();
}
