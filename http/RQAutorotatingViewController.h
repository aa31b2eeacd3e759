#pragma once
// A view controller that turns with the device in every orientation.

#include "platform/ui/UIViewController.h"

class RQAutorotatingViewController : public UIViewController {
 public:
  NS_DECLARE_CLASS(RQAutorotatingViewController)
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }
};
