/*
 * Shows photos side by side in a horizontal paging view, keeping page views just for the part on
 * screen. reloadData asks for the count and empties the slots in photos_, performLayout places the
 * toolbar and the first pages, and from then on scrollViewDidScroll tiles pages and moves
 * currentPageIndex_. A change of page unloads photos further than one away; the neighbours load
 * once the current picture is there, which the loading notification reports. performingLayout_ and
 * rotating_ keep offset changes made by layout or rotation from being taken for the user's
 * scrolling.
 */
#include "photobrowser/PVPhotoBrowser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "webimage/PXImageCache.h"
#include "widgets/ZPProgressHUD.h"

namespace {

constexpr CGFloat kPadding = 10;
constexpr CGFloat kCaptionTrialHeight = 44;
// A page's tag is this base plus its photo index, so page 3 carries 1003. pageIndex undoes it and
// is meaningful only for a page that configurePage has tagged.
constexpr int kPageTagBase = 1000;
constexpr std::size_t kMaxRecycledPages = 2;

std::size_t pageIndex(const PVZoomingScrollView& page) { return static_cast<std::size_t>(page.tag() - kPageTagBase); }

// Page bounds arithmetic in single precision, truncated to a signed 32-bit
// integer, as the tiling needs.
std::int32_t floorIndex(CGFloat position, CGFloat pageWidth) {
  // Rounds down, so a position left of the first page gives a negative index, which the callers
  // raise to 0: with pages 340 wide, 345 gives 1 and -5 gives -1.
  return static_cast<std::int32_t>(std::floor(static_cast<float>(position) / static_cast<float>(pageWidth)));
}

}  // namespace

PVPhotoBrowser::PVPhotoBrowser() {
  setWantsFullScreenLayout(true);
  setHidesBottomBarWhenPushed(true);
}

// Kept out of the constructor, where no shared pointer owns the browser yet. The null object means
// that endings of all photos arrive, so the handler has to pick out those on its own pages.
void PVPhotoBrowser::observeLoadingEnd() {
  NSNotificationCenter::defaultCenter()->addObserver(self<PVPhotoBrowser>(),
                                                     &PVPhotoBrowser::handlePVPhotoLoadingDidEndNotification,
                                                     PVPHOTO_LOADING_DID_END_NOTIFICATION, nullptr);
}

PVPhotoBrowser::~PVPhotoBrowser() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (controlVisibilityTimer_) controlVisibilityTimer_->invalidate();
  releaseAllUnderlyingPhotos();
  // The pictures loaded for the browser do not outlive it.
  PXImageCache::sharedImageCache()->clearMemory();
}

// --- data ---

void PVPhotoBrowser::reloadData() {
  // NSNotFound marks the count as not asked yet, which makes the next line ask the data source
  // again.
  photoCount_ = NSNotFound;
  const std::size_t count = numberOfPhotos();
  // Has to come before the slots are emptied, since it reaches the old photos through them.
  releaseAllUnderlyingPhotos();
  photos_.assign(count, nullptr);
  // Before the view is loaded there is nothing to lay out; viewDidLoad calls this method again.
  if (isViewLoaded()) {
    performLayout();
    view()->setNeedsLayout();
  }
}

void PVPhotoBrowser::setInitialPageIndex(std::size_t index) {
  const std::size_t count = numberOfPhotos();
  // An index past the end becomes the last photo: 9 with 4 photos gives 3. With no photos it is
  // stored as given.
  if (count > 0 && index >= count) index = count - 1;
  currentPageIndex_ = index;
  if (isViewLoaded()) {
    jumpToPageAtIndex(index);
    // Until the view is active scrollViewDidScroll ignores the jump, so the pages at the new
    // offset are made here.
    if (!viewIsActive_) tilePages();
  }
}

// Asks once and keeps the answer until reloadData. A delegate that answers the selector goes
// before depreciatedPhotoData_; with neither, the count is 0.
std::size_t PVPhotoBrowser::numberOfPhotos() {
  if (photoCount_ == NSNotFound) {
    auto delegate = delegate_.lock();
    if (delegate && delegate->respondsToSelector(PVPhotoBrowserDelegate::kNumberOfPhotos)) {
      photoCount_ = delegate->numberOfPhotosInPhotoBrowser(this);
    } else if (depreciatedPhotoData_) {
      photoCount_ = depreciatedPhotoData_->size();
    } else {
      photoCount_ = 0;
    }
    // Kept as 0, so that such an answer is not taken for a count never asked.
    if (photoCount_ == NSNotFound) photoCount_ = 0;
  }
  return photoCount_;
}

