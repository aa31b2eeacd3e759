// Scripts whose value nobody reads: the call does not wait for the page.
#include <webkit2/webkit2.h>

#include "platform/web/internal/WebViewEngine.h"

void WebViewEngine::runScriptWithoutWaiting(const std::string& script) {
  if (!webView_) return;
  // The engine delivers the scripts of one page in the order they were
  // given, waited for or not.
  webkit_web_view_evaluate_javascript(webView_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}
