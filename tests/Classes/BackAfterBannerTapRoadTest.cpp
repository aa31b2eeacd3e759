// Back right after a tap on an expanding MRAID banner: the creative's expand
// reaches the client once the article is on its way out, and a screen that
// is leaving presents nothing, so the list stays as it was. And however the
// expanded ad closes, the list behind it is laid out as before.
#include <gtest/gtest.h>

#include <string>

#include "ads/screens/ORVWebAppViewController.h"
#include "tests/Classes/BannerAdRoadFixture.h"

namespace {

// Where the list and its first row lie in the window, and how far the list
// is scrolled and inset.
struct ListLayout {
  CGRect frame;
  UIEdgeInsets inset;
  CGPoint offset;
  CGRect firstRow;
  CGRect bar;
};

bool operator==(const ListLayout& a, const ListLayout& b) {
  return a.frame == b.frame && a.inset == b.inset && a.offset == b.offset && a.firstRow == b.firstRow &&
         a.bar == b.bar;
}

std::ostream& operator<<(std::ostream& out, const ListLayout& layout) {
  return out << "list " << NSStringFromCGRect(layout.frame) << ", inset top " << layout.inset.top << ", offset "
             << NSStringFromCGPoint(layout.offset) << ", first row " << NSStringFromCGRect(layout.firstRow)
             << ", bar " << NSStringFromCGRect(layout.bar);
}

class BackAfterBannerTapRoad : public MRAIDBannerAdRoad {
 protected:
  static constexpr const char* kFixture = "mraid-banner-expand.html";

  ListLayout listLayout() {
    auto table = menu->tableView();
    return {table->convertRectToView(table->bounds(), nullptr), table->contentInset(), table->contentOffset(),
            table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), nullptr),
            navigation->navigationBar()->frame()};
  }
  // Launches, notes the list's layout, and opens the first article, whose
  // banner shows the expanding creative, ready for a tap.
  void openTheCreativesArticle() {
    adServer.setAdResponse(AdServer::htmlAd(kFixture));
    launch();
    listBefore = listLayout();
    tapRow(menu->tableView(), 0);
    detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() && log.contains("MRAID creative ready"); },
                                 kRoadTimeout))
        << testing::PrintToString(log.lines());
    webView = detail->adBanner()->webView();
    runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  }
  void tapTheBanner() {
    window->tap(detail->adBanner()->convertPointToView(CGPointMake(160, 25), nullptr));
  }
  std::shared_ptr<ORVWebAppViewController> expandedScreen() {
    if (auto shown = std::dynamic_pointer_cast<ORVWebAppViewController>(detail->presentedViewController())) {
      return shown;
    }
    return std::dynamic_pointer_cast<ORVWebAppViewController>(navigation->presentedViewController());
  }

  TemporaryResources resources{shippedResourcesPath()};
  ListLayout listBefore;
};

const char* const kRefused = "The UIViewController supplied to the ad is leaving the screen. Cannot continue.";

// A person's Back 0.1 s after the tap comes, on a busy machine, before the
// page's expand. The article is held here after it has gone, as its own
// pop animation holds it, so the expand always finds it leaving.
TEST_F(BackAfterBannerTapRoad, BackJustAfterATapLeavesTheListAlone) {
  ASSERT_NO_FATAL_FAILURE(openTheCreativesArticle());
  tapTheBanner();
  tapBackButton();
  ASSERT_EQ(navigation->topViewController(), menu);
  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains(kRefused) || expandedScreen() != nullptr; }, kRoadTimeout))
      << "the page's expand never came: it saw the clicks "
      << webView->stringByEvaluatingJavaScriptFromString("window.pageClicks.join(' ')");
  settle();
  EXPECT_FALSE(expandedScreen()) << "the expanded ad covers the list";
  EXPECT_EQ(window->subviews().size(), 1u) << "something lies over the list";
  EXPECT_EQ(listLayout(), listBefore);
  EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
}

// The page's expand came before Back: the expanded ad comes up over the
// article, which keeps it; a Back meanwhile went through the ad screen,
// whose own view takes no input until it has appeared, and popped the
// article from under it. Once the ad closes, Back shows the list laid out
// as before.
TEST_F(BackAfterBannerTapRoad, BackWhileTheExpandedAdComesUpIsNotTaken) {
  ASSERT_NO_FATAL_FAILURE(openTheCreativesArticle());
  tapTheBanner();
  std::shared_ptr<ORVWebAppViewController> screen;
  ASSERT_TRUE(runMainLoopUntil([&] { return (screen = expandedScreen()) != nullptr; }, kRoadTimeout));
  ASSERT_FALSE(screen->viewDidAppear());
  window->tap(CGPointMake(30, barMiddle()));
  EXPECT_EQ(navigation->topViewController(), detail) << "Back was taken under the coming ad";
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        finishAllAnimations();
        return screen->viewDidAppear();
      },
      kRoadTimeout));
  EXPECT_EQ(navigation->topViewController(), detail);

  window->tap(CGPointMake(320 - 8 - 25, 8 + 25));  // the creative's close control
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        finishAllAnimations();
        return expandedScreen() == nullptr;
      },
      kRoadTimeout));
  settle();
  tapBackButton();
  ASSERT_EQ(navigation->topViewController(), menu);
  EXPECT_EQ(listLayout(), listBefore);
}

}  // namespace
