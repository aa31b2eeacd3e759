/*
 * Marks the slot's ads as MRAID before loading and, once the page is loaded, starts listening for
 * orientation changes, sends the device features and then signals readiness. Later changes of
 * visibility and screen size go to the same page while MRAID is enabled. Unloading ends the
 * listening.
 */
#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSNumber.h"

// The events an MRAID creative expects from its container, sent to the page
// in the slot's ad web view.

void ORVSlot::willLoadMRAIDAd() {
  // Either ad may be missing, so each one present is marked.
  if (loadingAd_) loadingAd_->setMRAIDEnabled(true);
  if (ad_) ad_->setMRAIDEnabled(true);
}

void ORVSlot::didLoadMRAIDAd() {
  webViewShowsMRAIDAd_ = true;
  // Registered before listening starts: starting measures at once, so the
  // page hears its screen first.
  addCreativeOrientationChangeObserver(self<ORVSlot>(),
                                       [this](const NSNotificationPtr&) { notifyOrientationToMRAIDCreative(); });
  beginListeningToDeviceOrientationChangeEvent();
  notifyDeviceFeatures();
  // Sent last, so the page has been told the device features before it hears that the container is
  // ready.
  SDKDidBecomeReady();
}

// Ending the listening also removes the observer added in didLoadMRAIDAd, so no further size
// messages are sent from it.
void ORVSlot::didUnloadMRAIDAd() { endListeningToDeviceOrientationChangeEvent(); }

void ORVSlot::notifyMRAIDCreativeWithVisibility(bool visible) {
  // Other creatives are not sent this event.
  if (!isMRAIDEnabled()) return;
  ORVNotificationCenter::postJSNotification(
      "onAdVisibilityChanged", NSDictionary::withStringKeys({{"visible", NSStr(visible ? "1" : "0")}}), webView_);
}

void ORVSlot::notifyOrientationToMRAIDCreative() {
  if (!isMRAIDEnabled()) return;
  // The size comes from the bounds that didChangeDeviceOrientation stored before posting, while
  // the orientation is read from the device at this moment. A 320 by 50 view in portrait sends
  // width 320, height 50 and "0". The flag travels as text, the sizes as numbers.
  const bool landscape = ORVDevice::currentDevice()->isOrientationLandscape();
  ORVNotificationCenter::postJSNotification(
      "onScreenInfoChanged",
      NSDictionary::withStringKeys({
          {"width", NSNumber::numberWithDouble(creativeViewBounds_.size.width)},
          {"height", NSNumber::numberWithDouble(creativeViewBounds_.size.height)},
          {"isOrientationLandscape", NSStr(landscape ? "1" : "0")},
      }),
      webView_);
}

void ORVSlot::notifyDeviceFeatures() {
  // The answers are looked up below by these same strings, so a change to one must be made in both
  // places.
  auto openable = ORVDevice::currentDevice()->canOpenURLs({"sms://", "tel://"});
  ORVNotificationCenter::postJSNotification("onDeviceFeaturesReceived",
                                            NSDictionary::withStringKeys({
                                                {"sms", NSNumber::numberWithBool(openable["sms://"])},
                                                {"tel", NSNumber::numberWithBool(openable["tel://"])},
                                                // Nothing here carries out a creative's calendar
                                                // events or picture saving.
                                                {"calendar", NSNumber::numberWithBool(false)},
                                                {"storePicture", NSNumber::numberWithBool(false)},
                                                {"inlineVideo", NSNumber::numberWithBool(true)},
                                            }),
                                            webView_);
}

void ORVSlot::SDKDidBecomeReady() { ORVNotificationCenter::postJSNotification("onReadyEventReceived", nullptr, webView_); }
