/*
 * Drives NSFileManager against real files: creating, reading, listing, copying, moving, removing
 * and changing attributes, with the error each failure should give. The fixture clears and
 * recreates one folder under the temporary directory before a test, and its helpers take names
 * relative to that folder. Most checks pair an answer with the state of the disk or with an error
 * code. Tests that reuse an error variable often clear it first, so that an old error can't
 * satisfy a later check.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {
class FileManagerTest : public testing::Test {
 protected:
  std::shared_ptr<NSFileManager> files = NSFileManager::defaultManager();
  std::string root = stringByAppendingPathComponent(NSTemporaryDirectory(), "fm");

  void SetUp() override {
    // Removes what an earlier test or run left. The result is ignored because removing a missing
    // folder answers false, as it does on the first run.
    files->removeItemAtPath(root);
    // Without intermediate folders an existing folder is an error, so this also proves that the
    // removal worked.
    ASSERT_TRUE(files->createDirectoryAtPath(root, false));
  }
  std::string at(const char* name) const { return stringByAppendingPathComponent(root, name); }
  // The assertion leaves only this helper when it fails: the failure is recorded, but the calling
  // test goes on.
  void write(const char* name, std::string_view text) const {
    auto data = NSData::dataWithString(text);
    ASSERT_TRUE(files->createFileAtPath(at(name), data.get()));
  }
};

TEST_F(FileManagerTest, CreatesFilesAndFolders) {
  write("a.txt", "hello");
  // Starts as the opposite of the expected answer, so the check fails if the call never writes it.
  bool isDirectory = true;
  EXPECT_TRUE(files->fileExistsAtPath(at("a.txt"), &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(files->contentsAtPath(at("a.txt"))->toString(), "hello");
  write("a.txt", "replaced");
  EXPECT_EQ(files->contentsAtPath(at("a.txt"))->toString(), "replaced");
  // No data at all still makes a file, of length 0, which is distinct from the missing file that
  // gives no contents.
  EXPECT_TRUE(files->createFileAtPath(at("empty"), nullptr));
  EXPECT_EQ(files->contentsAtPath(at("empty"))->length(), 0u);
  EXPECT_FALSE(files->contentsAtPath(at("missing")));
  // Creating a file doesn't create the folders above it.
  EXPECT_FALSE(files->createFileAtPath(at("no/such/folder/file"), nullptr));

  EXPECT_TRUE(files->createDirectoryAtPath(at("x/y/z"), true));
  EXPECT_TRUE(files->fileExistsAtPath(at("x/y/z"), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_TRUE(files->createDirectoryAtPath(at("x/y/z"), true)) << "an existing folder is fine with intermediates";
  EXPECT_TRUE(files->isReadableFileAtPath(at("a.txt")));
  EXPECT_TRUE(files->isWritableFileAtPath(at("a.txt")));
  EXPECT_TRUE(files->isDeletableFileAtPath(at("a.txt")));
  EXPECT_FALSE(files->isReadableFileAtPath(at("missing")));
}

TEST_F(FileManagerTest, FolderCreationErrors) {
  NSErrorPtr error;
  EXPECT_FALSE(files->createDirectoryAtPath(at("p/q"), false, nullptr, &error)) << "no intermediate folders";
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
  // The refused call must not have made the parent on its own.
  EXPECT_FALSE(files->fileExistsAtPath(at("p")));

  ASSERT_TRUE(files->createDirectoryAtPath(at("d"), false));
  error = nullptr;
  EXPECT_FALSE(files->createDirectoryAtPath(at("d"), false, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
  // The path comes back in the user information, and the errno value in a second error beneath,
  // under the POSIX domain.
  EXPECT_EQ(error->userInfo()->objectForKey(NSFilePathErrorKey)->description(), at("d"));
  auto underlying = error->underlyingError();
  ASSERT_TRUE(underlying);
  EXPECT_EQ(underlying->domain(), "NSPOSIXErrorDomain");
  EXPECT_EQ(underlying->code(), EEXIST);

  write("file", "x");
  error = nullptr;
  // Asking for intermediates forgives an existing folder but not an existing file of the same
  // name.
  EXPECT_FALSE(files->createDirectoryAtPath(at("file"), true, nullptr, &error)) << "a file is in the way";
  EXPECT_TRUE(error);
}

TEST_F(FileManagerTest, RemoveMoveAndCopy) {
  // Two levels with a file on each, so that a copy or move of the top folder alone would be
  // noticed.
  ASSERT_TRUE(files->createDirectoryAtPath(at("tree/sub"), true));
  write("tree/sub/f", "1");
  write("tree/g", "2");

  NSErrorPtr error;
  EXPECT_TRUE(files->copyItemAtPath(at("tree"), at("copy"), &error));
  EXPECT_EQ(files->contentsAtPath(at("copy/sub/f"))->toString(), "1");
  // A second copy onto the same place is refused; the trees are neither merged nor replaced.
  EXPECT_FALSE(files->copyItemAtPath(at("tree"), at("copy"), &error));
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);

  EXPECT_TRUE(files->moveItemAtPath(at("copy"), at("moved"), &error));
  EXPECT_FALSE(files->fileExistsAtPath(at("copy")));
  // The file is found under the new name while the old folder is gone, so the move took the
  // contents along.
  EXPECT_EQ(files->contentsAtPath(at("moved/g"))->toString(), "2");
  EXPECT_FALSE(files->moveItemAtPath(at("tree"), at("moved"), &error)) << "the destination exists";
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
  // Here the source is missing, and the code differs from that of a destination already in place.
  EXPECT_FALSE(files->moveItemAtPath(at("nothing"), at("elsewhere"), &error));
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);

  // Removing a folder takes everything in it, as `tree` still holds a file and a subfolder.
  EXPECT_TRUE(files->removeItemAtPath(at("tree"), &error));
  EXPECT_FALSE(files->fileExistsAtPath(at("tree")));
  error = nullptr;
  EXPECT_FALSE(files->removeItemAtPath(at("tree"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
}

TEST_F(FileManagerTest, ListsFolders) {
  ASSERT_TRUE(files->createDirectoryAtPath(at("list/inner"), true));
  // Written as b before a, so the expected "a,b,inner" can't come from the order of creation.
  write("list/b", "");
  write("list/a", "");
  write("list/inner/c", "");
  auto names = files->contentsOfDirectoryAtPath(at("list"));
  ASSERT_TRUE(names);
  EXPECT_EQ(names->componentsJoinedByString(","), "a,b,inner");
  // The deep listing gives paths relative to the folder asked about and puts a folder before its
  // contents.
  EXPECT_EQ(files->subpathsOfDirectoryAtPath(at("list"))->componentsJoinedByString(","), "a,b,inner,inner/c");
  NSErrorPtr error;
  EXPECT_FALSE(files->contentsOfDirectoryAtPath(at("none"), &error));
  ASSERT_TRUE(error);
  // Listing a missing folder counts as a failed read, so its code isn't the one a failed removal
  // gives.
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
}

TEST_F(FileManagerTest, Attributes) {
  write("f", "12345");
  auto attributes = files->attributesOfItemAtPath(at("f"));
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->objectForKey(NSFileType)->description(), NSFileTypeRegular);
  // Five characters were written, so the size is 5.
  EXPECT_EQ(as<NSNumber>(attributes->objectForKey(NSFileSize))->longLongValue(), 5);
  auto modified = as<NSDate>(attributes->objectForKey(NSFileModificationDate));
  ASSERT_TRUE(modified);
  // A minute of slack either way allows for a slow run while still ruling out a wrong epoch or
  // unit.
  EXPECT_LT(std::abs(modified->timeIntervalSinceNow()), 60);
  EXPECT_EQ(files->attributesOfItemAtPath(root)->objectForKey(NSFileType)->description(), NSFileTypeDirectory);

  // The half second is deliberate: a date stored in whole seconds would be off by 0.5, far beyond
  // the tolerance of 0.001 below.
  auto past = NSDate::dateWithTimeIntervalSince1970(1000000000.5);
  EXPECT_TRUE(files->setAttributes(*NSDictionary::withStringKeys({{NSFileModificationDate, past}}), at("f")));
  auto changed = as<NSDate>(files->attributesOfItemAtPath(at("f"))->objectForKey(NSFileModificationDate));
  EXPECT_NEAR(changed->timeIntervalSince1970(), 1000000000.5, 1e-3);

  NSErrorPtr error;
  EXPECT_FALSE(files->attributesOfItemAtPath(at("missing"), &error));
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
  // Setting attributes changes existing items only; it doesn't create the file.
  EXPECT_FALSE(files->setAttributes(*NSDictionary::withStringKeys({{NSFileModificationDate, past}}), at("missing"),
                                    &error));
}
}  // namespace