// Fills the slots on demand. A null answer is not stored, so the source is asked again next time,
// as it is for a slot that unloadSlot has emptied. An index outside the slots gives null.
PVPhotoPtr PVPhotoBrowser::photoAtIndex(std::size_t index) {
  if (index >= photos_.size()) return nullptr;
  if (photos_[index]) return photos_[index];
  PVPhotoPtr photo;
  auto delegate = delegate_.lock();
  if (delegate && delegate->respondsToSelector(PVPhotoBrowserDelegate::kPhotoAtIndex)) {
    photo = delegate->photoBrowserPhotoAtIndex(this, index);
  } else if (depreciatedPhotoData_ && index < depreciatedPhotoData_->size()) {
    photo = (*depreciatedPhotoData_)[index];
  }
  if (photo) photos_[index] = photo;
  return photo;
}

std::shared_ptr<PVCaptionView> PVPhotoBrowser::captionViewForPhotoAtIndex(std::size_t index) {
  std::shared_ptr<PVCaptionView> captionView;
  auto delegate = delegate_.lock();
  // A delegate that implements this has the last word: null from it means no caption, not the
  // default view.
  if (delegate && delegate->respondsToSelector(PVPhotoBrowserDelegate::kCaptionViewForPhotoAtIndex)) {
    captionView = delegate->photoBrowserCaptionViewForPhotoAtIndex(this, index);
  } else {
    PVPhotoPtr photo = photoAtIndex(index);
    if (photo && photo->respondsToSelector(PVPhotoProtocol::kCaption) && photo->caption()) {
      captionView = std::make_shared<PVCaptionView>(photo);
    }
  }
  // Pages tiled while the controls are hidden must not bring a visible caption with them.
  if (captionView) captionView->setAlpha(areControlsHidden() ? 0 : 1);
  return captionView;
}

// Returns the picture if it is there. Otherwise it starts loading and returns null, even if the
// loading ends within the call; the result is reported by the loading notification.
UIImagePtr PVPhotoBrowser::imageForPhoto(const PVPhotoPtr& photo) {
  if (!photo) return nullptr;
  if (auto image = photo->underlyingImage()) return image;
  photo->loadUnderlyingImageAndNotify();
  return nullptr;
}

// Writes a log line and nothing else; the hiding itself is done by setControlsHidden.
void PVPhotoBrowser::hiddenBar(bool hidden) {
  NSLog(hidden ? "hiden hiden hiden hiden hiden" : "show show show show show show");
}

// --- geometry ---

CGRect PVPhotoBrowser::frameForPagingScrollView() {
  // The paging view reaches 10 points past the view on both sides, which puts a gap of 20 between
  // neighbouring pictures while the page at rest fills the view: a width of 320 gives x = -10 and
  // width 340.
  CGRect frame = view()->bounds();
  frame.origin.x -= kPadding;
  frame.size.width += 2 * kPadding;
  return frame;
}

CGRect PVPhotoBrowser::frameForPageAtIndex(std::size_t index) {
  const CGRect bounds = pagingScrollView_->bounds();
  // The paging view's full width is the step from page to page, and the padding is then taken off
  // both sides. At 340 wide, page 1 starts at 350 and is 320 wide.
  return CGRectMake(index * bounds.size.width + kPadding, bounds.origin.y, bounds.size.width - 2 * kPadding,
                    bounds.size.height);
}

CGSize PVPhotoBrowser::contentSizeForPagingScrollView() {
  const CGRect bounds = pagingScrollView_->bounds();
  return CGSizeMake(bounds.size.width * numberOfPhotos(), bounds.size.height);
}

CGPoint PVPhotoBrowser::contentOffsetForPageAtIndex(std::size_t index) {
  return CGPointMake(pagingScrollView_->bounds().size.width * index, 0);
}

CGRect PVPhotoBrowser::frameForCaptionView(const std::shared_ptr<PVCaptionView>& captionView, std::size_t index) {
  const CGRect page = frameForPageAtIndex(index);
  // The caption gets the page's width before it is measured, as its height depends on how the text
  // wraps.
  captionView->setFrame(CGRectMake(0, 0, page.size.width, kCaptionTrialHeight));
  const CGSize size = captionView->sizeThatFits(CGSizeMake(page.size.width, 0));
  // A toolbar that is not in the view takes no room. On a page 480 high, a caption of 41 above a
  // toolbar of 44 starts at y = 480 - 41 - 44 = 395.
  const CGFloat toolbarHeight = toolbar_ && toolbar_->superview() ? toolbar_->frame().size.height : 0;
  return CGRectMake(page.origin.x, page.size.height - size.height - toolbarHeight, page.size.width, size.height);
}

