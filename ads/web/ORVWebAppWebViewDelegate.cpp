/*
 * Connects a web-app screen's web view to the bridge and sends the page its "onshow" event. The
 * event needs both the screen's report through setPendingOnShow and the page's load event, so
 * setPendingOnShow and webViewDidFinishLoad each lead to postOnShowEvent, whose two flags let it
 * through once. The screen is held weakly, so the methods look it up on each call and allow for
 * its absence.
 */
#include "ads/web/ORVWebAppWebViewDelegate.h"

#include "ads/web/ORVAppEventOMSGHandler.h"
#include "ads/web/ORVLandingPageStatistics.h"
#include "ads/web/ORVWebAppOMSGHandler.h"
#include "ads/web/ORVWebView.h"

std::shared_ptr<ORVWebAppWebViewDelegate> ORVWebAppWebViewDelegate::initWithWebAppViewController(
    const std::shared_ptr<ORVWebAppScreenProtocol>& screen) {
  return std::make_shared<ORVWebAppWebViewDelegate>(screen);
}

ORVWebAppWebViewDelegate::ORVWebAppWebViewDelegate(const std::shared_ptr<ORVWebAppScreenProtocol>& screen)
    : webAppViewController_(screen) {
  addOMSGHandler(ORVWebAppOMSGHandler::init());
  if (auto interstitialSlot = screen ? screen->interstitialSlot() : nullptr) {
    addOMSGHandler(ORVAppEventOMSGHandler::initWithSlot(interstitialSlot));
  }
}

std::shared_ptr<UIResponder> ORVWebAppWebViewDelegate::viewControllerForPresentingFromWebView(
    const std::shared_ptr<UIWebView>& webView) {
  auto screen = webAppViewController();
  if (screen && screen->transparentInterstitial()) return screen->hostViewController();
  return ORVWebViewDelegate::viewControllerForPresentingFromWebView(webView);
}

void ORVWebAppWebViewDelegate::setPendingOnShow(bool pendingOnShow) {
  pendingOnShow_ = pendingOnShow;
  auto screen = webAppViewController();
  auto webView = screen ? screen->webView() : nullptr;
  if (webView && webView->didReceiveLoadEvent()) postOnShowEvent();
}

void ORVWebAppWebViewDelegate::postOnShowEvent() {
  if (!pendingOnShow_ || calledOnShow_) return;
  auto screen = webAppViewController();
  if (auto webView = screen ? screen->webView() : nullptr) webView->notifyOfSdkEvent("onshow");
  pendingOnShow_ = false;
  calledOnShow_ = true;
}

std::shared_ptr<ORVStatisticDictionary> ORVWebAppWebViewDelegate::adStatistics() const {
  auto screen = webAppViewController();
  auto slot = screen ? screen->adSlot() : nullptr;
  return slot ? slot->adStatistics() : nullptr;
}

void ORVWebAppWebViewDelegate::webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) {
  ORVRecordLandingPageLoadStart(adStatistics());
  ORVWebViewDelegate::webViewDidStartLoad(webView);
}

void ORVWebAppWebViewDelegate::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  ORVRecordLandingPageLoadEnd(adStatistics());
  ORVWebViewDelegate::webViewDidFinishLoad(webView);
  // Comes after the base class, which marks the load event: before that, notifyOfSdkEvent would
  // drop "onshow" while the flags counted it as sent.
  postOnShowEvent();
}

void ORVWebAppWebViewDelegate::webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) {
  ORVWebViewDelegate::webViewWebContentProcessDidTerminate(webView);
  auto screen = webAppViewController();
  if (!screen || !webView || screen->webView().get() != webView.get()) return;
  if (screen->isPresented()) screen->relinquishScreen();
  // Read after the screen has closed, when the web view may have its earlier delegate back. The
  // comparison with this keeps the call from recursing when the delegate is unchanged.
  auto owner = webView->delegate();
  if (owner && owner.get() != this) owner->webViewWebContentProcessDidTerminate(webView);
}
