#pragma once
// Taps an element of a page as a person would: through the window, at the
// middle of the element's box as the page lays it out. The script only
// reads where the element is; the tap itself is the window's.
#include <string>

#include "platform/foundation/POSIXNumbers.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

// False when the page has no such element.
inline bool tapPageElement(UIWindow& window, UIWebView& webView, const std::string& elementId) {
  const std::string middle = webView.stringByEvaluatingJavaScriptFromString(
      "(function () { var e = document.getElementById('" + elementId +
      "'); if (!e) return ''; var r = e.getBoundingClientRect();"
      " return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()");
  // The page writes its numbers with a decimal point whatever the desktop's
  // locale, so they are read the same way.
  char* end = nullptr;
  const double x = strtodPOSIX(middle.c_str(), &end);
  if (end == middle.c_str() || *end != ' ') return false;
  const char* second = end + 1;
  const double y = strtodPOSIX(second, &end);
  if (end == second) return false;
  window.tap(webView.convertPointToView(CGPointMake(x, y), nullptr));
  return true;
}
