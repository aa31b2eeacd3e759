#include "Classes/ScreenBanner.h"

#include "platform/foundation/NSLog.h"

std::shared_ptr<ORVBannerView> addBottomBanner(const std::shared_ptr<UIViewController>& screen,
                                               const std::shared_ptr<ORVBannerViewDelegate>& delegate,
                                               const std::shared_ptr<ORVRequest>& request) {
  const CGFloat top = screen->view()->frame().size.height - ORVAdSizeToCGSize(kORVAdSizeBanner).height;
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, top));
  banner->setAdUnitID(std::string(kBannerAdUnitID));
  banner->setDelegate(delegate);
  banner->setRootViewController(screen);
  screen->view()->addSubview(banner);
  banner->loadRequest(request);
  return banner;
}

void logBannerReceivedAd() { NSLog("Received ad successfully"); }

void logBannerFailedToReceiveAd(const std::shared_ptr<NSError>& error) {
  // An error without a failure reason logs the platform's text for nothing.
  id reason = error ? error->userInfo()->objectForKey(NSLocalizedFailureReasonErrorKey) : nullptr;
  NSLog("Failed to receive ad with error: %@", reason);
}
