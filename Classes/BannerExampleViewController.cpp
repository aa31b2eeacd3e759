/*
 * Puts a banner on the screen once its view has loaded and reports the outcome of the ad request.
 * The screen passes itself and its request to addBottomBanner, keeps the banner it gets back, and
 * hands both delegate callbacks to shared logging helpers.
 */
#include "Classes/BannerExampleViewController.h"

#include "Classes/ScreenBanner.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"

namespace {
// The test-device entry that stands for the simulator.
const char* const kSimulatorTestDevice = "Simulator";
}  // namespace

void BannerExampleViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setAdBanner(addBottomBanner(self<BannerExampleViewController>(), request()));
}

std::shared_ptr<ORVRequest> BannerExampleViewController::request() const {
  auto request = ORVRequest::request();
  request->setTestDevices(NSArray::arrayWithObjects({NSStr(kSimulatorTestDevice)}));
  return request;
}

void BannerExampleViewController::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) { logBannerReceivedAd(); }

void BannerExampleViewController::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                                                    const std::shared_ptr<NSError>& error) {
  logBannerFailedToReceiveAd(error);
}

BannerExampleViewController::~BannerExampleViewController() {
  // Shared ownership lets the banner outlive this screen, so the link back is cut here. The field
  // is still null if the view never loaded.
  if (adBanner_) adBanner_->setDelegate(nullptr);
}