// --- pages ---

void PVPhotoBrowser::tilePages() {
  const CGRect visible = pagingScrollView_->bounds();
  const CGFloat width = visible.size.width;
  // The width is the divisor below, so a paging view without a size is not tiled.
  if (width <= 0) return;
  // The insets leave out pages of which just the padding is in sight. With pages 340 wide, offset
  // 340 gives 360 and 659, so page 1 alone. At offset 361 the last position is 701 - 21 = 680, and
  // page 2 joins as its left edge, 690, comes inside the screen's edge at 691.
  std::int32_t first = floorIndex(CGRectGetMinX(visible) + 2 * kPadding, width);
  std::int32_t last = floorIndex(CGRectGetMaxX(visible) - 2 * kPadding - 1, width);
  const std::size_t count = numberOfPhotos();
  std::size_t firstIndex = first < 0 ? 0 : static_cast<std::size_t>(first);
  std::size_t lastIndex = last < 0 ? 0 : static_cast<std::size_t>(last);
  if (firstIndex > count - 1) firstIndex = count - 1;  // with no photos both stay 0
  if (lastIndex > count - 1) lastIndex = count - 1;
  if (count == 0) firstIndex = lastIndex = 0;

  for (const auto& page : visiblePages_) {
    const std::size_t index = pageIndex(*page);
    if (index < firstIndex || index > lastIndex) {
      // The page stays in visiblePages_ until this loop is over, because erasing it here would
      // invalidate the iterator.
      recycledPages_.insert(page);
      page->prepareForReuse();
      page->removeFromSuperview();
    }
  }
  for (const auto& page : recycledPages_) visiblePages_.erase(page);
  while (recycledPages_.size() > kMaxRecycledPages) recycledPages_.erase(recycledPages_.begin());

  // With no photos both indexes are 0, which the loop below would take for a page to show.
  if (count == 0 || firstIndex > lastIndex) return;
  for (std::size_t index = firstIndex; index <= lastIndex; ++index) {
    if (isDisplayingPageForIndex(index)) continue;
    auto page = dequeueRecycledPage();
    if (!page) page = PVZoomingScrollView::initWithPhotoBrowser(self<PVPhotoBrowser>());
    // Visible before its photo is set: a photo may end its loading inside
    // that (a failure known already, no address), and the end must find
    // the page that shows it.
    visiblePages_.insert(page);
    configurePage(page, index);
    pagingScrollView_->addSubview(page);
    // The caption is added after its page and so lies above it.
    if (auto captionView = captionViewForPhotoAtIndex(index)) {
      captionView->setFrame(frameForCaptionView(captionView, index));
      pagingScrollView_->addSubview(captionView);
      // The page keeps the caption so that setControlsHidden and viewWillLayoutSubviews can find
      // it through visiblePages_.
      page->setCaptionView(captionView);
    }
  }
}

bool PVPhotoBrowser::isDisplayingPageForIndex(std::size_t index) const {
  return pageDisplayedAtIndex(index) != nullptr;
}

std::shared_ptr<PVZoomingScrollView> PVPhotoBrowser::pageDisplayedAtIndex(std::size_t index) const {
  for (const auto& page : visiblePages_) {
    if (pageIndex(*page) == index) return page;
  }
  return nullptr;
}

// Compares object identity, so a photo is matched with the page holding that very object, not one
// with the same path or URL.
std::shared_ptr<PVZoomingScrollView> PVPhotoBrowser::pageDisplayingPhoto(const PVPhotoProtocol* photo) const {
  for (const auto& page : visiblePages_) {
    if (page->photo() && page->photo().get() == photo) return page;
  }
  return nullptr;
}

std::shared_ptr<PVZoomingScrollView> PVPhotoBrowser::dequeueRecycledPage() {
  if (recycledPages_.empty()) return nullptr;
  auto page = *recycledPages_.begin();
  recycledPages_.erase(recycledPages_.begin());
  return page;
}

void PVPhotoBrowser::configurePage(const std::shared_ptr<PVZoomingScrollView>& page, std::size_t index) {
  page->setFrame(frameForPageAtIndex(index));
  // Set before the photo: setPhoto may end a loading at once, and the notification handler then
  // reads the page's index from its tag.
  page->setTag(kPageTagBase + static_cast<int>(index));
  page->setPhoto(photoAtIndex(index));
}

