// Pictures of the browser as the user sees it, written into the build
// folder: on a picture with its controls and caption, zoomed in, and with
// the action sheet open.
#include <filesystem>

#include "photobrowser/PVPhoto.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIButton.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/ui/MainScreen.h"

namespace {

// A landscape of sky, hills and a sun, 640 x 480, so that zooming shows.
UIImagePtr landscape() {
  // Opaque and at scale 1, so the image has 640 x 480 pixels whatever the screen's scale.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(640, 480), true, 1);
  CGContextRef context = UIGraphicsGetCurrentContext();
  CGContextSetRGBFillColor(context, 0.45, 0.7, 0.95, 1);
  CGContextFillRect(context, CGRectMake(0, 0, 640, 480));
  CGContextSetRGBFillColor(context, 1, 0.85, 0.2, 1);
  // The oval starts at (440, 60) and is 120 across, so its centre is (500, 120), the point
  // ZoomedIn taps; move both together.
  CGContextAddEllipseInRect(context, CGRectMake(440, 60, 120, 120));
  CGContextFillPath(context);
  CGContextSetRGBFillColor(context, 0.2, 0.55, 0.25, 1);
  // The hills run past the canvas on purpose. This one spans y 300 to 700, so just its upper 180
  // points show above the bottom edge at 480.
  CGContextAddEllipseInRect(context, CGRectMake(-200, 300, 700, 400));
  CGContextAddEllipseInRect(context, CGRectMake(250, 330, 600, 350));
  CGContextFillPath(context);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

class Gallery : public PVPhotoBrowserDelegate {
 public:
  std::size_t numberOfPhotosInPhotoBrowser(PVPhotoBrowser*) override { return 12; }
  PVPhotoPtr photoBrowserPhotoAtIndex(PVPhotoBrowser*, std::size_t index) override {
    auto photo = PVPhoto::photoWithImage(landscape());
    photo->setCaption("Hills above the harbour, photo " + std::to_string(index + 1));
    return photo;
  }
};

class BrowserScreenshotTest : public BrowserTest {
 protected:
  // The order matters: the base class names the resource folder and the scale is set before the
  // browser and its window are made. The page index is given before show() as well, so the browser
  // opens on the third photo.
  void SetUp() override {
    BrowserTest::SetUp();
    setMainScreenScale(1);
    NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
    gallery = std::make_shared<Gallery>();
    auto made = PVPhotoBrowser::initWithDelegate(gallery);
    made->setDisplayActionButton(true);
    made->setInitialPageIndex(2);
    show(made);
  }
  // The default outlives the fixture, so it is removed here. The base class goes first, finishing
  // animations and hiding the window while the default is still set.
  void TearDown() override {
    BrowserTest::TearDown();
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("QuorlinCanSendMail");
  }

  // The file lands in the working directory of the test run. A failed ASSERT leaves this helper
  // but not the calling test, so shoot() comes last in each one.
  void shoot(const std::string& name) {
    window->layoutIfNeeded();
    const auto path = std::filesystem::current_path() / name;
    ASSERT_TRUE(window->writePNG(path.string())) << name;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << name;
  }

  std::shared_ptr<Gallery> gallery;
};

TEST_F(BrowserScreenshotTest, ThePictureWithItsControlsAndCaption) {
  auto page = browser->pageDisplayedAtIndex(2);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->photoImageView()->image(), nullptr);
  ASSERT_NE(page->captionView(), nullptr);
  // Titles count from one, so index 2 reads as 3.
  EXPECT_EQ(browser->title(), "3 of 12");
  EXPECT_FALSE(browser->areControlsHidden());
  for (const auto& arrow : {browser->previousButton(), browser->nextButton()}) {
    ASSERT_NE(arrow->image(), nullptr);
    auto shown = browser->toolbar()->viewForItem(arrow.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_GT(shown->frame().size.width, 0) << shown->description();
  }
  shoot("photobrowser-picture.png");
}

TEST_F(BrowserScreenshotTest, ZoomedIn) {
  auto page = browser->pageDisplayedAtIndex(2);
  ASSERT_NE(page, nullptr);
  page->handleDoubleTap(CGPointMake(500, 120));  // the sun
  page->finishScrolling();
  settle();
  // The scales are compared exactly, so the zoom must have come to its end first.
  EXPECT_EQ(page->zoomScale(), page->maximumZoomScale());
  shoot("photobrowser-zoomed.png");
}

TEST_F(BrowserScreenshotTest, WithTheActionSheet) {
  browser->actionButton()->performAction();
  ASSERT_NE(browser->actionsSheet(), nullptr);
  ASSERT_TRUE(browser->actionsSheet()->isVisible());
  shoot("photobrowser-action-sheet.png");
}

}  // namespace
