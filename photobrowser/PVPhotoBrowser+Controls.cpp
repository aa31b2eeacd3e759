// The photo browser's floating controls (toolbar, navigation bar, caption
// views), their fading, and the actions of the action button.
#include <algorithm>
#include <string>

#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVPhotoBrowser.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/UIDevice.h"
#include "platform/services/SavedPhotosAlbum.h"
#include "platform/services/UIPasteboard.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "widgets/ZPProgressHUD.h"

namespace {

constexpr CGFloat kToolbarHeight = 44;
constexpr CGFloat kLandscapePhoneToolbarHeight = 32;
constexpr CGFloat kFixedSpaceWidth = 32;
// Has to equal kPadding in PVPhotoBrowser.cpp, because jumpToPageAtIndex takes it off a page's x
// to get back to the page boundary.
constexpr CGFloat kPagePadding = 10;
constexpr double kFadeDuration = 0.35;
constexpr double kAutoHideDelay = 5.0;
constexpr double kCompleteMessageDuration = 1.5;

std::shared_ptr<UIBarButtonItem> space(UIBarButtonSystemItem kind) {
  return UIBarButtonItem::itemWithSystemItem(kind, nullptr, nullptr);
}

bool isPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

// Works from the view's current bounds, so it has to be asked again once they change. A phone view
// of 480 x 320 in landscape gives y = 320 - 32 = 288.
CGRect PVPhotoBrowser::frameForToolbarAtOrientation(UIInterfaceOrientation orientation) {
  CGFloat height = kToolbarHeight;
  if (!isPad() && UIInterfaceOrientationIsLandscape(orientation)) height = kLandscapePhoneToolbarHeight;
  const CGRect bounds = view()->bounds();
  return CGRectMake(0, bounds.size.height - height, bounds.size.width, height);
}

// Rebuilds the whole item list. Several photos with an action button give fixed, flexible,
// previous, flexible, next, flexible, action; a single photo leaves out the arrows, and the
// flexible spaces push the action button to the right edge.
void PVPhotoBrowser::updateToolbarItems() {
  std::vector<std::shared_ptr<UIBarButtonItem>> items;
  if (displayActionButton_) {
    // Balances the action button so that the arrows stay centred.
    auto fixed = space(UIBarButtonSystemItemFixedSpace);
    fixed->setWidth(kFixedSpaceWidth);
    items.push_back(fixed);
  }
  items.push_back(space(UIBarButtonSystemItemFlexibleSpace));
  if (numberOfPhotos() > 1) {
    items.push_back(previousButton_);
    items.push_back(space(UIBarButtonSystemItemFlexibleSpace));
    items.push_back(nextButton_);
  } else {
    items.push_back(space(UIBarButtonSystemItemFlexibleSpace));
  }
  items.push_back(space(UIBarButtonSystemItemFlexibleSpace));
  if (displayActionButton_) items.push_back(actionButton_);
  toolbar_->setItems(items);
}

// As the root of its navigation stack the browser gets a Done button. Otherwise it changes the
// item of the controller below, since that is where a navigation bar takes the back button from.
void PVPhotoBrowser::updateNavigationItems() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto self = this->self<PVPhotoBrowser>();
  if (isNavigationRoot()) {
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithTitle(NSLocalizedString("Done"), UIBarButtonItemStylePlain, self, &PVPhotoBrowser::doneButtonPressed));
    return;
  }
  const auto& stack = navigation->viewControllers();
  if (stack.size() < 2) return;
  auto below = stack[stack.size() - 2];
  // Happens when another controller has been pushed on top of the browser: the entry below the top
  // is then the browser itself, whose item must be left alone.
  if (below.get() == this) return;
  auto belowItem = below->navigationItem();
  auto ownBack = belowItem->backBarButtonItem();
  // Only the first replacement saves the item the application had set.
  if (!replacedBackItem_) {
    previousViewControllerBackButton_ = ownBack;
    replacedBackItem_ = true;
  }
  // On a repeated layout ownBack is the replacement made earlier, so its title simply carries
  // over.
  std::string title = ownBack ? ownBack->title() : below->title();
  belowItem->setBackBarButtonItem(UIBarButtonItem::itemWithTitle(title, UIBarButtonItemStylePlain, nullptr, nullptr));
}

void PVPhotoBrowser::doneButtonPressed(const id&) { dismissViewControllerAnimated(true); }

// Needs currentPageIndex_ to be up to date. Index 2 of 8 photos gives "3 of 8", with the middle
// word localized.
void PVPhotoBrowser::updateNavigation() {
  const std::size_t count = numberOfPhotos();
  if (count > 1) {
    setTitle(std::to_string(currentPageIndex_ + 1) + " " + NSLocalizedString("of") + " " + std::to_string(count));
  } else {
    setTitle("");
  }
  previousButton_->setEnabled(currentPageIndex_ > 0);
  // The count is unsigned: without the test for zero, count - 1 would wrap to a huge number and
  // enable the button with no photos.
  nextButton_->setEnabled(count > 0 && currentPageIndex_ < count - 1);
}

