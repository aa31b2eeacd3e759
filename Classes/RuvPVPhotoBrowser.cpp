/*
 * Keeps a banner centred at the bottom of the photo browser as the controls come and go.
 * viewDidLoad creates it; a received ad, a change of the controls and a rotation then all end in
 * moveBannerAboveBottom, which works from the view's current size. isHiddenToolbar_ carries the
 * last state of the controls from hiddenBar to the rotation handler.
 */
#include "Classes/RuvPVPhotoBrowser.h"

#include "Classes/DeviceOrientationReport.h"
#include "Classes/ScreenBanner.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/UIDevice.h"

void RuvPVPhotoBrowser::viewDidLoad() {
  PVPhotoBrowser::viewDidLoad();
  setAdBanner(addBottomBanner(self<RuvPVPhotoBrowser>(), request()));
}

std::shared_ptr<ORVRequest> RuvPVPhotoBrowser::request() const { return ORVRequest::request(); }

void RuvPVPhotoBrowser::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) {
  logBannerReceivedAd();
  // Room for the toolbar whether or not the controls show now: the next
  // showing or hiding of the controls puts the banner right.
  moveBannerAboveBottom(kToolbarAllowance);
}

void RuvPVPhotoBrowser::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                                          const std::shared_ptr<NSError>& error) {
  logBannerFailedToReceiveAd(error);
}

void RuvPVPhotoBrowser::setAdPosition(bool hidden) { moveBannerAboveBottom(hidden ? 0 : kToolbarAllowance); }

void RuvPVPhotoBrowser::moveBannerAboveBottom(CGFloat lift) {
  // No banner is set before viewDidLoad, so an earlier call has nothing to move.
  if (!adBanner_) return;
  const CGSize viewSize = view()->frame().size;
  CGRect frame = adBanner_->frame();
  frame.origin.x = static_cast<float>((viewSize.width - frame.size.width) * 0.5);
  // In a view 480 high, a banner 50 high sits at 480 - 50 - 44 = 386 with the toolbar allowance
  // and at 430 without it.
  frame.origin.y = viewSize.height - frame.size.height - lift;
  UIView::beginAnimations();
  adBanner_->setFrame(frame);
  UIView::commitAnimations();
}

void RuvPVPhotoBrowser::hiddenBar(bool hidden) {
  isHiddenToolbar_ = hidden;
  setAdPosition(hidden);
}

void RuvPVPhotoBrowser::didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) {
  // A rotation can change the view's size but not the controls, so the stored state is applied
  // again to the new size.
  setAdPosition(isHiddenToolbar_);
  PVPhotoBrowser::didRotateFromInterfaceOrientation(fromOrientation);
}

bool RuvPVPhotoBrowser::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const {
  NSLog("%@", reportForDeviceOrientation(UIDevice::currentDevice()->orientation()).logLine);
  return true;
}

RuvPVPhotoBrowser::~RuvPVPhotoBrowser() {
  // The banner is shared and could outlive the browser through another owner, so it must not keep
  // calling back here.
  if (adBanner_) adBanner_->setDelegate(nullptr);
}
