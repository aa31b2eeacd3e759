#pragma once

#include <memory>

#include "platform/web/UIWebView.h"

class ORVMWebViewRenderedCheckerDelegate {
 public:
  virtual ~ORVMWebViewRenderedCheckerDelegate() = default;
  // One check's answer: whether the page covers at least a tenth of the view.
  virtual void webViewIsRendered(const std::shared_ptr<UIWebView>& webView, bool rendered) = 0;
};
