/*
 * Checks the controls around the photos: title, arrows, toolbar, navigation and status bars,
 * captions, and the timer that hides them. Most tests show a browser through the fixture and then
 * call its methods or delegate callbacks directly, firing the timer by hand instead of waiting for
 * it. The last two build their own window, because they depend on whether the browser is the
 * navigation controller's root or is pushed above another controller.
 */
#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "platform/foundation/NSDate.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/foundation/UserInterfaceIdiom.h"

namespace {

// What the toolbar holds, left to right: "fixed 32", "flexible", "previous", "next", "action".
std::vector<std::string> toolbarContents(const PVPhotoBrowser& browser) {
  std::vector<std::string> contents;
  for (const auto& item : browser.toolbar()->items()) {
    // The browser's own buttons are recognised by identity before any system item is looked at. A
    // fixed space of width 32 becomes "fixed 32", with fractions cut off, and an unknown item
    // becomes "?" so that it shows up in a failed comparison.
    if (item == browser.previousButton()) contents.push_back("previous");
    else if (item == browser.nextButton()) contents.push_back("next");
    else if (item == browser.actionButton()) contents.push_back("action");
    else if (item->systemItem() == UIBarButtonSystemItemFixedSpace)
      contents.push_back("fixed " + std::to_string(static_cast<int>(item->width())));
    else if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) contents.push_back("flexible");
    else contents.push_back("?");
  }
  return contents;
}

TEST_F(BrowserTest, TheTitleCountsPagesAndTheArrowsStopAtTheEnds) {
  showWithDataSource(12);
  struct Case {
    std::size_t page;
    std::string title;
    bool previous, next;
  };
  // Titles count from one, so index 2 reads "3 of 12". The last page comes last on purpose of the
  // steps after the loop, which start from index 11.
  for (const Case& c : {Case{2, "3 of 12", true, true}, Case{0, "1 of 12", false, true},
                        Case{11, "12 of 12", true, false}}) {
    browser->jumpToPageAtIndex(c.page);
    settle();
    EXPECT_EQ(browser->currentPageIndex(), c.page);
    EXPECT_EQ(browser->title(), c.title) << c.page;
    EXPECT_EQ(browser->previousButton()->isEnabled(), c.previous) << c.page;
    EXPECT_EQ(browser->nextButton()->isEnabled(), c.next) << c.page;
  }
  // Past the last page the arrow only re-arms the auto-hide.
  browser->gotoNextPage();
  settle();
  EXPECT_EQ(browser->currentPageIndex(), 11u);
  browser->gotoPreviousPage();
  settle();
  EXPECT_EQ(browser->currentPageIndex(), 10u);
  EXPECT_EQ(browser->title(), "11 of 12");
}

TEST_F(BrowserTest, TheToolbarHoldsArrowsForSeveralPhotosAndTheActionButtonWhenAsked) {
  struct Case {
    std::size_t photos;
    bool action;
    bool toolbarShown;
    std::vector<std::string> items;
  };
  // With one photo and no action button the toolbar still has its three flexible spaces but is in
  // no superview. The fixed space appears only in the rows that have the action button.
  const Case cases[] = {
      {1, false, false, {"flexible", "flexible", "flexible"}},
      {1, true, true, {"fixed 32", "flexible", "flexible", "flexible", "action"}},
      {5, false, true, {"flexible", "previous", "flexible", "next", "flexible"}},
      {5, true, true, {"fixed 32", "flexible", "previous", "flexible", "next", "flexible", "action"}},
  };
  for (const auto& c : cases) {
    dataSource = std::make_shared<CountingDataSource>(c.photos);
    auto made = PVPhotoBrowser::initWithDelegate(dataSource);
    made->setDisplayActionButton(c.action);
    show(made);
    EXPECT_EQ(browser->toolbar()->superview() != nullptr, c.toolbarShown) << c.photos << c.action;
    EXPECT_EQ(toolbarContents(*browser), c.items) << c.photos << c.action;
    // The rows with several photos all have five, so one literal title serves them.
    EXPECT_EQ(browser->title(), c.photos > 1 ? "1 of 5" : "");
    if (c.toolbarShown) {
      // The bar sits at the bottom of a view 480 points high: 436 + 44 = 480.
      EXPECT_EQ(browser->toolbar()->frame(), CGRectMake(0, 436, 320, 44));
    }
    // Ends each round before the next browser is shown. The framework calls TearDown once more
    // after the test, so it has to bear being called repeatedly without a SetUp between.
    TearDown();
  }
}

