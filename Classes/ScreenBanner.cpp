/*
 * Anchors a banner to the bottom of a screen's view, wires it to its delegate and starts loading;
 * the logger handles the failure separately.
 */
#include "Classes/ScreenBanner.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIViewController.h"

std::shared_ptr<ORVBannerView> loadScreenBanner(const std::shared_ptr<UIViewController>& screen,
                                                const std::shared_ptr<ORVBannerViewDelegate>& delegate,
                                                const std::shared_ptr<ORVRequest>& request) {
  // With a view 568 points high and a 50-point banner, top is 518. The height is read once, here.
  const CGFloat top = screen->view()->frame().size.height - ORVAdSizeToCGSize(kORVAdSizeBanner).height;
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, top));
  banner->setAdUnitID(std::string(kScreenBannerAdUnitID));
  banner->setDelegate(delegate);
  banner->setRootViewController(screen);
  screen->view()->addSubview(banner);
  // Asked last, so callbacks find the delegate and root controller set.
  banner->loadRequest(request);
  return banner;
}

void logScreenBannerFailure(const std::shared_ptr<NSError>& error) {
  id reason = error ? error->userInfo()->objectForKey(NSLocalizedFailureReasonErrorKey) : nullptr;
  NSLog("Failed to receive ad with error: %@", reason);
}