// Lets go of the picture and of the photo object, so that photoAtIndex asks the data source for it
// again. The index must lie within photos_.
void PVPhotoBrowser::unloadSlot(std::size_t index) {
  if (!photos_[index]) return;
  photos_[index]->unloadUnderlyingImage();
  photos_[index] = nullptr;
}

// Keeps the photo and one neighbour on either side. At index 5 of 10, slots 0 to 3 and 7 to 9 are
// unloaded, and 4, 5 and 6 stay.
void PVPhotoBrowser::didStartViewingPageAtIndex(std::size_t index) {
  const std::size_t count = numberOfPhotos();
  // Below 2 there is nothing to unload on the left, and the unsigned index - 2 would wrap round.
  if (index >= 2) {
    for (std::size_t i = 0; i <= index - 2 && i < photos_.size(); ++i) unloadSlot(i);
  }
  if (count > 0 && index < count - 1) {
    for (std::size_t i = index + 2; i < photos_.size(); ++i) unloadSlot(i);
  }
  PVPhotoPtr current = photoAtIndex(index);
  // If the picture is still on its way, the neighbours wait for
  // handlePVPhotoLoadingDidEndNotification, so the photo being looked at loads first.
  if (current && current->underlyingImage()) loadAdjacentPhotosIfNecessary(current);
}

void PVPhotoBrowser::loadAdjacentPhotosIfNecessary(const PVPhotoPtr& photo) {
  auto page = pageDisplayingPhoto(photo.get());
  if (!page) return;
  const std::size_t index = pageIndex(*page);
  // A neighbour that finishes loading stops here; otherwise each finished photo would start the
  // next and the whole set would load.
  if (index != currentPageIndex_) return;
  auto loadIfNeeded = [this](std::size_t neighbour) {
    PVPhotoPtr other = photoAtIndex(neighbour);
    if (other && !other->underlyingImage()) other->loadUnderlyingImageAndNotify();
  };
  if (index > 0) loadIfNeeded(index - 1);
  if (index + 1 < numberOfPhotos()) loadIfNeeded(index + 1);
}

// Unloads the pictures but leaves the photo objects in their slots, so they can be loaded again
// without asking the data source.
void PVPhotoBrowser::releaseAllUnderlyingPhotos() {
  for (const auto& photo : photos_) {
    if (photo) photo->unloadUnderlyingImage();
  }
}

void PVPhotoBrowser::handlePVPhotoLoadingDidEndNotification(const NSNotificationPtr& notification) {
  auto photo = std::dynamic_pointer_cast<PVPhotoProtocol>(notification->object());
  if (!photo) return;
  auto page = pageDisplayingPhoto(photo.get());
  // The photo is not on a page of this browser, or its page has been recycled. Its picture stays
  // with it for imageForPhoto to find.
  if (!page) return;
  if (photo->underlyingImage()) {
    page->displayImage();
    loadAdjacentPhotosIfNecessary(page->photo());
  } else {
    // Loading that ends without a picture is how a photo reports failure.
    page->displayImageFailure();
  }
}

// --- layout ---

void PVPhotoBrowser::performLayout() {
  // While this is set, scrollViewDidScroll ignores the offset change below, and tilePages is
  // called directly instead.
  performingLayout_ = true;
  const std::size_t count = numberOfPhotos();
  // Pages of an earlier layout pass would otherwise stay in the paging view,
  // untracked, under the new ones.
  for (const auto& page : visiblePages_) {
    page->prepareForReuse();
    page->removeFromSuperview();
  }
  visiblePages_.clear();
  recycledPages_.clear();
  // The toolbar is needed for the arrows or the action button. It is settled before tilePages
  // because captions leave room for it only while it is in the view.
  if (count >= 2 || displayActionButton_) {
    view()->addSubview(toolbar_);
  } else {
    toolbar_->removeFromSuperview();
  }
  updateToolbarItems();
  updateNavigation();
  updateNavigationItems();
  pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(currentPageIndex_));
  tilePages();
  performingLayout_ = false;
}

