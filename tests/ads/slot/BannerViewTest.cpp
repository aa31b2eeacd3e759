// The banner view on its own slot: creation and sizes, the frame and the ad
// type kept in step, the owner answers, the delegate calls and tear-down.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/LogCapture.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

// Drives a banner and its slot by direct calls; no test here runs the main loop, so whatever is
// checked must already hold when the call returns. Events are fired on the slot and travel through
// the banner to a recording delegate, while size changes go the other way, from the banner to the
// slot's ad type. Shared pointers are compared by identity, which tells an object that was kept
// from an equal one built anew. The message below is compared with whole captured log lines, so a
// change of wording or spacing in the banner must be made here too.
const char* const kInvalidSizeMessage =
    "<Orvane> Unable to set adSize property with kORVAdSizeInvalid. Please use one of the standard ad sizes or create "
    "a custom ad size using ORVAdSizeFromCGSize.";

// Records the delegate calls it gets, by name.
class RecordingDelegate : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override { record("didReceive", view); }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                         const std::shared_ptr<NSError>& error) override {
    // The error is stored as it came, null included, so a test can tell a missing error from a
    // missing call. One entry is added per failure, and entries stay until a test clears them.
    record("didFail", view);
    errors.push_back(error);
  }
  void adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>& view) override { record("willPresent", view); }
  void adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>& view) override { record("willDismiss", view); }
  void adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>& view) override { record("didDismiss", view); }
  void adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>& view) override { record("willLeave", view); }

  std::vector<std::string> calls;
  std::vector<std::shared_ptr<NSError>> errors;
  // A raw pointer for identity checks only: recording a call does not keep the banner alive, which
  // matters to a test that releases it. Clearing the calls does not reset it.
  ORVBannerView* lastView = nullptr;

 private:
  void record(const char* name, const std::shared_ptr<ORVBannerView>& view) {
    calls.push_back(name);
    lastView = view.get();
  }
};

// Implements only the two operations the application uses.
class TwoOperationDelegate : public ORVBannerViewDelegate {
 public:
  // The four operations left out fall back to the base class's own bodies, so a delegate may
  // implement only part of the interface.
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { calls.push_back("didReceive"); }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                         const std::shared_ptr<NSError>&) override {
    calls.push_back("didFail");
  }
  std::vector<std::string> calls;
};

CGSize sizeOf(ORVAdSize adSize) { return ORVAdSizeToCGSize(adSize); }

TEST(BannerView, CreationPlacesTheBannerAndShowsTheSlotsWebView) {
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 430));
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->frame(), CGRectMake(0, 430, 320, 50));
  EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeBanner));
  EXPECT_EQ(banner->intrinsicContentSize(), CGSizeMake(320, 50));
  auto slot = banner->slot();
  ASSERT_TRUE(slot);
  EXPECT_FALSE(slot->adType()->isInterstitial());
  // The cast gives the address of the banner's slot-delegate part, the same kind of pointer the
  // slot hands out, so the two can be compared directly.
  EXPECT_EQ(slot->slotDelegate().get(), static_cast<ORVSlotDelegate*>(banner.get()));
  EXPECT_EQ(slot->adEventDelegate().get(), static_cast<ORVSlotAdEventDelegate*>(banner.get()));
  EXPECT_EQ(banner->adView(), banner->webView());
  EXPECT_EQ(banner->webView(), slot->webView());
  EXPECT_EQ(banner->webView()->superview(), banner.get());
  EXPECT_TRUE(banner->clipsToBounds());
  EXPECT_TRUE(banner->backgroundColor()->isEqual(UIColor::clearColor().get()));
  EXPECT_FALSE(banner->mediatedAdView());
  EXPECT_FALSE(banner->adNetworkClassName()) << "no valid ad yet";
  EXPECT_EQ(banner->swipeToViewControllerView(), banner);
  // The slot reads the owner's geometry.
  const ORVSlotDelegate& owner = *banner;
  EXPECT_EQ(owner.frame(), banner->frame());
  EXPECT_EQ(owner.bounds(), banner->bounds());
}

