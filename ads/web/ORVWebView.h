#pragma once
// The web view every HTML creative runs in: the platform web view with the
// ads client's configuration, plus what the runtime relies on — the loaded
// document's URL registered in the ad URL stash, a flag for the user's touch,
// SDK events sent to the page once it has loaded, a faked window orientation,
// a saved placement for a banner that expands to full screen, and a debug
// dialog behind a hidden swipe gesture.
//
// Navigation policy and load callbacks belong to its delegate. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVScriptEvaluating.h"
#include "ads/web/ORVImpressionTicketGestureRecognizer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIResponder.h"
#include "platform/web/UIWebView.h"

class ORVWebView;

class ORVWebViewActiveViewMonitoring {
 public:
  virtual ~ORVWebViewActiveViewMonitoring() = default;
  virtual void webViewDidChangeActiveViewVisibility(ORVWebView* webView) = 0;
};

// Lets the debug gesture run beside the page's own touch handling.
class ORVUIWebViewGestureDelgate : public NSObject, public UIGestureRecognizerDelegate {
 public:
  NS_DECLARE_CLASS(ORVUIWebViewGestureDelgate)
  bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return true; }
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch*) override { return true; }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                           UIGestureRecognizer* other) override;
};

// The request the debug dialog hands to the delegate to open the publisher
// toolbar; the message bridge compares against the same text.
inline constexpr const char kORVPublisherToolbarURLString[] = "publisherToolbar://toolbar";

enum ORVInterfaceOrientation : long {
  ORVInterfaceOrientationUnknown = 0,
  ORVInterfaceOrientationPortrait = 1,
  ORVInterfaceOrientationPortraitUpsideDown = 2,
  ORVInterfaceOrientationLandscapeRight = 3,
  ORVInterfaceOrientationLandscapeLeft = 4,
};

class ORVWebView : public UIWebView, public ORVScriptEvaluating, public UIAlertViewDelegate {
 public:
  // Makes the view with its debug gesture and base configuration.
  static std::shared_ptr<ORVWebView> initWithFrame(CGRect frame);
  explicit ORVWebView(CGRect frame);
  ~ORVWebView() override;
  NS_DECLARE_CLASS(ORVWebView)

  // The base configuration, then the debug gesture.
  void reset();
  // For the slot's ad: no page scaling, media only on a user's action, hidden,
  // scrolling on.
  void configureAsAdView();

  // Clears the load event and registers the base URL for this view first.
  void loadHTMLString(const std::string& html, const NSURLPtr& baseURL) override;
  // Replaces the registered URL: the old one leaves the stash first.
  void setURLForView(const NSURLPtr& url, UIView* view);

  // Sends the event with "version" and "device" once the page has loaded;
  // before that the event is dropped.
  void notifyOfSdkEvent(const std::string& event);

  void forceRotateToOrientation(long orientation);
  void didRotateToOrientation(long orientation);
  // Orientations outside 1 to 4, and the current one, are ignored.
  void setHTMLWindowOrientation(long orientation, bool shouldDispatchOrientationChangeEvent);

  void saveState();
  // Only after saveState: back to the saved frame, superview (on top),
  // delegate and screen.
  void restoreState();

  // A touch event (or none) marks the view touched.
  UIViewPtr hitTest(CGPoint point, UIEvent* event) override;

  void createGestureRecognizer();
  void handleGesture(UIGestureRecognizer* gesture);
  void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
  void reportBadAd(const std::string& text);

  void evaluateJavaScriptWithoutWaiting(const std::string& script) override {
    UIWebView::evaluateJavaScriptWithoutWaiting(script);
  }

