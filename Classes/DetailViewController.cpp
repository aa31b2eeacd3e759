/*
 * Shows one article. viewDidLoad() only sets the background and schedules gettext(), which reads
 * the chosen item from the shared application delegate, loads the file that item names and builds
 * the title, label, scroll view and banner in one pass. The text height measured on the way sizes
 * both the label and the scrollable area. The two ad callbacks only write to the log.
 */
#include "Classes/DetailViewController.h"

#include <cmath>

#include "Classes/BannerExampleAppDelegate.h"
#include "Classes/ContentFile.h"
#include "Classes/ScreenBanner.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace {
constexpr CGFloat kDetailFontSize = 16;
constexpr CGFloat kLineSpacing = 10;
constexpr CGFloat kMeasuringInset = 8;
constexpr CGFloat kMeasuringHeight = 9999;
constexpr CGFloat kLabelWidth = 312;
constexpr CGFloat kScrollTop = 64;
constexpr CGFloat kScrollWidth = 320;

// Answers an empty string for a missing dictionary, a missing key or a value that is not an
// NSString, so gettext() can chain its lookups without null checks.
std::string stringValue(const std::shared_ptr<NSDictionary>& dictionary, const char* key) {
  auto value = dictionary ? as<NSString>(dictionary->objectForKey(key)) : nullptr;
  return value ? value->str() : std::string();
}
}  // namespace

void DetailViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(UIColor::whiteColor());
  auto self = this->self<DetailViewController>();
  // The lambda holds a strong pointer, so the controller stays alive while the delayed call is
  // pending, even if the screen has been left by then.
  performAfterDelay(self, "gettext", 0.1, [self] { self->gettext(); });
}

void DetailViewController::gettext() {
  auto delegate = BannerExampleAppDelegate::shared();
  auto item = delegate ? delegate->dicShare() : nullptr;
  navigationItem()->setTitle(stringValue(item, "title"));

  // A missing or unreadable article shows as an empty text.
  auto article = as<NSDictionary>(readContentFile(stringValue(item, "file")));
  const std::string content = stringValue(article, "content");

  auto paragraph = std::make_shared<NSMutableParagraphStyle>();
  paragraph->setLineSpacing(kLineSpacing);
  auto label = std::make_shared<UILabel>();
  auto attributes = NSDictionary::withStringKeys({
      {NSFontAttributeName, UIFont::systemFontOfSize(kDetailFontSize)},
      {NSForegroundColorAttributeName, UIColor::blackColor()},
      {NSParagraphStyleAttributeName, paragraph},
  });
  label->setAttributedText(std::make_shared<NSAttributedString>(content, attributes));

  const CGRect viewFrame = view()->frame();
  // The width must match the label's for the measured line breaks to be the drawn ones: a view 320
  // points wide gives 320 - 8 = 312, which is kLabelWidth.
  const CGRect measured = label->attributedText()->boundingRectWithSize(
      CGSizeMake(viewFrame.size.width - kMeasuringInset, kMeasuringHeight),
      NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, nullptr);
  const CGFloat h = measured.size.height;
  NSLog("%f", std::ceil(static_cast<float>(h)));

  label->setFrame(CGRectMake(0, 0, kLabelWidth, h));
  // Zero lifts the line limit; with a label's default of one line the article would be cut after
  // its first.
  label->setNumberOfLines(0);
  const CGFloat bannerHeight = ORVAdSizeToCGSize(kORVAdSizeBanner).height;
  // The scroll view ends where the banner begins: in a view 568 points high with a 50-point banner
  // it is 568 - 64 - 50 = 454 high, so it ends at 518.
  auto scroll = std::make_shared<UIScrollView>(
      CGRectMake(0, kScrollTop, kScrollWidth, viewFrame.size.height - kScrollTop - bannerHeight));
  scroll->setContentSize(CGSizeMake(kLabelWidth, h));
  view()->addSubview(scroll);
  scroll->addSubview(label);
  // Both members are weak; the view hierarchy owns the label and the scroll view, so they must be
  // added to it before the local pointers go.
  textLabel_ = label;
  textScrollView_ = scroll;
  setAdBanner(addBottomBanner(self<DetailViewController>(), request()));
}

std::shared_ptr<ORVRequest> DetailViewController::request() const { return ORVRequest::request(); }

void DetailViewController::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) { logBannerReceivedAd(); }

void DetailViewController::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                                             const std::shared_ptr<NSError>& error) {
  logBannerFailedToReceiveAd(error);
}

DetailViewController::~DetailViewController() {
  // The banner is null if the view never loaded, because gettext() is what creates it here.
  if (adBanner_) adBanner_->setDelegate(nullptr);
}