TEST(BannerView, CreationWithSizesThatCannotBeShown) {
  LogCapture log;
  // Without an origin or with one, an invalid size yields a null banner rather than an empty one,
  // so callers have to check the result. Each refusal writes one line: the log holds 1 after this
  // call and 2 after the next.
  EXPECT_FALSE(ORVBannerView::initWithAdSize(kORVAdSizeInvalid));
  EXPECT_EQ(log.lines(), std::vector<std::string>{kInvalidSizeMessage});
  EXPECT_FALSE(ORVBannerView::initWithAdSizeOrigin(kORVAdSizeInvalid, CGPointMake(0, 10)));
  EXPECT_EQ(log.lines().size(), 2u);

  // Emptied so that the silence checked below is that of the two frame initialisers and not hidden
  // by the two lines already logged.
  log.clear();
  EXPECT_FALSE(ORVBannerView::initWithFrameAdSize(CGRectMake(0, 0, 320, 50), kORVAdSizeInvalid));
  // A frame is turned into an ad size first; -1 x -1 gives no usable size and so no banner,
  // whereas 0 x 0 is accepted further down.
  EXPECT_FALSE(ORVBannerView::initWithFrame(CGRectMake(0, 0, -1, -1)));
  EXPECT_TRUE(log.lines().empty()) << "the frame initialisers refuse silently";

  auto plain = ORVBannerView::init();
  ASSERT_TRUE(plain) << "a custom 0 x 0 size is valid";
  EXPECT_EQ(plain->adSize().flags, static_cast<std::uint64_t>(kORVAdSizeFlagCustom));
  EXPECT_EQ(plain->frame().size, CGSizeMake(0, 0));

  // The size is matched against the standard ones: 300 x 250 becomes the medium rectangle, not a
  // custom size, and the origin (10, 20) is kept.
  auto fromFrame = ORVBannerView::initWithFrame(CGRectMake(10, 20, 300, 250));
  ASSERT_TRUE(fromFrame);
  EXPECT_TRUE(ORVAdSizesEqual(fromFrame->adSize(), kORVAdSizeMediumRectangle));
  EXPECT_EQ(fromFrame->frame(), CGRectMake(10, 20, 300, 250));
}

TEST(BannerView, FrameChangesKeepTheAdTypeInStep) {
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100));
  // Kept to compare by identity: an equal but newly built ad type would show that a plain move had
  // replaced it.
  auto firstType = banner->slot()->adType();

  banner->setFrame(CGRectMake(5, 6, 320, 50));
  EXPECT_EQ(banner->slot()->adType(), firstType) << "a move alone changes nothing";

  // Each row differs in size from the one before, so every pass is a real change. 300 x 250 and
  // 728 x 90 match standard sizes; 250 x 40 matches none and must come out flagged as custom with
  // its own measures.
  struct Case {
    CGSize size;
    ORVAdSize expected;
  } cases[] = {
      {{300, 250}, kORVAdSizeMediumRectangle},
      {{728, 90}, kORVAdSizeLeaderboard},
      {{250, 40}, {{250, 40}, kORVAdSizeFlagCustom}},
  };
  for (const auto& c : cases) {
    banner->setFrame(CGRect{CGPointMake(5, 6), c.size});
    EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), c.expected)) << ORVAdSizeDescription(banner->adSize());
    EXPECT_TRUE(ORVAdSizesEqual(banner->slot()->adType()->adSize(), c.expected));
    // The origin (5, 6) must survive the resize: adopting the new ad size may change width and
    // height only.
    EXPECT_EQ(banner->frame(), (CGRect{CGPointMake(5, 6), sizeOf(c.expected)}));
  }

  // The banner is a custom 250 x 40 at this point, so going to 320 x 50 must also bring back the
  // standard banner size. In UIKit a bounds change resizes about the centre and can move the
  // origin, which is why only the frame's size is compared.
  banner->setBounds(CGRectMake(0, 0, 320, 50));
  EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeBanner)) << "bounds changes too";
  EXPECT_EQ(banner->frame().size, CGSizeMake(320, 50));
}

