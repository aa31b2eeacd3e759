/*
 * Plays the app's side of a slot. After own has registered it in both roles, the slot's events
 * land in one list in order of arrival, while its questions are answered from public fields that a
 * test sets beforehand.
 */
#pragma once
// A slot owner for tests: records every event the slot forwards, with the
// slot's state at that moment, and answers the owner's questions as told.

#include <string>
#include <vector>

#include "ads/slot/ORVSlot.h"

class SlotTestOwner : public ORVSlotDelegate, public ORVSlotAdEventDelegate {
 public:
  struct Event {
    std::string name;
    // Kept because the slot may move on after the call; a later look at the slot could not tell
    // what the owner saw.
    long stateThen;
    std::shared_ptr<NSError> error;
  };

  void slotFinishedLoadingAdContent(ORVSlot* slot) override { record("finished", slot); }
  void slotDidFailToLoadAdContentWithError(ORVSlot* slot, const std::shared_ptr<NSError>& error) override {
    record("failed", slot, error);
  }
  void slotWillPresentScreen(ORVSlot* slot) override { record("willPresent", slot); }
  void slotWillDismissScreen(ORVSlot* slot) override { record("willDismiss", slot); }
  void slotDidDismissScreen(ORVSlot* slot) override { record("didDismiss", slot); }
  void slotWillLeaveApplication(ORVSlot* slot) override { record("willLeave", slot); }

  bool slotShouldReloadCurrentRequest(ORVSlot*) override {
    // Counted apart from the events, so a test that checks the size of the event list is not
    // disturbed.
    ++reloadQuestions;
    return shouldReload;
  }
  bool createdOnMediationRequest() const override { return mediationCreated; }
  void slotDidReceiveAdView(ORVSlot*, const UIViewPtr& view) override { receivedAdViews.push_back(view); }
  std::shared_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate() const override { return purchaseDelegate; }

  // Makes this the slot's owner and event sink.
  void own(ORVSlot& slot, const std::shared_ptr<SlotTestOwner>& self) {
    // The object cannot make a shared pointer to itself, so the caller passes the one that owns
    // it.
    slot.setSlotDelegate(self);
    slot.setAdEventDelegate(self);
  }

  std::vector<Event> events;
  int reloadQuestions = 0;
  bool shouldReload = true;
  bool mediationCreated = false;
  std::vector<UIViewPtr> receivedAdViews;
  std::shared_ptr<ORVInAppPurchaseDelegate> purchaseDelegate;

 private:
  void record(const char* name, ORVSlot* slot, std::shared_ptr<NSError> error = nullptr) {
    events.push_back({name, slot->state(), std::move(error)});
  }
};
