/*
 * Sorts a page's navigations: a notification URL is posted to the notification center and its load
 * refused, while other URLs load normally.
 */
#include "ads/web/ORVSDKCoreMessageBridge.h"

#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/web/ORVWebView.h"

bool ORVSDKCoreMessageBridge::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                                const std::shared_ptr<NSURLRequest>& request,
                                                                UIWebViewNavigationType) {
  NSURLPtr url = request ? request->URL() : nullptr;
  // Without a request or URL the load is refused, since the test below dereferences the URL.
  if (!url) return false;
  if (!ORVNotification::isNotificationURL(*url)) return true;
  ORVNotificationCenter::postNotificationFromURL(url, webView, 0);
  return false;
}

void ORVSDKCoreMessageBridge::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  // A web view of another class fails the cast and is left unmarked.
  if (auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView)) adWebView->setDidReceiveLoadEvent(true);
}
