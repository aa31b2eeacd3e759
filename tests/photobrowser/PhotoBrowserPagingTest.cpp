/*
 * Drives a whole browser through paging, loading, reloading, rotation and teardown, and checks
 * which pages and photos it holds at each point. Most tests show it through BrowserTest, move the
 * paging view, let the run loop settle and then compare visible pages, photo slots and the
 * counters in CountingDataSource. Sizes come from a 320 x 480 window with a 10-point gutter on
 * both sides of a page, so one page step is 340 points. Notifications from the photos carry a
 * finished load back to the browser.
 */
#include <algorithm>
#include <set>

#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "webimage/PXImageCache.h"

namespace {

// A page's tag is 1000 plus its index, so tag 1003 stands for page 3. The helper relies on that
// offset and must change with it.
std::set<std::size_t> visibleIndexes(const PVPhotoBrowser& browser) {
  std::set<std::size_t> indexes;
  for (const auto& page : browser.visiblePages()) indexes.insert(static_cast<std::size_t>(page->tag() - 1000));
  return indexes;
}

// Gives the indexes whose slot holds a photo; a null slot is one the browser would have to fill
// again.
std::set<std::size_t> filledSlots(const PVPhotoBrowser& browser) {
  std::set<std::size_t> filled;
  for (std::size_t i = 0; i < browser.photoSlots().size(); ++i) {
    if (browser.photoSlots()[i]) filled.insert(i);
  }
  return filled;
}

TEST_F(BrowserTest, ThePagingViewOverhangsTheScreenByAGutterAndPagesSitInsideIt) {
  showWithDataSource(3);
  // The view is 320 + 2 * 10 = 340 wide and starts at -10. Three pages make 1020 of content, and
  // page 2 starts at 2 * 340 + 10 = 690.
  EXPECT_EQ(browser->pagingScrollView()->frame(), CGRectMake(-10, 0, 340, 480));
  EXPECT_EQ(browser->pagingScrollView()->contentSize(), CGSizeMake(1020, 480));
  EXPECT_EQ(browser->frameForPageAtIndex(2), CGRectMake(690, 0, 320, 480));
  auto page = browser->pageDisplayedAtIndex(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->frame(), CGRectMake(10, 0, 320, 480));
  EXPECT_EQ(page->superview(), browser->pagingScrollView().get());
}

TEST_F(BrowserTest, SwipingToTheNextPageCreatesItAfterTwentyPointsAndRecyclesTheFirstAtAWholeWidth) {
  showWithDataSource(3);
  struct Step {
    CGFloat x;
    std::set<std::size_t> visible;
    std::size_t current;
  };
  // The steps run in order on one browser, so each starts from the pages the last one left. The
  // current page is the one under the middle of the view: at 169 that is 169 + 170 = 339, still
  // page 0, and at 170 it is 340, page 1.
  const Step steps[] = {
      {20, {0}, 0},      // maxX 360: page 1 not yet in view
      {21, {0, 1}, 0},   // maxX 361 passes 20 + 1 + one width
      {169, {0, 1}, 0},  // midX 339
      {170, {0, 1}, 1},  // midX reaches 340
      {319, {0, 1}, 1},
      {320, {1}, 1},  // minX + 20 reaches the next width
  };
  for (const auto& step : steps) {
    scrollPagingViewTo(step.x);
    EXPECT_EQ(visibleIndexes(*browser), step.visible) << step.x;
    EXPECT_EQ(browser->currentPageIndex(), step.current) << step.x;
  }
}

TEST_F(BrowserTest, QuickSwipesKeepAtMostTwoRecycledPagesAndReuseThem) {
  showWithDataSource(8);
  std::set<PVZoomingScrollView*> everMade;
  for (int page = 1; page <= 6; ++page) {
    // Each stop lies halfway between two pages: 170, 510, 850 and so on. Both neighbours are in
    // view there, which is when the browser needs the most pages at once.
    scrollPagingViewTo(page * 340 - 170);
    for (const auto& visible : browser->visiblePages()) everMade.insert(visible.get());
    EXPECT_LE(browser->recycledPages().size(), 2u) << page;
  }
  // Two pages in view plus two waiting for reuse make four, however far the swipes go.
  EXPECT_LE(everMade.size(), 4u);
  for (const auto& recycled : browser->recycledPages()) {
    EXPECT_EQ(recycled->superview(), nullptr);
    // A waiting page must let go of its photo, or it could keep the picture alive and show it
    // again on reuse.
    EXPECT_EQ(recycled->photo(), nullptr);
  }
}

TEST_F(BrowserTest, OnlyTheCurrentPhotoAndItsNeighboursStayInTheirSlots) {
  showWithDataSource(10);
  for (std::size_t i = 0; i < 10; ++i) browser->photoAtIndex(i);
  // These pointers keep the photos alive after the slots drop them, so their unload counts can
  // still be read.
  std::vector<std::shared_ptr<FixturePhoto>> first;
  for (std::size_t i = 0; i < 10; ++i) first.push_back(dataSource->photo(i));
  browser->didStartViewingPageAtIndex(5);
  EXPECT_EQ(filledSlots(*browser), (std::set<std::size_t>{4, 5, 6}));
  for (std::size_t i : {0, 1, 2, 3, 7, 8, 9}) EXPECT_EQ(first[i]->unloadCount, 1) << i;
  EXPECT_EQ(first[5]->unloadCount, 0);
  // Emptied slots are asked of the data source again when they come back.
  const int asked = dataSource->photoAsks[2];
  // The emptied slot costs one new question and gets a new photo, not the one in `first`.
  EXPECT_NE(browser->photoAtIndex(2), nullptr);
  EXPECT_EQ(dataSource->photoAsks[2], asked + 1);
  EXPECT_NE(browser->photoAtIndex(2), first[2]);
}

TEST_F(BrowserTest, NeighboursLoadOnlyAfterTheCurrentPhotosPictureHasCome) {
  // Put together by hand because show() ends with settle(), which would run the loop and let the
  // first load finish. Here the layout pass alone runs, so the state between asking and loading
  // can be seen.
  dataSource = std::make_shared<CountingDataSource>(3);
  browser = PVPhotoBrowser::initWithDelegate(dataSource);
  navigation = UINavigationController::withRootViewController(browser);
  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // Page 0 asked for its picture while it was placed; the neighbour waits for it.
  auto current = dataSource->photo(0);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->loadCount, 1);
  // The data source has not even been asked for the neighbour yet.
  EXPECT_EQ(dataSource->photo(1), nullptr);
  settle();
  ASSERT_NE(current->underlyingImage(), nullptr);
  auto page = browser->pageDisplayedAtIndex(0);
  EXPECT_EQ(page->photoImageView()->image(), current->underlyingImage());
  EXPECT_FALSE(page->spinner()->isAnimating());
  auto neighbour = dataSource->photo(1);
  ASSERT_NE(neighbour, nullptr);
  EXPECT_GE(neighbour->loadCount, 1);
  EXPECT_NE(neighbour->underlyingImage(), nullptr);
  // Page 2 is two steps from page 0, so it is no neighbour and stays unasked.
  EXPECT_EQ(dataSource->photo(2), nullptr);
}

