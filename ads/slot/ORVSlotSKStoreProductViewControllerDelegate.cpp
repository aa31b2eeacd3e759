/*
 * Ends a swipe to the store once its product sheet is finished: the sheet is dismissed, the ad's
 * page is told, and the application gets the sheet back.
 */
#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/slot/ORVSlot.h"
#include "platform/web/SKStoreProductViewController.h"

void ORVSlot::productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>& controller) {
  // The sheet's own delegate call may be the last thing holding this slot.
  auto keepAlive = self<ORVSlot>();
  controller->dismissViewControllerAnimated(true);
  auto configurations = swipeConfigurations();
  ORVNotificationCenter::postJSNotification("onSwipeToViewControllerDismissed",
                                            configurations ? configurations->swipeEventCreativeMetadata() : nullptr,
                                            webView_);
  std::optional<std::string> productKey;
  if (configurations && configurations->swipeableInAppStoreProductID()) {
    productKey = configurations->swipeableInAppStoreProductID()->description();
  }
  // The key is the same description text that loadStoreProductViewController looks sheets up by;
  // without a product ID it stays empty.
  ORVApplication::sharedApplication()->finishedUsingStoreProductViewController(controller, productKey);
  swipeableStoreProductViewController_ = nullptr;
  strongSlotForSwipeToViewController_ = nullptr;
}
