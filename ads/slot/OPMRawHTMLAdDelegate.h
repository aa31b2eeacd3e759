#pragma once
// What an application reports back, through a raw HTML ad, about an ad it
// renders itself: the banner or interstitial that handed the ad over
// carries it out on its slot. Main thread.

#include "platform/ui/UIView.h"

class OPMRawHTMLAdDelegate {
 public:
  static constexpr const char* kProtocolName = "OPMRawHTMLAdDelegate";

  virtual ~OPMRawHTMLAdDelegate() = default;
  // The ad's click URLs are pinged.
  virtual void recordClick() = 0;
  // An impression is counted and the ad's manual impression URLs pinged.
  virtual void recordCustomAdImpression() = 0;
  // The ad is shown: the slot holds a valid ad.
  virtual void finishedRenderingAdView(const UIViewPtr& view) = 0;
};
