/*
 * Turns viewability samples of the displayed ad into script calls run in a borrowed SDK-core page.
 * A reset closes the previous run, creates a monitor and borrows a page; from then on each refresh
 * callback builds a dictionary from the monitor's readings, serializes it and queues the script on
 * the main queue. Finishing sends one last update through the same path before the page goes back.
 * The monitor, the page and the sequence number are shared by these steps, so an update sent
 * without a page is dropped. For MRAID ads the page also reports visibility changes back, which
 * are passed to the creative.
 */
#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVSDKCoreController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"

// Viewability reporting: every sample of the ad's monitor goes to an SDK-core
// page of the ad's own as one "ORMA_updateActiveView" call.

namespace {

std::shared_ptr<NSString> flag(bool value) { return NSStr(value ? "1" : "0"); }

}  // namespace

void ORVSlot::resetActiveViewReporting() {
  // Runs before the eligibility check and the increment below, so an ad that needs no monitoring
  // still closes the old run, and the closing update carries the old run's number.
  finishActiveViewReporting();
  if (!canEnableActiveViewMonitoring()) return;
  auto controller = ORVSDKCoreController::sharedInstance();
  activeViewMonitor_ =
      ORVActiveViewMonitor::initWithView(activeViewMonitoredView_, controller->activeViewMonitorRefreshIntervals());
  // Without a monitor no page is borrowed and the sequence number stays as it was.
  if (!activeViewMonitor_) return;
  ++activeViewMonitorSequenceNumber_;
  SDKCoreWebView_ = controller->nextSDKCoreWebView();
  auto self = this->self<ORVSlot>();
  if (isMRAIDEnabled()) SDKCoreWebView_->webView()->setActiveViewObserver(self);
  // Set last, so that the page and the new number are in place when refreshes start to arrive.
  activeViewMonitor_->setDelegate(self);
}

void ORVSlot::finishActiveViewReporting() {
  if (activeViewMonitor_) {
    // Sampling stops and the delegate is cleared first, so the unloaded update is the run's last;
    // the monitor must stay set until that update has been built from it.
    activeViewMonitor_->stopMonitoring();
    activeViewMonitor_->setDelegate(nullptr);
    activeViewMonitorWillUnload();
    activeViewMonitor_ = nullptr;
  }
  if (SDKCoreWebView_) {
    // The last update is already queued in the page and still runs there.
    SDKCoreWebView_->webView()->setActiveViewObserver(nullptr);
    ORVSDKCoreController::sharedInstance()->finishedUsingSDKCoreWebView(SDKCoreWebView_);
    SDKCoreWebView_ = nullptr;
  }
}

bool ORVSlot::canEnableActiveViewMonitoring() const {
  return ad_ && (ad_->activeViewConfigurations() || isMRAIDEnabled() || adCanBeSwipedToAStoreProduct());
}

bool ORVSlot::adCanBeSwipedToAStoreProduct() const {
  // Every response carries a swipe configuration, an empty one when it asked
  // for nothing; only one that names a product can ever show the sheet.
  const auto& swipe = ad_ ? ad_->swipeToViewControllerConfigurations() : nullptr;
  return swipe && swipe->swipeableInAppStoreProductID();
}

bool ORVSlot::monitoredViewIsSubviewOfDeviceScreen() const {
  return activeViewMonitoredView_ && activeViewMonitoredView_->window() != nullptr;
}

void ORVSlot::didRefreshActiveViewMonitor(ORVActiveViewMonitor* monitor) {
  if (monitor) sendActiveViewUpdate(*monitor, false);
}

void ORVSlot::activeViewMonitorWillUnload() {
  if (activeViewMonitor_) sendActiveViewUpdate(*activeViewMonitor_, true);
}

void ORVSlot::sendActiveViewUpdate(const ORVActiveViewMonitor& monitor, bool unloaded) {
  auto command = activeViewJSCommandWithParams(activeViewParameters(monitor, unloaded));
  if (!command) return;
  std::shared_ptr<ORVWebView> page = SDKCoreWebView_ ? SDKCoreWebView_->webView() : nullptr;
  if (!page) return;
  // The block owns the page and the finished script, so both outlive a return of the page by the
  // slot, and the values are those of the sampling moment.
  dispatch_async(dispatch_get_main_queue(),
                 [page, script = std::move(*command)] { page->stringByEvaluatingJavaScriptFromString(script); });
}

std::shared_ptr<NSDictionary> ORVSlot::activeViewParameters(const ORVActiveViewMonitor& monitor, bool unloaded) const {
  auto unit = NSMutableDictionary::dictionary();
  unit->setObjectForKey(dictionaryForBounds(monitor.monitoredViewBounds()), "adBox");
  unit->setObjectForKey(dictionaryForBounds(monitor.monitoredViewVisibleBounds()), "globalVisibleBox");
  unit->setObjectForKey(dictionaryForBounds(monitor.monitoredViewContainerBounds()), "viewBox");
  unit->setObjectForKey(flag(monitor.monitoredViewIsVisible()), "isVisible");
  unit->setObjectForKey(flag(monitor.monitoredViewIsSubViewOfVisibleWindow()), "isSubViewOfVisibleWindow");
  unit->setObjectForKey(NSStr(ORVRequest::sdkVersion()), "ormaVersion");
  unit->setObjectForKey(NSStr(adFormat()), "adFormat");
  // An ad monitored only for MRAID or a store swipe may have no configuration; the key is then
  // left out.
  if (ad_ && ad_->activeViewConfigurations()) unit->setObjectForKey(ad_->activeViewConfigurations(), "activeViewJSON");
  unit->setObjectForKey(NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds()),
                        "timestamp");
  // Stays the same for all updates of one run, which sets them apart from those of the next run.
  unit->setObjectForKey(NSNumber::numberWithUnsignedLongLong(activeViewMonitorSequenceNumber_), "hashCode");
  if (unloaded) unit->setObjectForKey(NSStr("u"), "doneReasonCode");
  return NSDictionary::withStringKeys({{"units", NSArray::arrayWithObjects({unit})}});
}

std::optional<std::string> ORVSlot::activeViewJSCommandWithParams(const std::shared_ptr<NSDictionary>& params) {
  if (!params) return std::nullopt;
  NSErrorPtr error;
  auto json = orv_JSONStringPretty(*params, false, &error);
  if (error || !json) return std::nullopt;
  return stringWithFormat("%@(%@)", "ORMA_updateActiveView", *json);
}

std::string ORVSlot::adFormat() const { return adTypeIsInterstitial() ? "interstitial_mb" : "banner_mb"; }

std::shared_ptr<NSDictionary> ORVSlot::dictionaryForBounds(CGRect bounds) {
  // Standardizing makes negative sizes positive, so top never exceeds bottom: origin (330, 20)
  // with size (-320, 50) gives top 20, bottom 70, left 10, right 330.
  const CGRect box = CGRectStandardize(bounds);
  return NSDictionary::withStringKeys({
      {"top", NSNumber::numberWithDouble(box.origin.y)},
      {"bottom", NSNumber::numberWithDouble(box.origin.y + box.size.height)},
      {"left", NSNumber::numberWithDouble(box.origin.x)},
      {"right", NSNumber::numberWithDouble(box.origin.x + box.size.width)},
  });
}

void ORVSlot::webViewDidChangeActiveViewVisibility(ORVWebView* webView) {
  if (webView) notifyMRAIDCreativeWithVisibility(webView->activeViewVisibility());
}
