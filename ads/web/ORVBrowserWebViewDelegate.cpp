/*
 * Adds landing page statistics and toolbar updates to the bridge's handling of the in-app
 * browser's web view. Each callback finds the browser screen from the web view itself, and through
 * the screen's slot the statistics of the ad, so the delegate keeps no state of its own.
 * Statistics are recorded before the bridge's callback and the toolbar is refreshed after it.
 */
#include "ads/web/ORVBrowserWebViewDelegate.h"

#include "ads/foundation/ORVURLAdditions.h"
#include "ads/web/ORVLandingPageStatistics.h"
#include "ads/web/ORVWebView.h"

namespace {

// Null when the screen has no slot, or when the slot gives no statistics.
std::shared_ptr<ORVStatisticDictionary> statisticsOfAdShownBy(const ORVBrowserScreenProtocol& screen) {
  auto slot = screen.adSlot();
  return slot ? slot->adStatistics() : nullptr;
}

}  // namespace

std::shared_ptr<ORVBrowserScreenProtocol> ORVBrowserWebViewDelegate::browserControllerForWebView(
    const std::shared_ptr<UIWebView>& webView) const {
  // Two casts have to succeed: the view must be a browser web view, and its controller must be a
  // browser screen. Callers treat null as an ordinary web view and leave only the bridge's
  // behaviour.
  auto browserWebView = std::dynamic_pointer_cast<ORVBrowserWebView>(webView);
  return browserWebView ? std::dynamic_pointer_cast<ORVBrowserScreenProtocol>(browserWebView->browserViewController())
                        : nullptr;
}

bool ORVBrowserWebViewDelegate::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                                  const std::shared_ptr<NSURLRequest>& request,
                                                                  UIWebViewNavigationType navigationType) {
  auto screen = browserControllerForWebView(webView);
  // Navigations of other types, such as reloads and going back, are not counted.
  bool followed = navigationType == UIWebViewNavigationTypeLinkClicked ||
                  navigationType == UIWebViewNavigationTypeFormSubmitted;
  if (screen && followed && request && request->URL()) {
    std::string scheme = orv_lowercaseScheme(*request->URL());
    auto statistics = statisticsOfAdShownBy(*screen);
    // Counting comes before the bridge decides, so a link the bridge then refuses is still
    // counted.
    if (statistics && scheme == "http") statistics->incrementNumberForKey("plpnc", true);
    if (statistics && scheme == "https") statistics->incrementNumberForKey("plpsnc", true);
  }
  return ORVWebViewDelegate::webViewShouldStartLoadWithRequest(webView, request, navigationType);
}

void ORVBrowserWebViewDelegate::webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) {
  auto screen = browserControllerForWebView(webView);
  if (screen) ORVRecordLandingPageLoadStart(statisticsOfAdShownBy(*screen));
  ORVWebViewDelegate::webViewDidStartLoad(webView);
  if (screen) screen->refreshToolbar();
}

void ORVBrowserWebViewDelegate::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  auto screen = browserControllerForWebView(webView);
  if (screen) ORVRecordLandingPageLoadEnd(statisticsOfAdShownBy(*screen));
  ORVWebViewDelegate::webViewDidFinishLoad(webView);
  if (screen) screen->refreshToolbar();
}

void ORVBrowserWebViewDelegate::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView,
                                                            const NSErrorPtr& error) {
  ORVWebViewDelegate::webViewDidFailLoadWithError(webView, error);
  // A failed load records no end time; only the toolbar changes.
  if (auto screen = browserControllerForWebView(webView)) screen->refreshToolbar();
}
