// The browser with the photo model's own photos of loopback addresses, as
// the application's gallery makes them: what each page shows whenever its
// photo's loading ends, and the memory a long paging holds.

#include <string>
#include <vector>

#include "photobrowser/PVPhoto.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/HeldMemory.h"
#include "tests/support/servers/PictureTestServer.h"

namespace {

// One photo per address; no address makes a photo without one.
class AddressDataSource : public PVPhotoBrowserDelegate {
 public:
  explicit AddressDataSource(std::vector<NSURLPtr> addresses) : addresses_(std::move(addresses)) {}
  std::size_t numberOfPhotosInPhotoBrowser(PVPhotoBrowser*) override { return addresses_.size(); }
  PVPhotoPtr photoBrowserPhotoAtIndex(PVPhotoBrowser*, std::size_t index) override {
    return PVPhoto::photoWithURL(addresses_[index]);
  }

 private:
  std::vector<NSURLPtr> addresses_;
};

class BrowserPhotoRoadTest : public BrowserTest {
 protected:
  // The manager and its caches live as long as the program: every address
  // of a test is its own.
  NSURLPtr url(const std::string& path) {
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?road=" + std::to_string(++serial));
  }

  void showAddresses(std::vector<NSURLPtr> addresses) {
    addressSource = std::make_shared<AddressDataSource>(std::move(addresses));
    show(PVPhotoBrowser::initWithDelegate(addressSource));
  }

  void turnTo(std::size_t index) { scrollPagingViewTo(CGFloat(index) * browser->pagingScrollView()->bounds().size.width); }

  // Whether the page of the index has ended its loading: a picture, or the
  // failure state (no spinner).
  bool pageSettled(std::size_t index) {
    auto page = browser->pageDisplayedAtIndex(index);
    return page && (page->photoImageView()->image() || !page->spinner()->isAnimating());
  }

  PictureTestServer server;
  std::shared_ptr<AddressDataSource> addressSource;
};

TEST_F(BrowserPhotoRoadTest, APhotoThatFailedBeforeAndAPhotoWithoutAddressShowTheFailureNotASpinner) {
  showAddresses({url(PictureTestServer::kPNG), url(PictureTestServer::kBroken), nullptr,
                 url(PictureTestServer::kPNG), url(PictureTestServer::kPNG)});
  ASSERT_TRUE(runMainLoopUntil([&] { return pageSettled(0); }));

  turnTo(1);  // no picture in its bytes: the manager remembers the address as failed
  ASSERT_TRUE(runMainLoopUntil([&] { return pageSettled(1); }));
  turnTo(3);  // far enough for the broken photo's page and slot to go
  ASSERT_TRUE(runMainLoopUntil([&] { return pageSettled(3); }));
  ASSERT_FALSE(browser->pageDisplayedAtIndex(1));

  for (std::size_t index : {1, 2}) {  // revisited; without address
    SCOPED_TRACE(index);
    turnTo(index);
    auto page = browser->pageDisplayedAtIndex(index);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->spinner()->isAnimating());
    EXPECT_EQ(page->photoImageView()->image(), nullptr);
  }
  EXPECT_EQ(server.requestCount(PictureTestServer::kBroken), 1);
}

TEST_F(BrowserPhotoRoadTest, PagingThroughThreeHundredPhotosKeepsMemoryFlat) {
  constexpr std::size_t kPages = 300;
  const auto photo = UIImageJPEGRepresentation(picture(640, 480), 0.8);
  ASSERT_NE(photo, nullptr);
  server.http().setFallback([bytes = photo->toString()](const HTTPTestServer::Request&) {
    return HTTPTestServer::Response::text(bytes, "image/jpeg");
  });
  std::vector<NSURLPtr> addresses;
  for (std::size_t i = 0; i < kPages; ++i) addresses.push_back(url("/gallery/" + std::to_string(i) + ".jpg"));
  showAddresses(addresses);
  // The first hundred pages fill what is kept at hand (the image cache's
  // memory level, the bitmaps kept for reuse); after them nothing grows.
  constexpr std::size_t kWarmPages = 100;
  constexpr long kGrowthBoundMB = 64;
  long warm = 0;
  for (std::size_t index = 0; index < kPages; ++index) {
    turnTo(index);
    ASSERT_TRUE(runMainLoopUntil([&] { return pageSettled(index); }, 20)) << index;
    ASSERT_NE(browser->pageDisplayedAtIndex(index)->photoImageView()->image(), nullptr) << index;
    if (index == kWarmPages) warm = heldMegabytes();
  }
  EXPECT_LE(heldMegabytes() - warm, kGrowthBoundMB) << "from page " << kWarmPages << " to page " << kPages;
}

}  // namespace