TEST(BannerView, InvalidSizeLaterIsLoggedAndIgnored) {
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100));
  auto type = banner->slot()->adType();
  LogCapture log;
  banner->setAdSize(kORVAdSizeInvalid);
  EXPECT_EQ(log.lines(), std::vector<std::string>{kInvalidSizeMessage});
  EXPECT_EQ(banner->frame(), CGRectMake(0, 100, 320, 50));
  EXPECT_EQ(banner->slot()->adType(), type);

  // Drops the message of the refused size, so the next check speaks for the equal size alone.
  log.clear();
  banner->setAdSize(kORVAdSizeBanner);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(banner->slot()->adType(), type) << "an equal size changes nothing";
}

TEST(BannerView, AlphaIsAllOrNothing) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  // Zero stays zero and any other value given becomes 1. The 0.01 row follows the 0 row, so it
  // also shows that a faint value brings a fully transparent banner back to full opacity.
  struct Case {
    CGFloat given;
    CGFloat applied;
  } cases[] = {{0.5, 1.0}, {0, 0}, {0.01, 1.0}, {1, 1}};
  for (const auto& c : cases) {
    banner->setAlpha(c.given);
    EXPECT_EQ(banner->alpha(), c.applied) << c.given;
  }
}

TEST(BannerView, LoadWithoutRootViewControllerFailsAtOnceWithCodeZero) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  auto delegate = std::make_shared<RecordingDelegate>();
  banner->setDelegate(delegate);
  LogCapture log;
  banner->loadRequest(ORVRequest::request());
  // A fatal check, because the first error is read by index below. The delegate is told from
  // inside the load call, so publisher code must be ready for a failure before that call returns.
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"didFail"}) << "before loadRequest returned";
  EXPECT_EQ(delegate->lastView, banner.get());
  EXPECT_EQ(delegate->errors[0]->domain(), ORVRequestErrorDomain);
  EXPECT_EQ(delegate->errors[0]->code(), kORVErrorInvalidRequest);
  EXPECT_TRUE(log.contains("Must set the rootViewController property of ORVBannerView before calling loadRequest:"));
  // The missing controller is noticed before the slot is involved: the slot is still idle and
  // holds no request.
  EXPECT_EQ(banner->slot()->state(), ORVSlotStateIdle) << "no request was made";
  EXPECT_FALSE(banner->slot()->request());
}

TEST(BannerView, EachSlotEventIsOneDelegateCall) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  auto delegate = std::make_shared<RecordingDelegate>();
  banner->setDelegate(delegate);
  auto slot = banner->slot();
  auto error = ORVRequestError::errorWithCode(kORVErrorNoFill);
  // The lambdas hold the slot and the error by reference, so both must outlive the table. The rows
  // are run three times, against a full delegate, a partial one and none.
  struct Case {
    std::function<void()> event;
    const char* call;
  } cases[] = {
      {[&] { slot->adFinishedLoadingContent(); }, "didReceive"},
      {[&] { slot->adFailedToReceiveContentWithError(error); }, "didFail"},
      {[&] { slot->adWillPresentScreen(); }, "willPresent"},
      {[&] { slot->adWillDismissScreen(); }, "willDismiss"},
      {[&] { slot->adDidDismissScreen(); }, "didDismiss"},
      {[&] { slot->adWillLeaveApplication(); }, "willLeave"},
  };
  for (const auto& c : cases) {
    // Cleared per row, so the comparison catches an event reported twice as well as one reported
    // under another name. The errors are not cleared: only the didFail row adds one, which is why
    // it is found at index 0 afterwards.
    delegate->calls.clear();
    c.event();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(delegate->lastView, banner.get());
  }
  // The same error object that went into the slot comes out at the delegate, neither copied nor
  // wrapped.
  EXPECT_EQ(delegate->errors.at(0), error);

  // A delegate of two operations hears those two; a released one nothing.
  auto two = std::make_shared<TwoOperationDelegate>();
  banner->setDelegate(two);
  // All six events are fired without clearing in between; the two heard stand in table order, and
  // the other four must pass without effect.
  for (const auto& c : cases) c.event();
  EXPECT_EQ(two->calls, (std::vector<std::string>{"didReceive", "didFail"}));
  // This was the last strong reference, since the banner holds its delegate weakly. Firing the six
  // events again shows that the banner copes with a delegate that is gone.
  two.reset();
  for (const auto& c : cases) c.event();
  EXPECT_FALSE(banner->delegate());
}