  // --- properties ---
  std::shared_ptr<UIResponder> viewController() const { return viewController_.lock(); }
  virtual void setViewController(const std::shared_ptr<UIResponder>& controller) { viewController_ = controller; }
  bool touched() const { return touched_; }
  void setTouched(bool touched) { touched_ = touched; }
  const std::optional<std::string>& adDebugDialog() const { return adDebugDialog_; }
  void setAdDebugDialog(std::optional<std::string> text) { adDebugDialog_ = std::move(text); }
  bool showDebug() const { return showDebug_; }
  void setShowDebug(bool show) { showDebug_ = show; }
  bool didReceiveLoadEvent() const { return didReceiveLoadEvent_; }
  void setDidReceiveLoadEvent(bool received) { didReceiveLoadEvent_ = received; }
  long orientation() const { return orientation_; }
  void setOrientation(long orientation) { orientation_ = orientation; }
  const std::shared_ptr<ORVUIWebViewGestureDelgate>& gestureDelegate() const { return gestureDelegate_; }
  void setGestureDelegate(std::shared_ptr<ORVUIWebViewGestureDelgate> d) { gestureDelegate_ = std::move(d); }
  const std::shared_ptr<ORVImpressionTicketGestureRecognizer>& gesture() const { return gesture_; }
  void setGesture(std::shared_ptr<ORVImpressionTicketGestureRecognizer> g) { gesture_ = std::move(g); }
  const std::shared_ptr<UIAlertView>& alertView() const { return alertView_; }
  void setAlertView(std::shared_ptr<UIAlertView> alert) { alertView_ = std::move(alert); }
  bool savedState() const { return savedState_; }
  void setSavedState(bool saved) { savedState_ = saved; }
  CGRect savedFrame() const { return savedFrame_; }
  void setSavedFrame(CGRect frame) { savedFrame_ = frame; }
  const UIViewPtr& savedSuperview() const { return savedSuperview_; }
  void setSavedSuperview(UIViewPtr view) { savedSuperview_ = std::move(view); }
  const std::shared_ptr<UIWebViewDelegate>& savedDelegate() const { return savedDelegate_; }
  void setSavedDelegate(std::shared_ptr<UIWebViewDelegate> d) { savedDelegate_ = std::move(d); }
  bool activeViewUnloadPingReceived() const { return activeViewUnloadPingReceived_; }
  void setActiveViewUnloadPingReceived(bool received) { activeViewUnloadPingReceived_ = received; }
  bool activeViewVisibility() const { return activeViewVisibility_; }
  void setActiveViewVisibility(bool visible) { activeViewVisibility_ = visible; }
  std::shared_ptr<ORVWebViewActiveViewMonitoring> activeViewObserver() const { return activeViewObserver_.lock(); }
  void setActiveViewObserver(const std::shared_ptr<ORVWebViewActiveViewMonitoring>& o) { activeViewObserver_ = o; }
  const NSURLPtr& URL() const { return URL_; }
  void setURL(NSURLPtr url) { URL_ = std::move(url); }
  std::shared_ptr<UIResponder> viewControllerBeforeExpanded() const { return viewControllerBeforeExpanded_.lock(); }
  void setViewControllerBeforeExpanded(const std::shared_ptr<UIResponder>& c) { viewControllerBeforeExpanded_ = c; }

 protected:
  // The initialisation steps that need the view to be shared already.
  void setUpAfterCreation();

 private:
  std::weak_ptr<UIResponder> viewController_;
  bool touched_ = false;
  std::optional<std::string> adDebugDialog_;
  bool showDebug_ = false;
  bool didReceiveLoadEvent_ = false;
  long orientation_ = ORVInterfaceOrientationUnknown;
  std::shared_ptr<ORVUIWebViewGestureDelgate> gestureDelegate_;
  std::shared_ptr<ORVImpressionTicketGestureRecognizer> gesture_;
  std::shared_ptr<UIAlertView> alertView_;
  bool savedState_ = false;
  CGRect savedFrame_ = CGRectZero;
  UIViewPtr savedSuperview_;
  std::shared_ptr<UIWebViewDelegate> savedDelegate_;
  bool activeViewUnloadPingReceived_ = false;
  bool activeViewVisibility_ = false;
  std::weak_ptr<ORVWebViewActiveViewMonitoring> activeViewObserver_;
  NSURLPtr URL_;
  std::weak_ptr<UIResponder> viewControllerBeforeExpanded_;
};

// The in-app browser's web view: its screen can only be the browser screen.
class ORVBrowserWebView : public ORVWebView {
 public:
  static std::shared_ptr<ORVBrowserWebView> initWithFrame(CGRect frame);
  using ORVWebView::ORVWebView;
  NS_DECLARE_CLASS(ORVBrowserWebView)
  // Any screen but the in-app browser is ignored.
  void setViewController(const std::shared_ptr<UIResponder>& controller) override;
  std::shared_ptr<UIResponder> browserViewController() const;
};
