/*
 * Tells the ad's page whether a swipe transition finished or was cancelled, with the swipe's
 * metadata, or null when there are no configurations. Cancelling also lets go of the strong
 * reference held for the swipe.
 */
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/slot/ORVSlot.h"

void ORVSlot::animationControllerDidFinishAnimationTransition(
    ORVPercentDrivenUserInteractionAnimationController* controller) {
  auto configurations = swipeConfigurations();
  ORVNotificationCenter::postJSNotification("onSwipeableViewControllerPresentationFinished",
                                            configurations ? configurations->swipeEventCreativeMetadata() : nullptr,
                                            webView_);
}

void ORVSlot::animationControllerDidCancelAnimationTransition(
    ORVPercentDrivenUserInteractionAnimationController* controller) {
  auto configurations = swipeConfigurations();
  ORVNotificationCenter::postJSNotification("onSwipeableViewControllerPresentationCanceled",
                                            configurations ? configurations->swipeEventCreativeMetadata() : nullptr,
                                            webView_);
  // Kept as the last step: if this reference were the final one to the slot, touching a member
  // afterwards would be invalid.
  strongSlotForSwipeToViewController_ = nullptr;
}