TEST_F(BrowserTest, ALoadThatEndsWithoutAPictureStopsTheSpinnerAndLoadsNoNeighbour) {
  dataSource = std::make_shared<CountingDataSource>(3);
  // The photo counts the request but never ends it, so the spinner still turns after show() has
  // settled.
  dataSource->photosLoad = false;
  show(PVPhotoBrowser::initWithDelegate(dataSource));
  auto page = browser->pageDisplayedAtIndex(0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->spinner()->isAnimating());
  EXPECT_TRUE(page->photoImageView()->isHidden());
  // The notification is delivered inside this call, so the checks below need no turn of the run
  // loop.
  dataSource->photo(0)->fail();
  EXPECT_FALSE(page->spinner()->isAnimating());
  EXPECT_EQ(page->photoImageView()->image(), nullptr);
  EXPECT_EQ(dataSource->photo(1), nullptr);
}

TEST_F(BrowserTest, TheLoadingEndOfAPhotoOffScreenChangesNothing) {
  showWithDataSource(5);
  settle();
  // This photo has a picture but belongs to no slot or page. Its notification must neither replace
  // the shown picture nor start a load.
  auto stranger = std::make_shared<FixturePhoto>(picture(10, 10));
  stranger->preload();
  auto before = visibleIndexes(*browser);
  auto page = browser->pageDisplayedAtIndex(0);
  auto shown = page->photoImageView()->image();
  NSNotificationCenter::defaultCenter()->postNotificationName(PVPHOTO_LOADING_DID_END_NOTIFICATION, stranger);
  EXPECT_EQ(visibleIndexes(*browser), before);
  EXPECT_EQ(page->photoImageView()->image(), shown);
  EXPECT_EQ(stranger->loadCount, 0);
}

