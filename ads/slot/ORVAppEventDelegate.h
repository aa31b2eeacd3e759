#pragma once
// Receives the app events a creative sends to the application: a name and
// an optional info text. Both operations are optional: a receiver says
// through respondsToSelector which ones it implements, and an event for an
// operation it does not answer is dropped. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "http/RQSelector.h"

class ORVBannerView;
class ORVInterstitial;

class ORVAppEventDelegate : public RQOptionalOperations {
 public:
  static constexpr const char* kAdViewDidReceiveAppEvent = "adView:didReceiveAppEvent:withInfo:";
  static constexpr const char* kInterstitialDidReceiveAppEvent = "interstitial:didReceiveAppEvent:withInfo:";

  virtual void adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>& banner, const std::string& name,
                                                const std::optional<std::string>& info) {}
  virtual void interstitialDidReceiveAppEventWithInfo(const std::shared_ptr<ORVInterstitial>& interstitial,
                                                      const std::string& name,
                                                      const std::optional<std::string>& info) {}
};
