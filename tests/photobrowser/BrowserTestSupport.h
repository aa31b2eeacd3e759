#pragma once
// What the photo browser tests share: pictures drawn on the spot, photos of
// a data source's own (that count how often they are loaded and unloaded
// and load when the test lets them), a counting data source, and a shown
// window with the browser in a navigation controller.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photobrowser/PVPhotoBrowser.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ViewAnimations.h"

// A picture of the size (in points, scale 1) in one colour, with a darker
// band across its middle so that screenshots show where it sits.
inline UIImagePtr picture(CGFloat width, CGFloat height, const UIColorPtr& colour = UIColor::orangeColor()) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  CGContextRef context = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(context, colour->CGColor());
  CGContextFillRect(context, CGRectMake(0, 0, width, height));
  CGContextSetGrayFillColor(context, 0, 0.3);
  CGContextFillRect(context, CGRectMake(0, height / 3, width, height / 3));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// A photo whose picture comes when the test says: loading is counted and,
// while `loads` is set, ends with the picture and the notification on the
// next turn of the run loop (never inside the call), as a real photo does.
class FixturePhoto : public NSObject, public PVPhotoProtocol {
 public:
  explicit FixturePhoto(UIImagePtr source, std::optional<std::string> caption = std::nullopt)
      : source_(std::move(source)), caption_(std::move(caption)) {}

  UIImagePtr underlyingImage() const override { return image_; }
  void loadUnderlyingImageAndNotify() override {
    ++loadCount;
    if (!loads) return;
    auto keep = self<FixturePhoto>();
    performOnMainThread([keep] {
      keep->image_ = keep->source_;
      NSNotificationCenter::defaultCenter()->postNotificationName(PVPHOTO_LOADING_DID_END_NOTIFICATION, keep);
    }, false);
  }
  void unloadUnderlyingImage() override {
    ++unloadCount;
    image_ = nullptr;
  }
  std::optional<std::string> caption() const override { return caption_; }

  // Loads at once, as if it had been loaded before.
  void preload() { image_ = source_; }
  // Ends a load without a picture.
  void fail() {
    image_ = nullptr;
    NSNotificationCenter::defaultCenter()->postNotificationName(PVPHOTO_LOADING_DID_END_NOTIFICATION,
                                                                self<FixturePhoto>());
  }

  bool loads = true;
  int loadCount = 0;
  int unloadCount = 0;

 private:
  UIImagePtr source_;
  UIImagePtr image_;
  std::optional<std::string> caption_;
};

// Counts what the browser asks; makes each photo when first asked for its index.
class CountingDataSource : public PVPhotoBrowserDelegate {
 public:
  explicit CountingDataSource(std::size_t count) : count(count) {}

  std::size_t numberOfPhotosInPhotoBrowser(PVPhotoBrowser*) override {
    ++countAsks;
    return count;
  }
  PVPhotoPtr photoBrowserPhotoAtIndex(PVPhotoBrowser*, std::size_t index) override {
    ++photoAsks[index];
    if (answersNone) return nullptr;
    auto caption = captions ? std::optional<std::string>("Photo " + std::to_string(index + 1)) : std::nullopt;
    auto photo = std::make_shared<FixturePhoto>(picture(pictureSize.width, pictureSize.height), caption);
    photo->loads = photosLoad;
    made[index].push_back(photo);
    return photo;
  }

  // The latest photo made for the index.
  std::shared_ptr<FixturePhoto> photo(std::size_t index) {
    return made[index].empty() ? nullptr : made[index].back();
  }

  std::size_t count;
  CGSize pictureSize{640, 480};
  bool answersNone = false;
  bool captions = false;
  bool photosLoad = true;
  int countAsks = 0;
  std::map<std::size_t, int> photoAsks;
  std::map<std::size_t, std::vector<std::shared_ptr<FixturePhoto>>> made;
};

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override { setenv("QUORLIN_RESOURCES", QUORLIN_BROWSER_RESOURCES, 1); }

  void TearDown() override {
    finishAllAnimations();
    if (window) window->setHidden(true);
  }

  // Shows the browser as the root of a navigation controller in a 320 x 480
  // window, laid out and appeared.
  void show(const std::shared_ptr<PVPhotoBrowser>& shown) {
    browser = shown;
    navigation = UINavigationController::withRootViewController(browser);
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
  }

  std::shared_ptr<PVPhotoBrowser> showWithDataSource(std::size_t count, CGSize pictureSize = {640, 480}) {
    dataSource = std::make_shared<CountingDataSource>(count);
    dataSource->pictureSize = pictureSize;
    auto made = PVPhotoBrowser::initWithDelegate(dataSource);
    show(made);
    return made;
  }

  // Lets pending loads, layout passes and animations finish.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      runMainLoopFor(0.01);
      window->layoutIfNeeded();
      finishAllAnimations();
    }
  }

  // With QUORLIN_TEST_SCREENSHOTS naming a folder, the window as it is now.
  void saveScreenshot(const std::string& name) {
    if (const char* folder = std::getenv("QUORLIN_TEST_SCREENSHOTS")) {
      window->writePNG(std::string(folder) + "/" + name + ".png");
    }
  }

  // Scrolls the paging view as a finger would leave it, page by page.
  void scrollPagingViewTo(CGFloat x) {
    browser->pagingScrollView()->setContentOffset(CGPointMake(x, 0));
    settle();
  }

  std::shared_ptr<CountingDataSource> dataSource;
  std::shared_ptr<PVPhotoBrowser> browser;
  std::shared_ptr<UINavigationController> navigation;
  std::shared_ptr<UIWindow> window;
};