TEST_F(BrowserTest, TheCountIsAskedOncePerReloadAndNotFoundMeansNoPhotos) {
  struct Case {
    std::size_t answered, count;
  };
  for (const Case& c : {Case{4, 4}, Case{0, 0}, Case{NSNotFound, 0}}) {
    auto source = std::make_shared<CountingDataSource>(c.answered);
    auto made = PVPhotoBrowser::initWithDelegate(source);
    EXPECT_EQ(made->numberOfPhotos(), c.count) << c.answered;
    EXPECT_EQ(made->numberOfPhotos(), c.count) << c.answered;
    // The answer is kept, even when it is 0: a count of none must stay distinct from a count not
    // yet asked for. Just reloadData asks again.
    EXPECT_EQ(source->countAsks, 1) << c.answered;
    made->reloadData();
    EXPECT_EQ(source->countAsks, 2) << c.answered;
  }
}

TEST_F(BrowserTest, ADataSourceAnsweringNoPhotoLeavesTheSlotToBeAskedAgain) {
  dataSource = std::make_shared<CountingDataSource>(2);
  dataSource->answersNone = true;
  show(PVPhotoBrowser::initWithDelegate(dataSource));
  const int asked = dataSource->photoAsks[0];
  EXPECT_EQ(browser->photoAtIndex(0), nullptr);
  // No answer is not remembered, so each call for the empty slot puts the question again.
  EXPECT_EQ(dataSource->photoAsks[0], asked + 1);
  auto page = browser->pageDisplayedAtIndex(0);
  ASSERT_NE(page, nullptr);
  // With no photo there is no load that could end, so a spinner started here would turn for good.
  EXPECT_FALSE(page->spinner()->isAnimating());
  EXPECT_EQ(page->photoImageView()->image(), nullptr);
}

TEST_F(BrowserTest, AListOfPhotosServesWithoutADataSourceAndNothingAtAllShowsABlackPage) {
  auto photo = std::make_shared<FixturePhoto>(picture(100, 100));
  auto listed = PVPhotoBrowser::initWithPhotos({photo, std::make_shared<FixturePhoto>(picture(100, 100))});
  EXPECT_EQ(listed->numberOfPhotos(), 2u);
  listed->view();
  EXPECT_EQ(listed->photoAtIndex(0), photo);
  // Index 2 is one past the end of a list of two and gives null.
  EXPECT_EQ(listed->photoAtIndex(2), nullptr);

  show(PVPhotoBrowser::initWithDelegate(nullptr));
  EXPECT_EQ(browser->numberOfPhotos(), 0u);
  EXPECT_TRUE(browser->visiblePages().empty());
  EXPECT_EQ(browser->toolbar()->superview(), nullptr);
}

TEST_F(BrowserTest, TheInitialPageIsClampedAndShown) {
  dataSource = std::make_shared<CountingDataSource>(4);
  auto made = PVPhotoBrowser::initWithDelegate(dataSource);
  made->setInitialPageIndex(9);
  // Index 9 of 4 photos becomes 3, the last one, before the browser has been shown. Once shown,
  // its offset is 3 * 340 = 1020.
  EXPECT_EQ(made->currentPageIndex(), 3u);
  show(made);
  EXPECT_EQ(browser->pagingScrollView()->contentOffset(), CGPointMake(1020, 0));
  EXPECT_EQ(visibleIndexes(*browser), (std::set<std::size_t>{3}));
  EXPECT_EQ(browser->title(), "4 of 4");
}

