/*
 * Turns the load events of an ad's web view into calls on its slot, on top of what the inherited
 * bridge does. The finish, failure and termination callbacks run the bridge's version first and
 * only then lock the slot and read its state, so they act on whatever the bridge left behind. The
 * navigation callback first tests for a click and then uses the bridge's answer to decide whether
 * the inherited opener gets a URL. The constructor hands the slot to that opener and adds handlers
 * for further page messages.
 */
#include "ads/web/ORVBannerWebViewDelegate.h"

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "ads/web/ORVActiveViewMonitor.h"
#include "ads/web/ORVAppEventOMSGHandler.h"
#include "ads/web/ORVSwipeToViewControllerOMSGHandler.h"
#include "ads/web/ORVWebAppOMSGHandler.h"
#include "ads/web/ORVWebView.h"

namespace {

// A click this soon after the ad's HTML loaded is the page redirecting
// itself, not the user.
constexpr double kMinimumSecondsFromLoadToClick = 0.15;

// The parameter is a plain long, so a value outside the listed states also ends in the default and
// accepts no click.
bool isStateThatAcceptsClicks(long state) {
  switch (state) {
    case ORVSlotStateIdle:
    case ORVSlotStateRequestingAdURL:
    case ORVSlotStateReceivedAdURL:
    case ORVSlotStateFetchingAd:
    case ORVSlotStateValidAd:
    case ORVSlotStateFailed:
      return true;
    default:
      return false;
  }
}

// Seconds between the slot's last load and now: loaded at 4900 ms and asked at 5000 ms gives 0.1,
// too soon for a click. A slot without a load time counts from 0, so the delay alone seldom holds
// it back. The comparison comes before the subtraction because the values are unsigned, and a load
// time ahead of now would wrap to a huge delay.
double secondsSinceLoad(const ORVSlotProtocol& slot) {
  unsigned long long loaded = slot.timeLastLoaded().value_or(0);
  unsigned long long now = ORVAbsoluteTime::absoluteTimeInMilliseconds();
  return now > loaded ? static_cast<double>(now - loaded) / 1000.0 : 0.0;
}

}  // namespace

std::shared_ptr<ORVBannerWebViewDelegate> ORVBannerWebViewDelegate::initWithSlot(
    const std::shared_ptr<ORVSlotProtocol>& slot) {
  return std::make_shared<ORVBannerWebViewDelegate>(slot);
}

ORVBannerWebViewDelegate::ORVBannerWebViewDelegate(const std::shared_ptr<ORVSlotProtocol>& slot) : slot_(slot) {
  opener()->setSlot(slot);
  addOMSGHandler(ORVAppEventOMSGHandler::initWithSlot(slot));
  addOMSGHandler(ORVWebAppOMSGHandler::init());
  addOMSGHandler(ORVSwipeToViewControllerOMSGHandler::initWithSlot(slot));
}

bool ORVBannerWebViewDelegate::isClick(UIWebViewNavigationType navigationType) const {
  auto slot = slot_.lock();
  if (!slot || !isStateThatAcceptsClicks(slot->state())) return false;
  if (secondsSinceLoad(*slot) < kMinimumSecondsFromLoadToClick) return false;
  if (navigationType == UIWebViewNavigationTypeBackForward || navigationType == UIWebViewNavigationTypeReload) {
    return false;
  }
  auto webView = slot->webView();
  return webView && webView->touched();
}

bool ORVBannerWebViewDelegate::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                                 const std::shared_ptr<NSURLRequest>& request,
                                                                 UIWebViewNavigationType navigationType) {
  auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView);
  // A web view of another class has no view controller or touch record to read here, so it gets
  // the bridge's policy and nothing is counted as a click.
  if (!adWebView) return ORVWebViewDelegate::webViewShouldStartLoadWithRequest(webView, request, navigationType);
  auto slot = slot_.lock();
  // Done for every navigation, click or not, and before the bridge runs, so the opener already has
  // the current controller if the bridge uses it. For an interstitial the opener keeps the
  // controller it has.
  if (slot && !slot->adTypeIsInterstitial()) opener()->setViewController(adWebView->viewController());
  if (!slot || !isClick(navigationType)) {
    return ORVWebViewDelegate::webViewShouldStartLoadWithRequest(webView, request, navigationType);
  }
  // The bridge decides what the click is; only what it would load is a
  // click-through, and that opens outside the application.
  if (ORVWebViewDelegate::webViewShouldStartLoadWithRequest(webView, request, navigationType)) {
    // The view's current request is still the ad page, as the click has not been allowed to load,
    // so its URL is the referrer. Without a request the referrer is cleared, so none is left from
    // an earlier click.
    auto current = adWebView->request();
    opener()->setReferringURL(current ? current->URL() : nullptr);
    // The slot counts each click the bridge allows, whatever its scheme; the test below is on the
    // requested URL, while the URL opened is the one the slot returned.
    NSURLPtr clickURL = slot->updateStatsAndReturnSpamClickURL(request->URL());
    if (orv_lowercaseScheme(*request->URL()).starts_with("http")) opener()->openApp(clickURL);
  }
  return false;
}

void ORVBannerWebViewDelegate::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  ORVWebViewDelegate::webViewDidFinishLoad(webView);
  auto slot = slot_.lock();
  // A load that finishes in any other state gets only the bridge's handling, so it makes no second
  // impression.
  if (slot && slot->state() == ORVSlotStateRenderingAd) showLoadedAd(*slot, webView);
}

void ORVBannerWebViewDelegate::showLoadedAd(ORVSlotProtocol& slot, const std::shared_ptr<UIWebView>& webView) {
  slot.didReceiveValidAd();
  slot.didLoadAdHTMLInWebView();
  if (slot.isMRAIDEnabled()) slot.didLoadMRAIDAd();
  if (webView) webView->setHidden(false);
  // No impression is reported here for an interstitial, even though its page is now loaded.
  if (!slot.adTypeIsInterstitial()) slot.didMakeAdImpression();
  if (std::dynamic_pointer_cast<ORVWebView>(webView)) {
    slot.resetActiveViewReporting();
    if (auto monitor = slot.activeViewMonitor()) {
      // One sample is taken even when the view is not on the device screen; continuous monitoring
      // starts only when it is.
      monitor->sample();
      if (slot.monitoredViewIsSubviewOfDeviceScreen()) monitor->startMonitoring();
    }
  }
  // Comes last, so the view is visible and the impression and viewability steps are done before
  // the slot reports the end of loading.
  slot.adFinishedLoadingContent();
}

void ORVBannerWebViewDelegate::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView,
                                                           const NSErrorPtr& error) {
  ORVWebViewDelegate::webViewDidFailLoadWithError(webView, error);
  auto slot = slot_.lock();
  // An ad that is already valid stays valid when a later load in its page fails.
  if (!slot || slot->state() == ORVSlotStateValidAd) return;
  auto failure = ORVRequestError::errorWithCode(kORVErrorNetworkError, slot->requestForErrors());
  slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(failure, false, false);
}

void ORVBannerWebViewDelegate::webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) {
  ORVWebViewDelegate::webViewWebContentProcessDidTerminate(webView);
  auto slot = slot_.lock();
  // Compares identities, so the end of a web view the slot no longer uses does not take down its
  // present ad.
  if (slot && webView && slot->webView().get() == webView.get()) slot->adWebContentProcessDidTerminate();
}
