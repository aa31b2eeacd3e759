#pragma once
// A home screen of nine buttons in a three-by-three grid over a background
// picture, each with a caption below it; a button opens the article list of
// one category (the button's tag is the category's index).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"

class HomeVC : public UIViewController {
 public:
  static constexpr int kButtonCount = 9;

  HomeVC() = default;
  NS_DECLARE_CLASS(HomeVC)

  // The screen's interface: the background picture and the nine buttons,
  // tagged 0 to 8, each sending btAction.
  void loadView() override;
  // Lays the grid out for the screen's height, reads the captions and adds
  // them under the buttons.
  void viewDidLoad() override;
  // Opens the article list of the category of the button's tag.
  void btAction(UIButton* sender);

  // The captions, by tag; empty before the view has loaded.
  const std::vector<std::string>& array() const { return array_; }
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
  // The buttons row by row: bt1 is bt(0).
  const std::shared_ptr<UIButton>& bt(int index) const { return buttons_.at(index); }

 private:
  void layOutGrid(bool shortScreen);
  void addCaptions();

  std::vector<std::string> array_;
  std::shared_ptr<UIImageView> imageView_;
  std::array<std::shared_ptr<UIButton>, kButtonCount> buttons_;
};