TEST_F(BrowserTest, ReloadingReplacesThePagesInsteadOfLeavingTheOldOnesBehind) {
  showWithDataSource(3);
  // The browser does not notice a changed count until reloadData, which then makes the content 2 *
  // 340 = 680 wide.
  dataSource->count = 2;
  browser->reloadData();
  settle();
  std::size_t pages = 0;
  for (const auto& subview : browser->pagingScrollView()->subviews()) {
    if (std::dynamic_pointer_cast<PVZoomingScrollView>(subview)) ++pages;
  }
  // A page left over from before the reload would still be a subview, though not in visiblePages,
  // and would make the two numbers differ.
  EXPECT_EQ(pages, browser->visiblePages().size());
  EXPECT_EQ(browser->pagingScrollView()->contentSize(), CGSizeMake(680, 480));
}

TEST_F(BrowserTest, RotatingKeepsTheSamePageInView) {
  showWithDataSource(6);
  browser->jumpToPageAtIndex(3);
  settle();
  ASSERT_EQ(browser->currentPageIndex(), 3u);
  // The rotation calls surround the resize as they do on a device. The page must be carried across
  // by its index: the old offset of 1020 has its middle at 1270 in the new 500-point view, which
  // would fall on page 2 instead of 3.
  browser->willRotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight, 0.3);
  window->setFrame(CGRectMake(0, 0, 480, 320));
  settle();
  browser->willAnimateRotationToInterfaceOrientation(UIInterfaceOrientationLandscapeRight, 0.3);
  browser->didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
  settle();
  EXPECT_EQ(browser->currentPageIndex(), 3u);
  const CGFloat width = browser->pagingScrollView()->bounds().size.width;
  EXPECT_EQ(width, 500);
  EXPECT_EQ(browser->pagingScrollView()->contentOffset(), CGPointMake(3 * width, 0));
  EXPECT_TRUE(visibleIndexes(*browser).count(3));
  EXPECT_EQ(browser->pageDisplayedAtIndex(3)->frame(), CGRectMake(3 * width + 10, 0, 480, 320));
}

TEST_F(BrowserTest, CaptionsSitAboveTheToolbarInThePagingViewAndGoWithTheirPage) {
  dataSource = std::make_shared<CountingDataSource>(3);
  dataSource->captions = true;
  show(PVPhotoBrowser::initWithDelegate(dataSource));
  auto page = browser->pageDisplayedAtIndex(0);
  ASSERT_NE(page->captionView(), nullptr);
  auto caption = page->captionView();
  EXPECT_EQ(caption->superview(), browser->pagingScrollView().get());
  const CGFloat height = caption->frame().size.height;
  // The bar's lower edge meets the top of the 44-point toolbar, and x is 10 because the paging
  // view's first page starts after the gutter.
  EXPECT_EQ(caption->frame(), CGRectMake(10, 480 - 44 - height, 320, height));
  scrollPagingViewTo(340);
  // The caption is a child of the paging view, not of its page, so taking the page away would not
  // remove it; it has to be removed as well.
  EXPECT_EQ(caption->superview(), nullptr);
}

TEST_F(BrowserTest, AMemoryWarningUnloadsThePicturesAndDropsTheRecycledPages) {
  showWithDataSource(4);
  scrollPagingViewTo(170);
  // Offset 170 brings in pages 0 and 1; at 680 page 2 alone is in view, so both become pages for
  // reuse.
  scrollPagingViewTo(680);
  ASSERT_FALSE(browser->recycledPages().empty());
  auto current = dataSource->photo(2);
  ASSERT_NE(current->underlyingImage(), nullptr);
  browser->didReceiveMemoryWarning();
  // Even the photo on screen gives up its picture.
  EXPECT_EQ(current->underlyingImage(), nullptr);
  EXPECT_TRUE(browser->recycledPages().empty());
}

}  // namespace

