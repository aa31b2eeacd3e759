#include "ads/web/ORVOpener.h"

#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/ui/UIApplication.h"

bool ORVOpener::shouldPerformOpenAction() {
  if (auto view = webView()) return view->touched();
  return !autoClickProtected_;
}

bool ORVOpener::checkStateWithParamter(bool hasParameter) const { return hasParameter && viewController(); }

void ORVOpener::openApp(const NSURLPtr& url) {
  if (!shouldPerformOpenAction() || !url) return;
  didOpenExternalApp();
  auto slot = this->slot();
  if (slot) slot->adWillLeaveApplication();
  didOpenAnotherApplication_ = true;
  if (slot) slot->willLeaveAppDueToClick();
  // After the current event, as the platform would switch applications.
  NSOperationQueue::mainQueue()->addOperationWithBlock([url] { UIApplication::sharedApplication()->openURL(url); });
}

void ORVOpener::openBrowserToURLSupportedOrientations(const NSURLPtr& url, long) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr)) return;
  // No in-app browser screen exists yet: the page opens outside instead.
  openApp(url);
}

void ORVOpener::openEmailComposer(const NSURLPtr& url) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr)) return;
  // This platform has no mail composer; the action still counts as leaving.
  didOpenExternalApp();
}

void ORVOpener::openSmsComposer(const NSURLPtr&) {
  // This platform cannot send text messages, so there is nothing to show.
  shouldPerformOpenAction();
}

void ORVOpener::openPublisherToolbarWithAdContent(const std::optional<std::string>&, const std::string&) {
  // The publisher toolbar screen does not exist yet.
}

void ORVOpener::didOpen() {
  if (auto slot = this->slot()) slot->pingClickURLs();
}

void ORVOpener::didOpenExternalApp() {
  didOpen();
  if (auto delegate = this->delegate()) delegate->didLeaveApplication();
}