void PVPhotoBrowser::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  // Layout can be asked for before viewDidLoad has made the paging view and the toolbar.
  if (!pagingScrollView_) return;
  performingLayout_ = true;
  toolbar_->setFrame(frameForToolbarAtOrientation(interfaceOrientation()));
  // Changing the frame and content size can move the offset, so the page is remembered by index.
  // Page 3 rests at 1020 with pages 340 wide and at 1500 with pages 500 wide.
  const std::size_t indexPriorToLayout = currentPageIndex_;
  // Comes before the content size and the page frames, which are all worked out from the paging
  // view's bounds.
  pagingScrollView_->setFrame(frameForPagingScrollView());
  pagingScrollView_->setContentSize(contentSizeForPagingScrollView());
  for (const auto& page : visiblePages_) {
    const std::size_t index = pageIndex(*page);
    page->setFrame(frameForPageAtIndex(index));
    if (page->captionView()) page->captionView()->setFrame(frameForCaptionView(page->captionView(), index));
    // The zoom limits depend on the size the page has just been given.
    page->setMaxMinZoomScalesForCurrentBounds();
  }
  pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(indexPriorToLayout));
  didStartViewingPageAtIndex(currentPageIndex_);
  currentPageIndex_ = indexPriorToLayout;
  performingLayout_ = false;
}

// --- lifecycle ---

void PVPhotoBrowser::viewDidLoad() {
  auto self = this->self<PVPhotoBrowser>();
  view()->setBackgroundColor(UIColor::blackColor());
  pagingScrollView_ = std::make_shared<UIScrollView>(CGRectZero);
  // The frame has to be set before the content size further down, which is computed from the
  // bounds.
  pagingScrollView_->setFrame(frameForPagingScrollView());
  pagingScrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  pagingScrollView_->setPagingEnabled(true);
  pagingScrollView_->setDelegate(self);
  pagingScrollView_->setShowsHorizontalScrollIndicator(false);
  pagingScrollView_->setShowsVerticalScrollIndicator(false);
  pagingScrollView_->setBackgroundColor(UIColor::blackColor());
  pagingScrollView_->setContentSize(contentSizeForPagingScrollView());
  view()->addSubview(pagingScrollView_);

  toolbar_ = std::make_shared<UIToolbar>(frameForToolbarAtOrientation(interfaceOrientation()));
  toolbar_->setTintColor(nullptr);
  toolbar_->setBarStyle(UIBarStyleBlackTranslucent);
  toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  // The browser owns its buttons, so the handlers hold it weakly; a strong capture would make a
  // cycle.
  previousButton_ = UIBarButtonItem::itemWithImage(
      UIImage::imageNamed("PVPhotoBrowser.bundle/images/UIBarButtonItemArrowLeft.png"), UIBarButtonItemStylePlain,
      self, [weak = std::weak_ptr<PVPhotoBrowser>(self)](const id&) {
        if (auto browser = weak.lock()) browser->gotoPreviousPage();
      });
  nextButton_ = UIBarButtonItem::itemWithImage(
      UIImage::imageNamed("PVPhotoBrowser.bundle/images/UIBarButtonItemArrowRight.png"), UIBarButtonItemStylePlain,
      self, [weak = std::weak_ptr<PVPhotoBrowser>(self)](const id&) {
        if (auto browser = weak.lock()) browser->gotoNextPage();
      });
  actionButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAction, self,
                                                      &PVPhotoBrowser::actionButtonPressed);
  // Comes after the paging view, the toolbar and the buttons, because performLayout uses them
  // without checking that they exist.
  reloadData();
  UIViewController::viewDidLoad();
}

bool PVPhotoBrowser::isNavigationRoot() const {
  auto navigation = navigationController();
  return navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this;
}

bool PVPhotoBrowser::isPhoneWithFullScreenLayout() const {
  return wantsFullScreenLayout() && UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad;
}

void PVPhotoBrowser::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  auto application = UIApplication::sharedApplication();
  if (isPhoneWithFullScreenLayout()) {
    previousStatusBarStyle_ = application->statusBarStyle();
    application->setStatusBarStyle(UIStatusBarStyleLightContent, animated);
  }
  // Saves the bar's look just before the browser puts its own on. When the browser returns from
  // under another controller it is still active, and saving then would record its own style as the
  // previous one. As the root it has no earlier screen to restore.
  if (!viewIsActive_ && !isNavigationRoot()) storePreviousNavBarAppearance();
  setNavBarAppearance(animated);
  hideControlsAfterDelay();
}

void PVPhotoBrowser::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // From here on scrolling changes currentPageIndex_; offsets set while the view was being
  // prepared did not.
  viewIsActive_ = true;
}

