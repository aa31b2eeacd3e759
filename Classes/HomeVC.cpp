/*
 * Builds the home grid in two stages. loadView() creates the background and the buttons at the
 * short-screen positions; viewDidLoad() then moves them if the system version calls for it, loads
 * the localized captions and adds their labels. One index from 0 to 8 ties everything together: it
 * is the button's tag, its place in buttons_ and array_, and the category passed on by btAction().
 */
#include "Classes/HomeVC.h"

#include <cstdlib>

#include "Classes/MenuV2.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"

namespace {
constexpr int kColumns = 3;
constexpr CGFloat kScreenWidth = 320;
constexpr CGFloat kShortScreenHeight = 480;
constexpr CGFloat kButtonWidth = 80;
constexpr CGFloat kButtonHeight = 92;
// Three 80-point buttons with 20 points before, between and after them fill the 320-point width:
// 20 + 80 = 100, and the next starts at 120.
constexpr CGFloat kColumnX[kColumns] = {20, 120, 220};
constexpr CGFloat kShortScreenRowY[kColumns] = {74, 201, 368};
constexpr CGFloat kTallScreenRowY[kColumns] = {74, 221, 388};
// The caption lines under the rows: 12r + 114.5(r + 1), then 40, 60 and 90
// points further down, so that each caption sits at the foot of its row's
// pictures on a tall screen.
constexpr CGFloat kCaptionRowY[kColumns] = {154.5, 301, 457.5};
constexpr CGFloat kCaptionHeight = 12;
constexpr CGFloat kCaptionFontSize = 12;
const CGRect kBackgroundFrame = CGRectMake(0, 20, 320, 568);
constexpr double kGridLayoutSystemVersion = 7.0;

std::string localized(const std::string& key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "");
}

// Places an index row by row: index 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so x is 220 and y is
// 201 with the short-screen rows.
CGRect buttonFrame(int index, const CGFloat (&rowY)[kColumns]) {
  return CGRectMake(kColumnX[index % kColumns], rowY[index / kColumns], kButtonWidth, kButtonHeight);
}
}  // namespace

void HomeVC::loadView() {
  const CGRect screen = UIScreen::mainScreen()->bounds();
  auto root = std::make_shared<UIView>(screen);
  root->setBackgroundColor(UIColor::whiteColor());
  imageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, screen.size.width, screen.size.height));
  imageView_->setImage(UIImage::imageNamed("bg-568h"));
  root->addSubview(imageView_);
  auto picture = UIImage::imageNamed("home_button");
  for (int index = 0; index < kButtonCount; ++index) {
    auto button = std::make_shared<UIButton>(buttonFrame(index, kShortScreenRowY), UIButtonTypeCustom);
    button->setImage(picture, UIControlStateNormal);
    // The picture at the top, the caption below it at the foot of the button.
    button->setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
    button->setTag(index);
    button->addTarget(self<HomeVC>(), &HomeVC::btAction, UIControlEventTouchUpInside);
    root->addSubview(button);
    buttons_[index] = button;
  }
  setView(root);
}

void HomeVC::viewDidLoad() {
  UIViewController::viewDidLoad();
  const CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  NSLog("h=%f", height);
  // Compared as a number, since as text "10.0" would sort before "7.0". Older systems keep the
  // frames and picture set in loadView().
  if (strtodPOSIX(UIDevice::currentDevice()->systemVersion().c_str()) >= kGridLayoutSystemVersion) {
    const bool shortScreen = height <= kShortScreenHeight;
    if (shortScreen) imageView_->setImage(UIImage::imageNamed("bg"));
    imageView_->setFrame(kBackgroundFrame);
    layOutGrid(shortScreen);
  }
  array_.clear();
  // The localization keys count from 1 and the tags from 0, so "type1" is the caption of tag 0.
  // The list must be full before addCaptions() indexes it.
  for (int number = 1; number <= kButtonCount; ++number) array_.push_back(localized(stringWithFormat("type%d", number)));
  if (auto navigation = navigationController()) navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
  setTitle(localized("AppName"));
  addCaptions();
}

// Needs the buttons that loadView() stored in buttons_, and changes nothing but their frames.
void HomeVC::layOutGrid(bool shortScreen) {
  for (int index = 0; index < kButtonCount; ++index) {
    buttons_[index]->setFrame(buttonFrame(index, shortScreen ? kShortScreenRowY : kTallScreenRowY));
  }
}

void HomeVC::addCaptions() {
  // Captions divide the width evenly, about 106.7 points each, rather than following the button
  // columns. Index 4 starts at x 106.7 and y 301, centred on 160 like the middle button.
  const double width = kScreenWidth / kColumns;
  for (int index = 0; index < kButtonCount; ++index) {
    const int row = index / kColumns;
    const int column = index % kColumns;
    auto caption = std::make_shared<UILabel>(CGRectMake(column * width, kCaptionRowY[row], width, kCaptionHeight));
    caption->setFont(UIFont::systemFontOfSize(kCaptionFontSize));
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setTextAlignment(NSTextAlignmentCenter);
    caption->setText(array_[index]);
    // Labels ignore touches by default, so a caption lying over a button does not block its taps.
    view()->addSubview(caption);
  }
}

void HomeVC::btAction(UIButton* sender) {
  const int tag = sender->tag();
  auto list = std::make_shared<MenuV2>(UITableViewStylePlain);
  // The range check covers a tag without a caption, which gives the list an empty title instead of
  // reading past array_.
  list->navigationItem()->setTitle(tag >= 0 && tag < static_cast<int>(array_.size()) ? array_[tag] : std::string());
  list->setContentTypeId(NSStr(stringWithFormat("%i", tag)));
  // Without a navigation controller no list opens, and the tap is only logged.
  if (auto navigation = navigationController()) navigation->pushViewController(list, true);
  NSLog("Bt=%i", tag);
}
