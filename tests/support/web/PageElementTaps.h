#pragma once
// Taps an element of a page as a person would: through the window, at the
// middle of the element's box as the page lays it out. The script only
// reads where the element is; the tap itself is the window's.
#include <cstdio>
#include <string>

#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

// False when the page has no such element.
inline bool tapPageElement(UIWindow& window, UIWebView& webView, const std::string& elementId) {
  const std::string middle = webView.stringByEvaluatingJavaScriptFromString(
      "(function () { var e = document.getElementById('" + elementId +
      "'); if (!e) return ''; var r = e.getBoundingClientRect();"
      " return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()");
  double x = 0, y = 0;
  if (std::sscanf(middle.c_str(), "%lf %lf", &x, &y) != 2) return false;
  window.tap(webView.convertPointToView(CGPointMake(x, y), nullptr));
  return true;
}