namespace {

// A tall picture zoomed to the page's width and panned far down, then
// swiped on: each page that takes up that page's view shows its own
// picture whole, from the top, not at the old pan.
TEST_F(BrowserTest, APageReusedAfterAPanShowsItsNewPictureWhole) {
  setMainScreenScale(1);
  showWithDataSource(5, CGSizeMake(200, 600));
  auto first = browser->pageDisplayedAtIndex(0);
  ASSERT_TRUE(first);
  // The 200 x 600 picture fits the page at 480 / 600 = 0.8, which is 160 x 480. At 1.6 it is 320 x
  // 960, leaving 480 points to pan, so the 300-point drag below is not stopped at an edge.
  first->setZoomScale(1.6);
  settle();
  window->drag(CGPointMake(160, 400), CGPointMake(160, 100));
  first->finishScrolling();
  settle();
  ASSERT_EQ(first->contentOffset(), CGPointMake(0, 300));
  for (std::size_t index = 1; index < 5; ++index) {
    // The finger moves 190 points, more than half of the 340-point step.
    window->drag(CGPointMake(250, 240), CGPointMake(60, 240));
    browser->pagingScrollView()->finishScrolling();
    settle();
    ASSERT_EQ(browser->currentPageIndex(), index);
    auto page = browser->pageDisplayedAtIndex(index);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->contentOffset(), CGPointZero) << index;
    const auto image = page->photoImageView();
    const CGRect shown = image->convertRectToView(image->bounds(), nullptr);
    // In window coordinates the fitted picture is 160 wide and starts at (320 - 160) / 2 = 80.
    EXPECT_EQ(shown, CGRectMake(80, 0, 160, 480)) << index << ": the whole picture, centred";
    if (index == 2) saveScreenshot("browser-reused-page");
  }
}

TEST_F(BrowserTest, AFingerSwipingAcrossAPictureTurnsThePageAndTheTitleFollowsWhenItSettles) {
  showWithDataSource(3);
  ASSERT_NE(browser->pageDisplayedAtIndex(0)->photoImageView()->image(), nullptr);
  window->drag(CGPointMake(260, 240), CGPointMake(100, 240), 8);
  EXPECT_TRUE(browser->areControlsHidden()) << "dragging the pages hides the controls";
  EXPECT_EQ(browser->title(), "1 of 3") << "not while it moves";
  browser->pagingScrollView()->finishScrolling();
  settle();
  // The finger covered 160 points, less than half a page, yet the view comes to rest on the next
  // page and does not fall back to 0.
  EXPECT_EQ(browser->pagingScrollView()->contentOffset(), CGPointMake(340, 0));
  EXPECT_EQ(browser->currentPageIndex(), 1u);
  EXPECT_EQ(browser->title(), "2 of 3");
}

}  // namespace

namespace {

TEST_F(BrowserTest, ABrowserGoingAwayEmptiesTheMemoryOfTheImageCacheAndUnloadsItsPhotos) {
  auto cache = PXImageCache::sharedImageCache();
  cache->storeImage(picture(3, 3), "browser-test-key", false);
  ASSERT_NE(cache->imageFromKey("browser-test-key", false), nullptr);
  showWithDataSource(2);
  auto photo = dataSource->photo(0);
  // The count is read before teardown, so the later check sees unloads caused by the browser's
  // going.
  const int unloads = photo->unloadCount;
  // Window, navigation controller and fixture each hold the browser, directly or through one
  // another, so all must let go before it can be destroyed. The weak pointer is taken before the
  // last reference is dropped.
  window->setRootViewController(nullptr);
  window = nullptr;
  navigation = nullptr;
  std::weak_ptr<PVPhotoBrowser> gone = browser;
  browser = nullptr;
  // Not settle(), which uses the window that is now null.
  runMainLoopFor(0.05);
  ASSERT_TRUE(gone.expired());
  EXPECT_GT(photo->unloadCount, unloads);
  EXPECT_EQ(cache->imageFromKey("browser-test-key", false), nullptr);
}

}  // namespace
