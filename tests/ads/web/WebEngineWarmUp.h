#pragma once
// Pages that must load within a short time-out (the script container allows
// five seconds) would otherwise pay for the web engine's start on a loaded
// machine: one small page loads first, outside the time-out.

#include <memory>

#include "platform/web/UIWebView.h"
#include "tests/support/RunLoopTestHelpers.h"

// A web view whose web process is running: it has loaded a small page.
// Null when that page did not load. A page loaded in it pays for no
// process start, which a view made afresh can on a loaded machine even
// after the warm-up (the warm-up's process comes back for reuse only once
// it answered after its view went).
inline std::shared_ptr<UIWebView> warmedUpWebView() {
  struct LoadEnd : UIWebViewDelegate {
    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ended = true; }
    void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ended = true; }
    bool ended = false;
  };
  auto end = std::make_shared<LoadEnd>();
  auto webView = std::make_shared<UIWebView>(CGRectMake(0, 0, 10, 10));
  webView->setDelegate(end);
  webView->loadHTMLString("<html><body>warm</body></html>", nullptr);
  if (!runMainLoopUntil([&] { return end->ended; }, 60)) return nullptr;
  webView->setDelegate(nullptr);
  return webView;
}

inline bool warmUpWebEngine() { return warmedUpWebView() != nullptr; }
