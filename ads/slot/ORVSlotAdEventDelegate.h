#pragma once
// Where a slot reports the outcome of each load and the full-screen and
// leave-application events of its ad. The banner view and the interstitial
// that own a slot implement it and turn each call into their public delegate
// callback. Every operation is required. Main thread.

#include <memory>

#include "platform/foundation/NSError.h"

class ORVSlot;

class ORVSlotAdEventDelegate {
 public:
  virtual ~ORVSlotAdEventDelegate() = default;
  virtual void slotFinishedLoadingAdContent(ORVSlot* slot) = 0;
  virtual void slotDidFailToLoadAdContentWithError(ORVSlot* slot, const std::shared_ptr<NSError>& error) = 0;
  virtual void slotWillPresentScreen(ORVSlot* slot) = 0;
  virtual void slotWillDismissScreen(ORVSlot* slot) = 0;
  virtual void slotDidDismissScreen(ORVSlot* slot) = 0;
  virtual void slotWillLeaveApplication(ORVSlot* slot) = 0;
};
