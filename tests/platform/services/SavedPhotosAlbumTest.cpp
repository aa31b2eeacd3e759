/*
 * Saves images to a pictures folder inside a temporary directory and checks both the files and the
 * answer passed to the completion. The completion comes later from the main loop, so save() runs
 * the loop until it has arrived and returns what it carried.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/NSFileManager.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/services/SavedPhotosAlbum.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/services/PicturesFolder.h"

namespace fs = std::filesystem;

namespace {

class SavedPhotosAlbumTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "saved-photos-XXXXXX").string();
    // mkdtemp writes the real name into the pattern, which is then kept as the scratch folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
  }
  void TearDown() override {
    pointPicturesFolderAt(scratch + "/unused");
    fs::remove_all(scratch);
  }

  struct Answer {
    bool came = false;
    UIImagePtr image;
    NSErrorPtr error;
    void* context = nullptr;
  };

  // Saves and waits for the completion, which must not come inside the call.
  Answer save(const UIImagePtr& image) {
    // The completion shares ownership of the answer, so one that comes after the wait has given up
    // still writes to live memory.
    auto answer = std::make_shared<Answer>();
    int context = 0;
    UIImageWriteToSavedPhotosAlbum(image, nullptr, [answer](const UIImagePtr& image, const NSErrorPtr& error,
                                                            void* contextInfo) {
      *answer = {true, image, error, contextInfo};
    }, &context);
    EXPECT_FALSE(answer->came);
    EXPECT_TRUE(runMainLoopUntil([&] { return answer->came; }));
    // The context pointer must come back unchanged. It is compared here because it points to a
    // local variable that ends with this call.
    EXPECT_EQ(answer->context, &context);
    return *answer;
  }

  // Nothing is drawn into the context; the tests rely just on the size of 4 by 3 at scale 1.
  static UIImagePtr redSquare() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 3), true, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
  }

  std::string scratch;
};

TEST_F(SavedPhotosAlbumTest, PicturesGoIntoTheConfiguredFolderMadeWhenMissingEachUnderANewName) {
  // Neither folder of this path exists yet, so the first save has to create both levels.
  std::string folder = scratch + "/My Pictures/Camera";
  pointPicturesFolderAt(folder);
  EXPECT_EQ(UIImageSavedPhotosFolder(), folder);
  auto image = redSquare();
  // The second save finds the first name taken and must move on to the next number instead of
  // overwriting.
  for (const char* name : {"IMG_0001.png", "IMG_0002.png"}) {
    auto answer = save(image);
    EXPECT_EQ(answer.error, nullptr) << name;
    EXPECT_EQ(answer.image, image) << name;
    auto saved = UIImage::imageWithContentsOfFile(folder + "/" + name);
    ASSERT_NE(saved, nullptr) << name;
    EXPECT_EQ(saved->size().width, 4) << name;
    EXPECT_EQ(saved->size().height, 3) << name;
  }
}

TEST_F(SavedPhotosAlbumTest, AFolderThatCannotBeMadeOrNoPictureAnswersAnError) {
  // A plain file stands where the parent folder should be, so creating the folder below it must
  // fail.
  std::ofstream(scratch + "/a file") << "not a folder";
  pointPicturesFolderAt(scratch + "/a file/Pictures");
  auto answer = save(redSquare());
  ASSERT_NE(answer.error, nullptr);
  EXPECT_EQ(answer.error->domain(), NSCocoaErrorDomain);

  pointPicturesFolderAt(scratch + "/Pictures");
  // A null image is answered through the completion with an error, like other failures, and leaves
  // no picture file behind.
  answer = save(nullptr);
  ASSERT_NE(answer.error, nullptr);
  EXPECT_EQ(answer.error->code(), NSFileWriteUnknownError);
  EXPECT_FALSE(fs::exists(scratch + "/Pictures/IMG_0001.png"));
}

}  // namespace