void PVPhotoBrowser::viewWillDisappear(bool animated) {
  auto navigation = navigationController();
  if (navigation && !isNavigationRoot()) {
    const auto& stack = navigation->viewControllers();
    bool onStack = std::any_of(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    // Absent from the stack means the browser was popped. If another controller merely covers it,
    // it stays active and keeps the saved look for later.
    if (!onStack) {
      viewIsActive_ = false;
      restorePreviousNavBarAppearance(animated);
    }
  }
  // Drops save, copy and email steps that startAction has queued but that have not run.
  cancelPreviousPerformRequestsWithTarget(this);
  // Shows the bars at once, without animation or timer, so that the next screen does not inherit a
  // transparent navigation bar or a hidden status bar.
  setControlsHidden(false, false, true);
  if (isPhoneWithFullScreenLayout()) {
    UIApplication::sharedApplication()->setStatusBarStyle(static_cast<UIStatusBarStyle>(previousStatusBarStyle_),
                                                          animated);
  }
  UIViewController::viewWillDisappear(animated);
}

void PVPhotoBrowser::storePreviousNavBarAppearance() {
  auto navigation = navigationController();
  if (!navigation) return;
  didSavePreviousStateOfNavBar_ = true;
  auto bar = navigation->navigationBar();
  previousNavBarTintColor_ = bar->tintColor();
  previousNavBarStyle_ = bar->barStyle();
}

void PVPhotoBrowser::setNavBarAppearance(bool) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto bar = navigation->navigationBar();
  bar->setTintColor(nullptr);
  bar->setBarStyle(UIBarStyleBlackTranslucent);
}

void PVPhotoBrowser::restorePreviousNavBarAppearance(bool) {
  // Without a saved look there is nothing to put back, and the bar is left as it is.
  if (!didSavePreviousStateOfNavBar_) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto bar = navigation->navigationBar();
  bar->setTintColor(previousNavBarTintColor_);
  bar->setBarStyle(static_cast<UIBarStyle>(previousNavBarStyle_));
  if (replacedBackItem_) {
    // Runs after the browser has left the stack, so the top controller is the one that was below
    // it and whose back item updateNavigationItems replaced. The saved item may be null, which
    // brings back the default button.
    if (auto top = navigation->topViewController()) {
      top->navigationItem()->setBackBarButtonItem(previousViewControllerBackButton_);
    }
    previousViewControllerBackButton_ = nullptr;
    // Lets a later showing save the application's item afresh.
    replacedBackItem_ = false;
  }
}

void PVPhotoBrowser::didReceiveMemoryWarning() {
  releaseAllUnderlyingPhotos();
  // Spare pages can be made again by tilePages when they are needed.
  recycledPages_.clear();
  UIViewController::didReceiveMemoryWarning();
}

void PVPhotoBrowser::willRotateToInterfaceOrientation(UIInterfaceOrientation, double) {
  // The bounds change during a rotation, so the index is kept from before it, and rotating_ stops
  // scrollViewDidScroll from deriving another from passing offsets.
  pageIndexBeforeRotation_ = currentPageIndex_;
  rotating_ = true;
}

void PVPhotoBrowser::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) {
  currentPageIndex_ = pageIndexBeforeRotation_;
  hideControlsAfterDelay();
}

void PVPhotoBrowser::didRotateFromInterfaceOrientation(UIInterfaceOrientation) { rotating_ = false; }

// --- paging view ---

void PVPhotoBrowser::scrollViewDidScroll(UIScrollView*) {
  if (!viewIsActive_ || performingLayout_ || rotating_) return;
  // Tiling comes first, because didStartViewingPageAtIndex looks for the current photo among the
  // visible pages.
  tilePages();
  const CGRect visible = pagingScrollView_->bounds();
  const std::size_t count = numberOfPhotos();
  // The page under the middle of the view is the current one, so it changes half way. With pages
  // 340 wide, offset 169 gives 339 and page 0, while offset 170 gives 340 and page 1.
  std::int32_t index = floorIndex(CGRectGetMidX(visible), visible.size.width);
  std::size_t current = index < 0 ? 0 : static_cast<std::size_t>(index);
  // Dragging past the last page still counts as the last page.
  if (count > 0 && current > count - 1) current = count - 1;
  const std::size_t previous = currentPageIndex_;
  currentPageIndex_ = current;
  // Scrolling reports many offsets per page; the loading and unloading runs just when the page
  // changes.
  if (currentPageIndex_ != previous) didStartViewingPageAtIndex(current);
}