TEST(BannerView, AFailureWithoutAnErrorReachesTheDelegateAsAnInternalError) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  auto delegate = std::make_shared<RecordingDelegate>();
  banner->setDelegate(delegate);
  auto slot = banner->slot();
  // Two separate ways into the slot, both given a null error. Each must fill in an error of its
  // own, so that publisher code can read the domain and code without a null check.
  struct Case {
    const char* name;
    std::function<void()> fail;
  } cases[] = {
      {"SDK-core page failed", [&] { slot->didFailToRetrieveSDKCoreWithError(nullptr); }},
      {"load failed",
       [&] { slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->errors.clear();
    c.fail();
    // Exactly one error per path, and fatal when it is not, because the lines below index and
    // dereference it.
    ASSERT_EQ(delegate->errors.size(), 1u);
    ASSERT_TRUE(delegate->errors[0]);
    EXPECT_EQ(delegate->errors[0]->domain(), ORVRequestErrorDomain);
    EXPECT_EQ(delegate->errors[0]->code(), kORVErrorInternalError);
  }
}

TEST(BannerView, RootViewControllerReachesTheWebViewOnlyWhenItChanges) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  auto controller = std::make_shared<UIViewController>();
  banner->setRootViewController(controller);
  EXPECT_EQ(banner->rootViewController(), controller);
  EXPECT_EQ(banner->webView()->viewController(), controller);

  auto other = std::make_shared<UIViewController>();
  // Puts a different controller into the web view behind the banner's back, so that forwarding the
  // unchanged controller again would overwrite it and be seen.
  banner->webView()->setViewController(other);
  banner->setRootViewController(controller);
  EXPECT_EQ(banner->webView()->viewController(), other) << "the same controller again does nothing";

  // The web view now holds the other controller, so this drops the last strong reference. A
  // publisher has to keep its root view controller alive itself.
  controller.reset();
  EXPECT_FALSE(banner->rootViewController()) << "held weakly";
}

// The bridge of the banner's web view asks the banner, not the slot behind
// its opener, which ad unit the publisher toolbar is about: here the opener
// serves no slot at all.
TEST(BannerView, ThePublisherToolbarIsToldTheAdUnitOfTheBannerHoldingTheWebView) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto controller = std::make_shared<UIViewController>();
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  banner->setAdUnitID(std::string("ov-app-pub-1/2"));
  banner->setRootViewController(controller);
  controller->view()->addSubview(banner);

  // The toolbar reads its script from the ad script host: a loopback port
  // where nothing listens.
  ORVServerHosts::setAdScriptHost("127.0.0.1:9");
  // A bridge of the test's own, called directly with the banner's web view, so the answers below
  // are its alone and no page has to load.
  auto bridge = ORVWebViewDelegate::init();
  auto webView = banner->webView();
  // Any page request gives the opener the banner's controller to present from.
  EXPECT_TRUE(bridge->webViewShouldStartLoadWithRequest(
      webView, NSURLRequest::requestWithURL(NSURL::URLWithString("about:blank")), UIWebViewNavigationTypeOther));
  // False tells the web view not to load the address: the bridge handles it itself by presenting
  // the toolbar. The plain page before it was answered with true and would load normally.
  EXPECT_FALSE(bridge->webViewShouldStartLoadWithRequest(
      webView, NSURLRequest::requestWithURL(NSURL::URLWithString(kORVPublisherToolbarURLString)),
      UIWebViewNavigationTypeOther));

  auto toolbar = std::dynamic_pointer_cast<ORVPublisherToolbarController>(controller->presentedViewController());
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->adUnitID(), std::optional<std::string>("ov-app-pub-1/2"));
  // Dismissed without animation, so the controller is free before the banner is taken out of its
  // view.
  controller->dismissViewControllerAnimated(false);
  banner->removeFromSuperview();
  ORVServerHosts::resetToEnvironment();
}

