#include "Classes/HelpViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

namespace {
constexpr CGFloat kMargin = 20;
// Below the status bar and a navigation bar.
constexpr CGFloat kTextTop = 64 + kMargin;
constexpr CGFloat kHelpFontSize = 15;
}  // namespace

void HelpViewController::loadView() {
  const CGRect screen = UIScreen::mainScreen()->bounds();
  auto root = std::make_shared<UIView>(screen);
  root->setBackgroundColor(UIColor::whiteColor());
  const CGFloat width = screen.size.width - 2 * kMargin;
  auto text = std::make_shared<UILabel>();
  text->setFont(UIFont::systemFontOfSize(kHelpFontSize));
  text->setNumberOfLines(0);
  text->setText(NSBundle::mainBundle()->localizedStringForKey("HelpText", ""));
  // As tall as its lines, so that the text starts at the top.
  text->setFrame(CGRectMake(kMargin, kTextTop, width, text->sizeThatFits(CGSizeMake(width, 0)).height));
  root->addSubview(text);
  setView(root);
}
