#pragma once
// The help screen: a page of text on how the application is used, built
// entirely by its interface.

#include "platform/ui/UIViewController.h"

class HelpViewController : public UIViewController {
 public:
  HelpViewController() = default;
  NS_DECLARE_CLASS(HelpViewController)

  void loadView() override;
};
