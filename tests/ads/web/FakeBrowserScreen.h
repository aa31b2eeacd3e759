#pragma once
// The in-app browser screen as the web runtime sees it. The real screen
// lives in a library above the runtime, so in the runtime's tests this
// double is the class the registry knows as the browser screen.

#include <memory>

#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVSlotProtocol.h"
#include "platform/ui/UIViewController.h"

class FakeBrowserScreen : public UIViewController, public ORVBrowserScreenProtocol {
 public:
  NS_DECLARE_CLASS_NAMED("ORVBrowserViewController")
  std::shared_ptr<ORVSlotProtocol> adSlot() const override { return slot; }
  void relinquishScreen() override {}
  bool viewDidAppear() const override { return true; }
  void refreshToolbar() override { ++toolbarRefreshes; }
  std::shared_ptr<ORVSlotProtocol> slot;
  int toolbarRefreshes = 0;
};
