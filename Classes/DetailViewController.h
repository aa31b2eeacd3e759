#pragma once
// One article: its title in the navigation bar and its text, 16-point with
// 10 points of line spacing, in a scroll view between the navigation bar and
// the 50-point banner strip along the bottom edge. The text is built 0.1 s
// after the view loads, once the view has its size on screen.

#include <memory>

#include "platform/UIViewController.h"

class UILabel;
class UIScrollView;

class DetailViewController : public UIViewController {
 public:
  // Height of the banner strip kept free along the bottom edge.
  static constexpr CGFloat kBannerHeight = 50;

  // `initWithNibName:bundle:` with neither: the platform's own initialisation.
  DetailViewController() = default;
  std::string className() const override { return "DetailViewController"; }

  void viewDidLoad() override;
  // Builds the title, the text label and its scroll view from the item the
  // list handed to the application delegate.
  void gettext();

  // The views built by gettext(); none before.
  std::shared_ptr<UILabel> textLabel() const { return textLabel_.lock(); }
  std::shared_ptr<UIScrollView> textScrollView() const { return textScrollView_.lock(); }

 private:
  std::weak_ptr<UILabel> textLabel_;
  std::weak_ptr<UIScrollView> textScrollView_;
};
