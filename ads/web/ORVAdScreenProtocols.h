#pragma once
// What the web runtime asks of the full-screen ad screens that host its web
// views. The screens sit above the runtime, so a web view's `viewController`
// is cast to these interfaces; the screen classes implement them.
//
// Main thread only.

#include <memory>

#include "ads/web/ORVSlotProtocol.h"
#include "platform/ui/UIViewController.h"

// Every full-screen ad screen.
class ORVAdScreenProtocol {
 public:
  virtual ~ORVAdScreenProtocol() = default;
  // The slot whose ad opened the screen; nil when none or gone.
  virtual std::shared_ptr<ORVSlotProtocol> adSlot() const = 0;
  // Gives the screen back to the application and dismisses itself.
  virtual void relinquishScreen() = 0;
  // Whether the screen's did-appear step has run, with no did-disappear since.
  virtual bool viewDidAppear() const = 0;
};

// The in-app browser screen.
class ORVBrowserScreenProtocol : public virtual ORVAdScreenProtocol {
 public:
  // Rebuilds the toolbar from its web view's navigation and loading state.
  virtual void refreshToolbar() = 0;
};

// The full-screen web-app screen (interstitials, expanded creatives,
// web-app click-throughs).
class ORVWebAppScreenProtocol : public virtual ORVAdScreenProtocol {
 public:
  // The web view the screen shows.
  virtual std::shared_ptr<ORVWebView> webView() const = 0;
  virtual bool useCustomClose() const = 0;
  virtual void setUseCustomClose(bool useCustomClose) = 0;
  virtual bool transparentInterstitial() const = 0;
  virtual void setTransparentInterstitial(bool transparent) = 0;
  // The screen under a transparent interstitial; nil otherwise.
  virtual std::shared_ptr<UIViewController> hostViewController() const = 0;
  // The slot of the interstitial the screen shows; nil when it shows none.
  virtual std::shared_ptr<ORVSlotProtocol> interstitialSlot() const = 0;
  // Whether the screen's view is in a view hierarchy (it has been presented).
  virtual bool isPresented() const = 0;
};
