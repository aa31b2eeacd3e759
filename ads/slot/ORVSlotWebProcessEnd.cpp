// The end of the web process of the slot's ad web view: its page and the ad
// it showed are gone. The web view shows nothing and takes no touch until
// its next load.
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVSlot.h"

void ORVSlot::adWebContentProcessDidTerminate() {
  // A mediated network shows a view of its own.
  if (state_ == ORVSlotStateInvalidated || isMediating()) return;
  webViewShowsMRAIDAd_ = false;
  if (state_ == ORVSlotStateValidAd) {
    // The dead ad is no longer one to show.
    resetState();
    if (adTypeIsInterstitial()) {
      adFailedToReceiveContentWithError(ORVRequestError::errorWithCode(kORVErrorNetworkError, requestForErrors()));
      return;
    }
    if (!reloadable_) return;
    // The refreshes go on whatever becomes of the new ad's load: the end may
    // have taken the SDK-core page's process too, which fails the load.
    scheduleAdReloadTimer();
    loadRequestAutoRefresh(request_, true);
  } else if (!adTypeIsInterstitial() &&
             (state_ == ORVSlotStateFailed || state_ == ORVSlotStateSDKCoreFailed)) {
    scheduleAdReloadTimer();
  }
}