TEST_F(BrowserTest, ALandscapePhoneGetsALowToolbarAndAPadKeepsItsHeight) {
  showWithDataSource(3);
  struct Case {
    UIUserInterfaceIdiom idiom;
    UIInterfaceOrientation orientation;
    CGFloat height;
  };
  const Case cases[] = {{UIUserInterfaceIdiomPhone, UIInterfaceOrientationPortrait, 44},
                        {UIUserInterfaceIdiomPhone, UIInterfaceOrientationLandscapeLeft, 32},
                        {UIUserInterfaceIdiomPhone, UIInterfaceOrientationLandscapeRight, 32},
                        {UIUserInterfaceIdiomPad, UIInterfaceOrientationLandscapeLeft, 44}};
  for (const auto& c : cases) {
    setUserInterfaceIdiom(c.idiom);
    // Only the orientation passed in changes, not the view, so the width stays 320 and the bar
    // keeps to the bottom edge: a height of 32 gives y = 448.
    EXPECT_EQ(browser->frameForToolbarAtOrientation(c.orientation), CGRectMake(0, 480 - c.height, 320, c.height))
        << c.idiom << " " << c.orientation;
  }
  // The last row leaves the pad idiom set, which would otherwise carry over into later tests.
  setUserInterfaceIdiom(UIUserInterfaceIdiomPhone);
}

TEST_F(BrowserTest, UntouchedControlsFadeAfterFiveSecondsWithTheStatusBarAndCaptions) {
  dataSource = std::make_shared<CountingDataSource>(3);
  dataSource->captions = true;
  // Set while the browser is shown, however long that takes on a busy machine.
  const NSTimeInterval shownFrom = NSDate::timeIntervalSinceReferenceDateNow();
  show(PVPhotoBrowser::initWithDelegate(dataSource));
  const NSTimeInterval shownUntil = NSDate::timeIntervalSinceReferenceDateNow();
  auto timer = browser->controlVisibilityTimer();
  ASSERT_NE(timer, nullptr);
  const NSTimeInterval fires = timer->fireDate()->timeIntervalSinceReferenceDate();
  // The timer was armed at some moment between the two clock readings, so its fire date lies
  // between each of them plus five seconds, with 0.01 of slack. Readings of 100.0 and 100.3 allow
  // 104.99 to 105.31.
  EXPECT_GE(fires, shownFrom + 5.0 - 0.01);
  EXPECT_LE(fires, shownUntil + 5.0 + 0.01);
  auto caption = browser->pageDisplayedAtIndex(0)->captionView();
  ASSERT_NE(caption, nullptr);

  // Fired by hand, so the test need not wait out the five seconds.
  timer->fire();
  EXPECT_TRUE(browser->areControlsHidden());
  EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
  EXPECT_EQ(navigation->navigationBar()->alpha(), 0);
  EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 20) << "the bar fades where it stood";
  EXPECT_EQ(caption->alpha(), 0);
  EXPECT_EQ(browser->controlVisibilityTimer(), nullptr) << "no timer while hidden";
  // Captions of pages placed while hidden start hidden too.
  scrollPagingViewTo(340);
  // This page comes into view only after the timer has fired, so its caption must take its alpha
  // from the hidden state and not from the fade that has already run.
  EXPECT_EQ(browser->pageDisplayedAtIndex(1)->captionView()->alpha(), 0);

  browser->toggleControls();
  finishAllAnimations();
  EXPECT_FALSE(browser->areControlsHidden());
  EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
  EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 20);
  EXPECT_EQ(browser->pageDisplayedAtIndex(1)->captionView()->alpha(), 1);
  EXPECT_NE(browser->controlVisibilityTimer(), nullptr);
}