// Moves the paging view without setting currentPageIndex_; scrollViewDidScroll derives that from
// the new offset, so the title is refreshed after the move. An index past the end moves nothing
// and just restarts the auto-hide.
void PVPhotoBrowser::jumpToPageAtIndex(std::size_t index) {
  if (index < numberOfPhotos()) {
    const CGRect page = frameForPageAtIndex(index);
    // With pages 340 wide, page 2 has x = 690, and 690 - 10 = 680 is the offset at which it rests.
    pagingScrollView_->setContentOffset(CGPointMake(page.origin.x - kPagePadding, 0));
    updateNavigation();
  }
  hideControlsAfterDelay();
}

void PVPhotoBrowser::gotoPreviousPage() {
  // Below page 0 the index wraps past every photo, which only re-arms the auto-hide.
  jumpToPageAtIndex(currentPageIndex_ - 1);
}

void PVPhotoBrowser::gotoNextPage() { jumpToPageAtIndex(currentPageIndex_ + 1); }

void PVPhotoBrowser::scrollViewWillBeginDragging(UIScrollView*) { setControlsHidden(true, true, false); }

// The title and the arrows follow once the scrolling has come to rest, not while the pages move.
void PVPhotoBrowser::scrollViewDidEndDecelerating(UIScrollView*) { updateNavigation(); }

// --- controls ---

void PVPhotoBrowser::setControlsHidden(bool hidden, bool animated, bool permanent) {
  hiddenBar(hidden);
  // An older timer must not undo the state set here. With permanent set no new one is started at
  // the end, so the controls stay as they are.
  cancelControlHiding();
  auto navigation = navigationController();
  if (wantsFullScreenLayout()) {
    // The bar keeps the place the status bar had before it went, so hiding
    // the controls fades the bar out where it stood instead of moving it up.
    auto application = UIApplication::sharedApplication();
    // The smaller side is the bar's thickness whichever way its frame is turned: 320 x 20 and 20 x
    // 480 both give 20.
    auto thickness = [&] {
      const CGRect frame = application->statusBarFrame();
      return std::min(frame.size.width, frame.size.height);
    };
    // Measured before the change, while a bar about to be hidden still has its frame.
    CGFloat top = application->isStatusBarHidden() ? 0 : thickness();
    application->setStatusBarHidden(hidden, animated ? UIStatusBarAnimationFade : UIStatusBarAnimationNone);
    // A bar that has just been shown gave 0 above, so it is measured again now that it is there.
    if (!application->isStatusBarHidden()) top = thickness();
    if (navigation) {
      auto bar = navigation->navigationBar();
      CGRect frame = bar->frame();
      frame.origin.y = top;
      bar->setFrame(frame);
    }
  }
  // Caption views lie beside the pages in the paging view rather than inside them, so they are
  // gathered here and faded one by one.
  std::vector<std::shared_ptr<PVCaptionView>> captions;
  for (const auto& page : visiblePages_) {
    if (page->captionView()) captions.push_back(page->captionView());
  }
  if (animated) {
    UIView::beginAnimations("PVPhotoBrowserControls");
    UIView::setAnimationDuration(kFadeDuration);
  }
  // The alpha changes from here to the commit are what the animation block fades; unanimated, they
  // apply at once.
  const CGFloat alpha = hidden ? 0 : 1;
  if (navigation) navigation->navigationBar()->setAlpha(alpha);
  if (toolbar_) toolbar_->setAlpha(alpha);
  for (const auto& caption : captions) caption->setAlpha(alpha);
  if (animated) UIView::commitAnimations();
  // After hiding, the toolbar's alpha is already 0 and hideControlsAfterDelay returns without a
  // timer. It is a non-permanent show that starts the countdown.
  if (!permanent) hideControlsAfterDelay();
}

// The toolbar's alpha stands for all the controls. setControlsHidden sets it even while the
// toolbar is not in the view, so the answer also holds for a single photo without an action
// button. Before the toolbar exists the controls count as shown.
bool PVPhotoBrowser::areControlsHidden() const { return toolbar_ && toolbar_->alpha() == 0; }

void PVPhotoBrowser::hideControls() { setControlsHidden(true, true, false); }

void PVPhotoBrowser::toggleControls() { setControlsHidden(!areControlsHidden(), true, false); }

