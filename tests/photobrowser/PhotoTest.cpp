/*
 * Checks how a photo gets its picture from an image, a file or a URL, and how it announces the end
 * of each load. The usual path is to attach a LoadingEnds to the photo, start a load, run the main
 * loop until a notification arrives and then look at the recorded pictures. Whether the
 * announcement comes inside the call or later depends on the source, so several tests check the
 * count before the loop has run. File tests use a temporary folder, and URL tests a local picture
 * server.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "photobrowser/PVPhoto.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "webimage/PXImageCache.h"

namespace fs = std::filesystem;

namespace {

// Every loading-ended notification of one photo: whether it came on the main
// thread, and the picture the photo had then.
class LoadingEnds {
 public:
  explicit LoadingEnds(const std::shared_ptr<PVPhoto>& photo) : photo_(photo) {
    // The observer is limited to this photo, so other photos' loads are not recorded. The handler
    // captures `this`, so the object must stay where it was made, and the destructor removes the
    // observer before the vectors go.
    token_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        PVPHOTO_LOADING_DID_END_NOTIFICATION, photo.get(), [this](const NSNotificationPtr& notification) {
          onMainThread.push_back(NSThread::isMainThread());
          pictures.push_back(photo_->underlyingImage());
        });
  }
  ~LoadingEnds() { NSNotificationCenter::defaultCenter()->removeObserver(token_); }
  std::size_t count() const { return pictures.size(); }

  std::vector<bool> onMainThread;
  std::vector<UIImagePtr> pictures;

 private:
  std::shared_ptr<PVPhoto> photo_;
  id token_;
};

TEST(PhotoTest, APhotoMadeFromAnImageAnnouncesInsideTheCallAndKeepsItsImage) {
  auto image = picture(30, 20);
  auto photo = PVPhoto::photoWithImage(image);
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  // No run loop turn comes before this check, so the one notification was sent inside the call.
  ASSERT_EQ(ends.count(), 1u);
  EXPECT_EQ(ends.pictures[0], image);  // never decoded
  photo->unloadUnderlyingImage();
  // An image given directly has no source to be loaded from again, so unloading must leave it in
  // place.
  EXPECT_EQ(photo->underlyingImage(), image);
}

TEST(PhotoTest, APhotoWithoutASourceAnnouncesNoPicture) {
  auto photo = std::make_shared<PVPhoto>();
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  // A photo with nothing to load still ends its load, so whoever waits for it is not left waiting.
  ASSERT_EQ(ends.count(), 1u);
  EXPECT_EQ(ends.pictures[0], nullptr);
}

TEST(PhotoTest, CaptionsAreNoneUntilSet) {
  auto photo = PVPhoto::photoWithImage(picture(2, 2));
  EXPECT_EQ(photo->caption(), std::nullopt);
  photo->setCaption("Harbour at dawn");
  EXPECT_EQ(photo->caption(), "Harbour at dawn");
}

class FilePhotoTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "photos-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder's name can be taken from
    // `pattern` only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string folder;
};

TEST_F(FilePhotoTest, AFileIsReadInTheBackgroundDecodedAndAnnouncedOnTheMainThread) {
  auto png = UIImagePNGRepresentation(picture(12, 8));
  auto photo = PVPhoto::photoWithFilePath(write("picture.png", std::string(png->toString())));
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  EXPECT_EQ(ends.count(), 0u);
  ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; }));
  // The extra time would let a second, unwanted notification arrive before the count is checked.
  runMainLoopFor(0.05);
  ASSERT_EQ(ends.count(), 1u);
  EXPECT_TRUE(ends.onMainThread[0]);
  ASSERT_NE(ends.pictures[0], nullptr);
  EXPECT_EQ(ends.pictures[0]->size(), CGSizeMake(12, 8));
  EXPECT_EQ(ends.pictures[0]->scale(), 1);

  // A photo of a file can load again, so unloading drops its picture.
  photo->unloadUnderlyingImage();
  EXPECT_EQ(photo->underlyingImage(), nullptr);
}

TEST_F(FilePhotoTest, AMissingOrUnreadableFileAnnouncesOnceWithoutAPicture) {
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {{"missing", folder + "/nothing.png"},
                        {"not an image", write("notes.png", "just some words")},
                        {"empty", write("empty.png", "")},
                        {"a folder", folder}};
  for (const auto& c : cases) {
    auto photo = PVPhoto::photoWithFilePath(c.path);
    LoadingEnds ends(photo);
    photo->loadUnderlyingImageAndNotify();
    ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; })) << c.name;
    runMainLoopFor(0.05);
    EXPECT_EQ(ends.count(), 1u) << c.name;
    EXPECT_EQ(photo->underlyingImage(), nullptr) << c.name;
  }
}

// Each test has a fixture of its own and so a new server, whose request counts no other test has
// raised.
class URLPhotoTest : public testing::Test {
 protected:
  NSURLPtr url(const char* path) { return NSURL::URLWithString(server.url(path)); }

  PictureTestServer server;
};

TEST_F(URLPhotoTest, ADownloadedPictureIsDecodedBeforeItIsAnnounced) {
  auto photo = PVPhoto::photoWithURL(url(PictureTestServer::kPNG));
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; }));
  ASSERT_NE(ends.pictures[0], nullptr);
  EXPECT_EQ(ends.pictures[0]->size(), CGSizeMake(PictureTestServer::kSmallWidth, PictureTestServer::kSmallHeight));
  EXPECT_TRUE(ends.onMainThread[0]);
  EXPECT_EQ(server.requestCount(PictureTestServer::kPNG), 1);
}

TEST_F(URLPhotoTest, APictureInTheMemoryCacheIsAnnouncedAfterItsDecodeNotInsideTheCall) {
  auto address = url(PictureTestServer::kJPEG);
  auto cached = picture(5, 7);
  // The picture is stored under the full text of the URL, the key by which the photo finds it.
  PXImageCache::sharedImageCache()->storeImage(cached, address->absoluteString(), false);
  auto photo = PVPhoto::photoWithURL(address);
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  EXPECT_EQ(ends.count(), 0u);
  ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; }));
  ASSERT_NE(ends.pictures[0], nullptr);
  EXPECT_EQ(ends.pictures[0]->size(), CGSizeMake(5, 7));
  EXPECT_NE(ends.pictures[0], cached);  // the decoded copy
  // No request reached the server, so the 5 x 7 picture can have come from the cache alone.
  EXPECT_EQ(server.requestCount(PictureTestServer::kJPEG), 0);
}

TEST_F(URLPhotoTest, TwoLoadsDuringOneDownloadAreAnsweredTwice) {
  auto photo = PVPhoto::photoWithURL(url(PictureTestServer::kHeld));
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  photo->loadUnderlyingImageAndNotify();
  // Waiting for the request makes sure the download is under way, with its answer held back,
  // before it is released. Both loads then end with that one answer, each with its own
  // notification.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() == 2; }));
  runMainLoopFor(0.1);
  EXPECT_EQ(ends.count(), 2u);
  EXPECT_NE(ends.pictures[1], nullptr);
}

TEST_F(URLPhotoTest, UnloadingDuringTheDownloadCancelsItAndNothingIsAnnounced) {
  auto photo = PVPhoto::photoWithURL(url(PictureTestServer::kHeld));
  LoadingEnds ends(photo);
  photo->loadUnderlyingImageAndNotify();
  // The unload must meet a download in progress, so the test waits until the server has the
  // request.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  photo->unloadUnderlyingImage();
  server.releaseHeld();
  // The answer has been released by now, so this wait gives a cancelled load the chance to
  // announce itself wrongly.
  runMainLoopFor(0.4);
  EXPECT_EQ(ends.count(), 0u);
  EXPECT_EQ(photo->underlyingImage(), nullptr);
}

TEST_F(URLPhotoTest, FailedDownloadsAnnounceNoPicture) {
  for (const char* path : {PictureTestServer::kMissing, PictureTestServer::kBroken}) {
    auto photo = PVPhoto::photoWithURL(url(path));
    LoadingEnds ends(photo);
    photo->loadUnderlyingImageAndNotify();
    ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; })) << path;
    EXPECT_EQ(ends.pictures[0], nullptr) << path;
  }
  // The manager keeps the URL that was no image in its failed list: a photo
  // of it loaded again, as a page revisited loads it, ends its load at
  // once without a picture and without fetching it again, so the page
  // stops its spinner.
  auto again = PVPhoto::photoWithURL(url(PictureTestServer::kBroken));
  LoadingEnds ends(again);
  again->loadUnderlyingImageAndNotify();
  ASSERT_TRUE(runMainLoopUntil([&] { return ends.count() > 0; }));
  EXPECT_EQ(ends.count(), 1u);
  EXPECT_EQ(ends.pictures[0], nullptr);
  EXPECT_EQ(again->underlyingImage(), nullptr);
  // The one request is from the loop above; the second photo with this URL added none.
  EXPECT_EQ(server.requestCount(PictureTestServer::kBroken), 1);
}

}  // namespace
