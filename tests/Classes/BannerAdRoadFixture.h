#pragma once
// The application with its first article open and the article's banner
// showing an ad from the loopback ad server, and the ad screens that the
// banner's creative puts over the application.
#include <memory>

#include "Classes/DetailViewController.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "ads/web/ORVWebView.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/ui/AccessibleElements.h"

class BannerAdRoad : public AppRoad {
 protected:
  static constexpr const char* kReceived = "Received ad successfully";
  // Long enough for a web engine starting up on a loaded machine.
  static constexpr double kRoadTimeout = 60;

  // Launches, opens the first article and waits until its banner has an ad.
  void openArticleWithAd() {
    launch();
    tapRow(menu->tableView(), 0);
    detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() != nullptr; }, kRoadTimeout));
    ASSERT_TRUE(runMainLoopUntil([&] { return log.contains(kReceived); }, kRoadTimeout))
        << testing::PrintToString(log.lines());
  }

  // The screen shown over the application's screens, if any: ad screens are
  // presented from the article or from the navigation controller.
  std::shared_ptr<UIViewController> shownOverTheApp() const {
    if (auto shown = detail->presentedViewController()) return shown;
    return navigation->presentedViewController();
  }

  // The person takes the screen over the application down with its own
  // control, whichever of the ad screens it is. A test that leaves an ad
  // screen up leaves it holding itself, with its article and banner, into
  // the tests after it.
  void closeShownScreen() {
    auto screen = shownOverTheApp();
    ASSERT_TRUE(screen);
    auto control = accessibleElement(screen->view(), "Close Advertisement");
    if (!control) control = accessibleElement(screen->view(), "Done");
    ASSERT_TRUE(control) << "the screen has a control to leave it";
    tapElement(*window, *control);
    settle();
    ASSERT_TRUE(runMainLoopUntil([&] { return !shownOverTheApp(); }, kRoadTimeout));
  }

  std::shared_ptr<DetailViewController> detail;
};

// MRAID creatives in the article's banner, with their "mraid.js" from the
// loopback ad server.
class MRAIDBannerAdRoad : public BannerAdRoad {
 protected:
  // Until the SDK-core page's constants name the script locations, the
  // defaults on the ad script host apply: this server too.
  // The interceptor's count of loads under way is left as it is: a slot of
  // an earlier test that still holds it gives its hold back when its load
  // ends, and after a reset that would take away this test's own hold, so
  // that the creative's script went unserved and it never heard "ready".
  void SetUp() override {
    BannerAdRoad::SetUp();
    ORVServerHosts::setAdScriptHost(adServer.plainHost());
    ORVMRAIDInterceptor::resetToDefaultPaths();
  }

  // Serves the creative, opens the first article and waits for its banner.
  void openArticleWithCreative(const char* fixture) {
    adServer.setAdResponse(AdServer::htmlAd(fixture));
    openArticleWithAd();
    webView = detail->adBanner()->webView();
    ASSERT_TRUE(webView);
  }

  // A person taps the banner's middle, well after it loaded (a touch right
  // after a load is no click).
  void tapBanner() {
    runMainLoopFor(0.3);
    window->tap(webView->convertPointToView(CGPointMake(160, 25), nullptr));
  }

  std::shared_ptr<ORVWebView> webView;
};