TEST(BannerView, ReloadsOnlyAnAdViewThatIsShown) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  // A raw pointer, as the owner calls take it; the banner keeps the slot alive to the end of the
  // test.
  auto slot = banner->slot().get();
  auto webView = banner->webView();
  EXPECT_TRUE(webView->isHidden()) << "hidden until its first page";
  // The web view is still hidden here and the answer is yet true, so a hidden ad view alone does
  // not stop reloading, while a hidden banner does in the next step.
  EXPECT_TRUE(banner->slotShouldReloadCurrentRequest(slot)) << "a first page that failed is no reason to stop";
  banner->setHidden(true);
  EXPECT_FALSE(banner->slotShouldReloadCurrentRequest(slot));
  banner->setHidden(false);
  webView->setHidden(false);
  EXPECT_TRUE(banner->slotShouldReloadCurrentRequest(slot));
  // The banner is visible again, but its ad view no longer sits inside it, and that alone turns
  // the answer to false.
  webView->removeFromSuperview();
  EXPECT_FALSE(banner->slotShouldReloadCurrentRequest(slot));
  banner->setAdView(nullptr);
  EXPECT_FALSE(banner->slotShouldReloadCurrentRequest(slot));
  EXPECT_FALSE(banner->coordinatesOfContentInScreen(UIScreen::mainScreen())) << "no ad view";
}

TEST(BannerView, ANewAdViewReplacesTheOldOne) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  // Held here so that the web view outlives its replacement and can still be asked for its
  // superview.
  auto webView = banner->webView();
  auto mediated = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
  banner->slotDidReceiveAdView(banner->slot().get(), mediated);
  EXPECT_EQ(banner->adView(), mediated);
  EXPECT_EQ(mediated->superview(), banner.get());
  EXPECT_EQ(webView->superview(), nullptr);
  // A null ad view is a valid replacement: the old one is taken out and nothing is put in, leaving
  // the banner without subviews.
  banner->slotDidReceiveAdView(banner->slot().get(), nullptr);
  EXPECT_FALSE(banner->adView());
  EXPECT_EQ(mediated->superview(), nullptr);
  EXPECT_TRUE(banner->subviews().empty());
}

TEST(BannerView, ReleasingTheBannerEndsItsSlotForGood) {
  auto banner = ORVBannerView::initWithAdSize(kORVAdSizeBanner);
  auto delegate = std::make_shared<RecordingDelegate>();
  banner->setDelegate(delegate);
  // A second strong reference, so that the slot outlives the banner and its state can be read
  // afterwards. The delegate is held by the test too, so its silence at the end cannot come from
  // its having been released.
  std::shared_ptr<ORVSlot> slot = banner->slot();
  banner.reset();
  EXPECT_EQ(slot->state(), ORVSlotStateInvalidated);
  EXPECT_FALSE(slot->slotDelegate());
  // With its owner gone, the slot must accept an event that arrives late and drop it without
  // reaching through a stale pointer.
  slot->adFinishedLoadingContent();
  EXPECT_TRUE(delegate->calls.empty()) << "a late event reaches no one";
}

}  // namespace