void PVPhotoBrowser::hideControlsAfterDelay() {
  if (areControlsHidden()) return;
  // Each call starts the five seconds afresh instead of adding a second timer.
  cancelControlHiding();
  // The weak reference keeps a pending timer from holding on to the browser.
  std::weak_ptr<PVPhotoBrowser> weak = self<PVPhotoBrowser>();
  controlVisibilityTimer_ = NSTimer::scheduledTimerWithTimeInterval(kAutoHideDelay, false, [weak](NSTimer*) {
    if (auto browser = weak.lock()) browser->hideControls();
  });
}

void PVPhotoBrowser::cancelControlHiding() {
  if (!controlVisibilityTimer_) return;
  controlVisibilityTimer_->invalidate();
  controlVisibilityTimer_ = nullptr;
}

// --- actions ---

void PVPhotoBrowser::actionButtonPressed(const id& sender) {
  // Pressing the button while its sheet is open closes the sheet as a cancel. The pointer is left
  // for actionSheetDidDismissWithButtonIndex to clear.
  if (actionsSheet_) {
    actionsSheet_->dismissWithClickedButtonIndex(actionsSheet_->cancelButtonIndex(), true);
    return;
  }
  PVPhotoPtr photo = photoAtIndex(currentPageIndex_);
  // All the actions need the picture itself, so nothing is offered until it has loaded.
  if (numberOfPhotos() == 0 || !photo || !photo->underlyingImage()) return;
  // Shown permanently, so that the controls do not fade behind the open sheet; the dismissal or
  // the end of the chosen action restarts the auto-hide.
  setControlsHidden(false, true, true);
  std::vector<std::string> others{NSLocalizedString("Save"), NSLocalizedString("Copy")};
  // Email goes last because the dismissal handler goes by position: without it, Save and Copy
  // still sit at first and first + 1.
  if (MFMailComposeViewController::canSendMail()) others.push_back(NSLocalizedString("Email"));
  actionsSheet_ = std::make_shared<UIActionSheet>("", self<PVPhotoBrowser>(), NSLocalizedString("Cancel"), std::nullopt, others);
  actionsSheet_->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
  if (isPad()) {
    actionsSheet_->showFromBarButtonItem(std::dynamic_pointer_cast<UIBarButtonItem>(sender), true);
  } else {
    actionsSheet_->showInView(view());
  }
}

void PVPhotoBrowser::actionSheetDidDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) {
  if (actionSheet != actionsSheet_.get()) {
    hideControlsAfterDelay();
    return;
  }
  actionsSheet_ = nullptr;
  const long first = actionSheet->firstOtherButtonIndex();
  // A cancel, or a sheet that reports no other buttons, just lets the auto-hide run again.
  if (buttonIndex == actionSheet->cancelButtonIndex() || first < 0) {
    hideControlsAfterDelay();
  } else if (buttonIndex == first) {
    savePhoto();
  } else if (buttonIndex == first + 1) {
    copyPhoto();
  } else if (buttonIndex == first + 2) {
    emailPhoto();
  } else {
    hideControlsAfterDelay();
  }
}

// Shows the progress HUD and puts off the step, with a delay of 0, to a later turn of the run
// loop, so that the HUD can appear before work such as PNG encoding holds up the main thread. The
// photo is captured now, so a page change in between does not alter which one is used.
// viewWillDisappear cancels requests still waiting.
void PVPhotoBrowser::startAction(const std::string& messageKey, void (PVPhotoBrowser::*step)(const PVPhotoPtr&),
                                 const std::string& selector) {
  PVPhotoPtr photo = photoAtIndex(currentPageIndex_);
  if (!photo || !photo->underlyingImage()) return;
  showProgressHUDWithMessage(NSLocalizedString(messageKey) + "\u2026");
  std::weak_ptr<PVPhotoBrowser> weak = self<PVPhotoBrowser>();
  performAfterDelay(self<PVPhotoBrowser>(), selector, 0, [weak, step, photo] {
    if (auto browser = weak.lock()) (browser.get()->*step)(photo);
  });
}

void PVPhotoBrowser::savePhoto() { startAction("Saving", &PVPhotoBrowser::actuallySavePhoto, "actuallySavePhoto:"); }

void PVPhotoBrowser::copyPhoto() { startAction("Copying", &PVPhotoBrowser::actuallyCopyPhoto, "actuallyCopyPhoto:"); }

void PVPhotoBrowser::emailPhoto() {
  startAction("Preparing", &PVPhotoBrowser::actuallyEmailPhoto, "actuallyEmailPhoto:");
}

