/*
 * Routes two viewability messages from ad pages to handlers that apply them to the sending
 * ORVWebView; a message from another kind of view, or from none, changes nothing. A separate
 * helper turns a rectangle into a dictionary.
 */
#include "ads/web/ORVActiveViewOMSGHandler.h"

#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSNumber.h"

void ORVActiveViewOMSGHandler::registerActions() {
  route("activeViewPingSent", "didReceiveActiveViewPingSendNotification:",
        &ORVActiveViewOMSGHandler::didReceiveActiveViewPingSendNotification);
  route("visibilityChanged", "didReceiveActiveViewVisibilityChangedNotification:",
        &ORVActiveViewOMSGHandler::didReceiveActiveViewVisibilityChangedNotification);
}

void ORVActiveViewOMSGHandler::didReceiveActiveViewPingSendNotification(const ORVActionArguments& arguments) {
  auto webView = std::dynamic_pointer_cast<ORVWebView>(arguments.webView);
  if (webView && parameter(arguments, "pingType") == "unloadPing") webView->setActiveViewUnloadPingReceived(true);
}

void ORVActiveViewOMSGHandler::didReceiveActiveViewVisibilityChangedNotification(const ORVActionArguments& arguments) {
  auto webView = std::dynamic_pointer_cast<ORVWebView>(arguments.webView);
  if (!webView) return;
  // Only "1" means visible; any other text, "true" included, means not visible. The state is
  // stored before the observer is told, and the observer is told even when the value has not
  // changed.
  webView->setActiveViewVisibility(parameter(arguments, "isVisible") == "1");
  if (auto observer = webView->activeViewObserver()) observer->webViewDidChangeActiveViewVisibility(webView.get());
}

std::shared_ptr<NSDictionary> ORVActiveViewDictionaryFromRect(CGRect rect) {
  // Standardizing makes negative sizes positive: x 30 with width -10 becomes x 20 with width 10.
  CGRect standard = CGRectStandardize(rect);
  return NSDictionary::withStringKeys({
      {"x", NSNumber::numberWithDouble(standard.origin.x)},
      {"y", NSNumber::numberWithDouble(standard.origin.y)},
      {"w", NSNumber::numberWithDouble(standard.size.width)},
      {"h", NSNumber::numberWithDouble(standard.size.height)},
  });
}
