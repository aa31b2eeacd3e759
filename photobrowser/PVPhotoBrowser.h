#pragma once
// A full-screen view controller that shows a sequence of photos one page at
// a time: the user swipes sideways between pages, each page zooms on its
// own, a caption bar can sit at the bottom of a page, and a toolbar (with
// previous and next arrows and an optional action button) and the
// navigation bar float over the pictures and fade away on their own. The
// browser asks its data source for photos lazily and keeps the pictures of
// at most three neighbouring pages loaded; only the pages in view exist,
// plus at most two kept for reuse. The action button opens a sheet that
// saves the current picture to the user's pictures, copies it to the
// pasteboard or e-mails it.
//
// Interface texts come from the application's main string table by their
// English key ("Done", "of", "Cancel", "Save", "Copy", "Email", "Saving",
// "Copying", "Preparing", "Saved", "Failed", "Copied", "Photo",
// "Email failed to send. Please try again.", "Dismiss"); images from the
// resource bundle "PVPhotoBrowser.bundle".
//
// Main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "photobrowser/PVPhotoBrowserDelegate.h"
#include "photobrowser/PVPhotoProtocol.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSTimer.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class PVCaptionView;
class PVZoomingScrollView;
class ZPProgressHUD;

class PVPhotoBrowser : public UIViewController,
                       public UIScrollViewDelegate,
                       public UIActionSheetDelegate,
                       public MFMailComposeViewControllerDelegate {
 public:
  // The data source is not retained. Subclasses are made the same way.
  template <class T = PVPhotoBrowser>
  static std::shared_ptr<T> initWithDelegate(const std::shared_ptr<PVPhotoBrowserDelegate>& delegate) {
    auto browser = std::make_shared<T>();
    browser->delegate_ = delegate;
    browser->observeLoadingEnd();
    return browser;
  }
  // The older way: a fixed list of photos, retained.
  template <class T = PVPhotoBrowser>
  static std::shared_ptr<T> initWithPhotos(std::vector<PVPhotoPtr> photos) {
    auto browser = std::make_shared<T>();
    browser->depreciatedPhotoData_ = std::move(photos);
    browser->observeLoadingEnd();
    return browser;
  }

  PVPhotoBrowser();
  ~PVPhotoBrowser() override;
  NS_DECLARE_CLASS(PVPhotoBrowser)

  // --- data ---
  void reloadData();
  void setInitialPageIndex(std::size_t index);
  std::size_t numberOfPhotos();
  // None beyond the photos, or when the data source has none.
  PVPhotoPtr photoAtIndex(std::size_t index);
  std::shared_ptr<PVCaptionView> captionViewForPhotoAtIndex(std::size_t index);
  // The photo's picture; none (and loading started) while it has none.
  UIImagePtr imageForPhoto(const PVPhotoPtr& photo);
  std::size_t currentPageIndex() const { return currentPageIndex_; }

  bool displayActionButton() const { return displayActionButton_; }
  void setDisplayActionButton(bool display) { displayActionButton_ = display; }

  // Sent with the new state at the start of every show or hide of the
  // controls; subclasses move views of their own with the controls.
  virtual void hiddenBar(bool hidden);

  // --- geometry ---
  CGRect frameForPagingScrollView();
  CGRect frameForPageAtIndex(std::size_t index);
  CGSize contentSizeForPagingScrollView();
  CGPoint contentOffsetForPageAtIndex(std::size_t index);
  CGRect frameForCaptionView(const std::shared_ptr<PVCaptionView>& captionView, std::size_t index);
  CGRect frameForToolbarAtOrientation(UIInterfaceOrientation orientation);

  // --- pages ---
  void tilePages();
  bool isDisplayingPageForIndex(std::size_t index) const;
  std::shared_ptr<PVZoomingScrollView> pageDisplayedAtIndex(std::size_t index) const;
  std::shared_ptr<PVZoomingScrollView> pageDisplayingPhoto(const PVPhotoProtocol* photo) const;
  const std::set<std::shared_ptr<PVZoomingScrollView>>& visiblePages() const { return visiblePages_; }
  const std::set<std::shared_ptr<PVZoomingScrollView>>& recycledPages() const { return recycledPages_; }
  // The photos held in the slots (none where the slot is empty).
  const std::vector<PVPhotoPtr>& photoSlots() const { return photos_; }
  void didStartViewingPageAtIndex(std::size_t index);
  void loadAdjacentPhotosIfNecessary(const PVPhotoPtr& photo);
  void releaseAllUnderlyingPhotos();
  void handlePVPhotoLoadingDidEndNotification(const NSNotificationPtr& notification);

  // --- controls ---
  const std::shared_ptr<UIScrollView>& pagingScrollView() const { return pagingScrollView_; }
  const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<UIBarButtonItem>& previousButton() const { return previousButton_; }
  const std::shared_ptr<UIBarButtonItem>& nextButton() const { return nextButton_; }
  const std::shared_ptr<UIBarButtonItem>& actionButton() const { return actionButton_; }
  void updateNavigation();
  void jumpToPageAtIndex(std::size_t index);
  void gotoPreviousPage();
  void gotoNextPage();
  void setControlsHidden(bool hidden, bool animated, bool permanent);
  bool areControlsHidden() const;
  void hideControls();
  void toggleControls();
  void hideControlsAfterDelay();
  void cancelControlHiding();
  const std::shared_ptr<NSTimer>& controlVisibilityTimer() const { return controlVisibilityTimer_; }

  // --- actions ---
  void actionButtonPressed(const id& sender);
  const std::shared_ptr<UIActionSheet>& actionsSheet() const { return actionsSheet_; }
  void savePhoto();
  void copyPhoto();
  void emailPhoto();
  std::shared_ptr<ZPProgressHUD> progressHUD();
  void actionSheetDidDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) override;
  void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>& controller,
                                                MFMailComposeResult result, const NSErrorPtr& error) override;

  // --- view controller ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void didReceiveMemoryWarning() override;
  void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }

  // --- paging view ---
  void scrollViewDidScroll(UIScrollView* scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

 private:
  void observeLoadingEnd();
  void performLayout();
  void configurePage(const std::shared_ptr<PVZoomingScrollView>& page, std::size_t index);
  std::shared_ptr<PVZoomingScrollView> dequeueRecycledPage();
  void unloadSlot(std::size_t index);
  void updateToolbarItems();
  void updateNavigationItems();
  bool isNavigationRoot() const;
  bool isPhoneWithFullScreenLayout() const;
  void storePreviousNavBarAppearance();
  void setNavBarAppearance(bool animated);
  void restorePreviousNavBarAppearance(bool animated);
  void doneButtonPressed(const id& sender);
  void actuallySavePhoto(const PVPhotoPtr& photo);
  void imageDidFinishSavingWithError(const UIImagePtr& image, const NSErrorPtr& error);
  void actuallyCopyPhoto(const PVPhotoPtr& photo);
  void actuallyEmailPhoto(const PVPhotoPtr& photo);
  // Shows the message and runs the step on the next turn of the run loop,
  // so that the HUD is drawn first; nothing when the photo has no picture.
  void startAction(const std::string& messageKey, void (PVPhotoBrowser::*step)(const PVPhotoPtr&),
                   const std::string& selector);
  void showProgressHUDWithMessage(const std::string& message);
  void hideProgressHUD(bool animated);
  void showProgressHUDCompleteMessage(const std::optional<std::string>& message);
  void setNavigationBarTakesTouches(bool takes);

  std::weak_ptr<PVPhotoBrowserDelegate> delegate_;
  std::size_t photoCount_ = NSNotFound;
  // One slot per photo; none where the photo has not been asked for.
  std::vector<PVPhotoPtr> photos_;
  std::optional<std::vector<PVPhotoPtr>> depreciatedPhotoData_;
  std::shared_ptr<UIScrollView> pagingScrollView_;
  std::set<std::shared_ptr<PVZoomingScrollView>> visiblePages_;
  std::set<std::shared_ptr<PVZoomingScrollView>> recycledPages_;
  std::size_t currentPageIndex_ = 0;
  std::size_t pageIndexBeforeRotation_ = 0;
  std::shared_ptr<UIToolbar> toolbar_;
  std::shared_ptr<NSTimer> controlVisibilityTimer_;
  std::shared_ptr<UIBarButtonItem> previousButton_, nextButton_, actionButton_;
  std::shared_ptr<UIActionSheet> actionsSheet_;
  std::shared_ptr<ZPProgressHUD> progressHUD_;
  UIColorPtr previousNavBarTintColor_;
  long previousNavBarStyle_ = 0;
  long previousStatusBarStyle_ = 0;
  std::shared_ptr<UIBarButtonItem> previousViewControllerBackButton_;
  // The controller below shows our back item; its own is saved above (it may have had none).
  bool replacedBackItem_ = false;
  bool displayActionButton_ = false;
  bool performingLayout_ = false;
  bool rotating_ = false;
  bool viewIsActive_ = false;
  bool didSavePreviousStateOfNavBar_ = false;
};