TEST_F(BrowserTest, DraggingThePagingViewHidesTheControlsAndPermanentShowingHasNoTimer) {
  showWithDataSource(3);
  browser->scrollViewWillBeginDragging(browser->pagingScrollView().get());
  EXPECT_TRUE(browser->areControlsHidden());
  // The last argument makes the showing permanent: the controls come back, but no timer is armed
  // to hide them.
  browser->setControlsHidden(false, false, true);
  EXPECT_FALSE(browser->areControlsHidden());
  EXPECT_EQ(browser->controlVisibilityTimer(), nullptr);
  // A page being dragged holds the controls; its drag's end re-arms them.
  auto page = browser->pageDisplayedAtIndex(0);
  // Arms a timer again after the permanent showing; without this the null check after the drag
  // begins would hold even if the drag cancelled nothing.
  browser->hideControlsAfterDelay();
  page->scrollViewWillBeginDragging(page.get());
  EXPECT_EQ(browser->controlVisibilityTimer(), nullptr);
  page->scrollViewDidEndDragging(page.get(), false);
  EXPECT_NE(browser->controlVisibilityTimer(), nullptr);
}

// A browser subclass, as an application keeps a banner moving with the controls.
class BannerBrowser : public PVPhotoBrowser {
 public:
  // Records the calls in order, true for a hide and false for a show.
  void hiddenBar(bool hidden) override { heard.push_back(hidden); }
  std::vector<bool> heard;
};

TEST_F(BrowserTest, SubclassesHearEveryShowAndHideFirst) {
  dataSource = std::make_shared<CountingDataSource>(2);
  auto made = PVPhotoBrowser::initWithDelegate<BannerBrowser>(dataSource);
  show(made);
  // Showing the browser may already have called the hook, so only the calls from here on count.
  made->heard.clear();
  made->hideControls();
  made->toggleControls();
  // hideControls gives true, and toggleControls, finding the controls hidden, gives false.
  EXPECT_EQ(made->heard, (std::vector<bool>{true, false}));
}

TEST_F(BrowserTest, AsRootTheBrowserOffersDoneWhichEndsItsModalPresentation) {
  auto presenter = std::make_shared<UIViewController>();
  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(presenter);
  window->makeKeyAndVisible();
  dataSource = std::make_shared<CountingDataSource>(2);
  browser = PVPhotoBrowser::initWithDelegate(dataSource);
  // Being the root of its navigation controller is what earns the browser its Done button; when
  // pushed above a list, as in the next test, it has none.
  navigation = UINavigationController::withRootViewController(browser);
  presenter->presentViewController(navigation, false);
  settle();
  auto done = browser->navigationItem()->rightBarButtonItem();
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->title(), "Done");
  done->performAction();
  settle();
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(BrowserTest, AfterThePopTheNavigationBarAndTheBackItemBelowAreAsTheyWere) {
  auto list = std::make_shared<UIViewController>();
  list->setTitle("Gallery");
  // The list has a back item of its own, so the test can tell whether that very object returns
  // after the pop.
  auto ownBack = UIBarButtonItem::itemWithTitle("Pictures", UIBarButtonItemStylePlain, nullptr, nullptr);
  list->navigationItem()->setBackBarButtonItem(ownBack);
  navigation = UINavigationController::withRootViewController(list);
  auto bar = navigation->navigationBar();
  bar->setBarStyle(UIBarStyleDefault);
  auto red = UIColor::redColor();
  // Style, tint and status bar style are set before the push, as these are the values the browser
  // must put back.
  bar->setTintColor(red);
  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  auto application = UIApplication::sharedApplication();
  application->setStatusBarStyle(UIStatusBarStyleDefault);
  dataSource = std::make_shared<CountingDataSource>(3);
  browser = PVPhotoBrowser::initWithDelegate(dataSource);
  navigation->pushViewController(browser, false);
  settle();
  EXPECT_EQ(application->statusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_EQ(bar->barStyle(), UIBarStyleBlackTranslucent);
  // While the browser is on top, the list carries a different back item with the same title.
  ASSERT_NE(list->navigationItem()->backBarButtonItem(), ownBack);
  EXPECT_EQ(list->navigationItem()->backBarButtonItem()->title(), "Pictures");
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), nullptr);

  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(bar->barStyle(), UIBarStyleDefault);
  EXPECT_EQ(bar->tintColor(), red);
  // Compares pointers: the original item must be back, not a copy with an equal title.
  EXPECT_EQ(list->navigationItem()->backBarButtonItem(), ownBack);
  EXPECT_EQ(bar->alpha(), 1);
  EXPECT_EQ(application->statusBarStyle(), UIStatusBarStyleDefault);
}

}  // namespace