void PVPhotoBrowser::actuallySavePhoto(const PVPhotoPtr& photo) {
  UIImagePtr image = photo->underlyingImage();
  if (!image) {
    // The picture went (a memory warning) between the choice and this step.
    hideProgressHUD(true);
    return;
  }
  std::weak_ptr<PVPhotoBrowser> weak = self<PVPhotoBrowser>();
  UIImageWriteToSavedPhotosAlbum(image, self<PVPhotoBrowser>(),
                                 [weak](const UIImagePtr& image, const NSErrorPtr& error, void*) {
                                   // The answer comes after this method has returned, possibly
                                   // when the browser has gone; it is then dropped.
                                   if (auto browser = weak.lock()) browser->imageDidFinishSavingWithError(image, error);
                                 });
}

void PVPhotoBrowser::imageDidFinishSavingWithError(const UIImagePtr&, const NSErrorPtr& error) {
  showProgressHUDCompleteMessage(error ? NSLocalizedString("Failed") : NSLocalizedString("Saved"));
  hideControlsAfterDelay();
}

void PVPhotoBrowser::actuallyCopyPhoto(const PVPhotoPtr& photo) {
  UIImagePtr image = photo->underlyingImage();
  if (!image) {
    hideProgressHUD(true);
    return;
  }
  UIPasteboard::generalPasteboard()->setData(UIImagePNGRepresentation(image), "public.png");
  showProgressHUDCompleteMessage(NSLocalizedString("Copied"));
  hideControlsAfterDelay();
}

void PVPhotoBrowser::actuallyEmailPhoto(const PVPhotoPtr& photo) {
  UIImagePtr image = photo->underlyingImage();
  // A missing picture and a composer that could not be made end the same way, with the HUD taken
  // down.
  auto composer = image ? MFMailComposeViewController::init() : nullptr;
  if (!composer) {
    hideProgressHUD(true);
    return;
  }
  composer->setMailComposeDelegate(self<PVPhotoBrowser>());
  composer->setSubject(NSLocalizedString("Photo"));
  composer->addAttachmentData(UIImagePNGRepresentation(image), "png", "Photo.png");
  if (isPad()) composer->setModalPresentationStyle(UIModalPresentationPageSheet);
  presentViewController(composer, true);
  // Also gives the navigation bar its touches back, which startAction had taken through
  // showProgressHUDWithMessage; each way out of an action has to do so.
  hideProgressHUD(false);
}

void PVPhotoBrowser::mailComposeControllerDidFinishWithResult(
    const std::shared_ptr<MFMailComposeViewController>& controller, MFMailComposeResult result, const NSErrorPtr&) {
  if (result == MFMailComposeResultFailed) {
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString("Email"), NSLocalizedString("Email failed to send. Please try again."), nullptr,
                                               NSLocalizedString("Dismiss"));
    alert->show();
  }
  // The composer is closed whatever the result, failure included.
  dismissViewControllerAnimated(true);
}

// --- progress HUD ---

std::shared_ptr<ZPProgressHUD> PVPhotoBrowser::progressHUD() {
  // Made on first use and then kept for the browser's life, so the settings below are applied
  // once.
  if (!progressHUD_) {
    progressHUD_ = ZPProgressHUD::initWithView(view());
    progressHUD_->setMinSize(CGSizeMake(120, 120));
    progressHUD_->setMinShowTime(1.0);
    // The checkmark shows once showProgressHUDCompleteMessage switches the HUD to its custom view
    // mode.
    progressHUD_->setCustomView(
        std::make_shared<UIImageView>(UIImage::imageNamed("PVPhotoBrowser.bundle/images/Checkmark.png")));
    view()->addSubview(progressHUD_);
  }
  return progressHUD_;
}

// The HUD covers the browser's own view, but the navigation bar belongs to the navigation
// controller and lies outside it, so its touches are switched off separately.
void PVPhotoBrowser::setNavigationBarTakesTouches(bool takes) {
  if (auto navigation = navigationController()) navigation->navigationBar()->setUserInteractionEnabled(takes);
}

void PVPhotoBrowser::showProgressHUDWithMessage(const std::string& message) {
  auto hud = progressHUD();
  hud->setLabelText(NSStr(message));
  hud->setMode(ZPProgressHUDModeIndeterminate);
  hud->show(true);
  setNavigationBarTakesTouches(false);
}

void PVPhotoBrowser::hideProgressHUD(bool animated) {
  progressHUD()->hide(animated);
  setNavigationBarTakesTouches(true);
}

void PVPhotoBrowser::showProgressHUDCompleteMessage(const std::optional<std::string>& message) {
  auto hud = progressHUD();
  if (message) {
    // The HUD may be hidden by now, and changing the text and mode alone would not bring it back.
    if (hud->isHidden()) hud->show(true);
    hud->setLabelText(NSStr(*message));
    hud->setMode(ZPProgressHUDModeCustomView);
    hud->hideAfterDelay(true, kCompleteMessageDuration);
  } else {
    // No message means there is nothing to report, so the HUD goes without the delay.
    hud->hide(true);
  }
  setNavigationBarTakesTouches(true);
}
