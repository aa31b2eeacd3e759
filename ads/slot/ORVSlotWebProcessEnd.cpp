// The end of the web process of the slot's ad web view. The view goes on
// showing the ad's last picture, but its page is gone: it runs no script,
// answers no tap and will never tell of a click.
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVSlot.h"

void ORVSlot::adWebContentProcessDidTerminate() {
  // A mediated network shows a view of its own.
  if (state_ == ORVSlotStateInvalidated || isMediating()) return;
  // Shown again by the next ad when it has loaded.
  if (webView_) webView_->setHidden(true);
  if (adTypeIsInterstitial()) {
    if (state_ == ORVSlotStateValidAd) {
      didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
          ORVRequestError::errorWithCode(kORVErrorNetworkError, requestForErrors()), false, false);
    }
    return;
  }
  // The refreshes go on whatever becomes of the new ad's load: the end may
  // have taken the SDK-core page's process too, which fails the load.
  if (state_ == ORVSlotStateValidAd && reloadable_) {
    scheduleAdReloadTimer();
    loadRequestAutoRefresh(request_, true);
  } else if (state_ == ORVSlotStateFailed || state_ == ORVSlotStateSDKCoreFailed) {
    scheduleAdReloadTimer();
  }
}
