#pragma once
// How the opener makes the full-screen screens a click asks for. The screens
// live in a library above the web runtime, so the runtime cannot name their
// classes: the screens library installs a factory here before the first ad
// slot exists, and the opener asks it. Without an installed factory there
// is nothing to show and the opener's screen actions do nothing.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/web/ORVSlotProtocol.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIViewController.h"

class ORVWebView;

// What the opener does with every screen it makes.
class ORVOpenedAdScreen {
 public:
  virtual ~ORVOpenedAdScreen() = default;
  // 1 any orientation, 2 portrait, 3 landscape; 0 keeps the earlier value.
  virtual void setSupportedOrientations(long orientations) = 0;
  virtual void setSlot(const std::shared_ptr<ORVSlotProtocol>& slot) = 0;
  // Shows the screen over the presenter; it keeps itself alive until it
  // relinquishes the screen.
  virtual void presentFromViewController(const std::shared_ptr<UIViewController>& presenter) = 0;
  // Whether the last presentation was taken up: the screen is shown or on
  // its way. A screen the platform refused keeps nothing alive.
  virtual bool isShownOrComingUp() = 0;
};

// The in-app browser, as the opener sets it up.
class ORVOpenedBrowserScreen : public virtual ORVOpenedAdScreen {
 public:
  // Loads the URL with the referring page's host as "Referer" (none without
  // a referring URL).
  virtual void loadReferringURL(const NSURLPtr& url, const NSURLPtr& referringURL) = 0;
};

// The web-app screen (a web app, or an expanded ad's own web view), as the
// opener sets it up.
class ORVOpenedWebAppScreen : public virtual ORVOpenedAdScreen {
 public:
  virtual void setUseCustomClose(bool useCustomClose) = 0;
  virtual void load(const NSURLPtr& url) = 0;
  virtual void loadHTMLBaseURL(const std::shared_ptr<NSString>& html, const NSURLPtr& baseURL) = 0;
};

class ORVAdScreenFactory {
 public:
  virtual ~ORVAdScreenFactory() = default;
  virtual std::shared_ptr<ORVOpenedBrowserScreen> makeBrowser() = 0;
  // A screen around the given web view (given back when the screen closes),
  // or with a web view of its own for none.
  virtual std::shared_ptr<ORVOpenedWebAppScreen> makeWebApp(const std::shared_ptr<ORVWebView>& webView) = 0;
  // The publisher toolbar for the ad's markup and ad unit (none leaves the
  // unit out of what the toolbar's script is told).
  virtual std::shared_ptr<ORVOpenedAdScreen> makePublisherToolbar(const std::optional<std::string>& adContent,
                                                                  const std::optional<std::string>& adUnitID) = 0;

  // The factory the opener uses; the last one installed.
  static std::shared_ptr<ORVAdScreenFactory> installedFactory();
  static void installFactory(std::shared_ptr<ORVAdScreenFactory> factory);
};
