// Whole files read and written: a read that cannot give a file's bytes
// answers nothing, and a write that fails, on a disk that fills up (a limit
// on the size of files stands in for one), answers false and leaves no
// temporary file; an atomic one leaves the old file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/foundation/FileSizeLimit.h"

namespace {

// Gives a test a `files` folder inside a temporary home, so that the folder holds nothing but what
// the test wrote and its entries can be counted.
class FileContents : public testing::Test {
 protected:
  std::string at(const char* name) const { return home.path() + "/files/" + name; }
  void SetUp() override { ASSERT_TRUE(files->createDirectoryAtPath(home.path() + "/files", true)); }
  // A temporary file left beside its target shows up as one entry more.
  std::size_t itemsInFolder() const { return files->contentsOfDirectoryAtPath(home.path() + "/files")->count(); }

  TemporaryHome home;
  std::shared_ptr<NSFileManager> files = NSFileManager::defaultManager();
};

TEST_F(FileContents, AReadThatCannotGiveAFilesBytesAnswersNothingAndWhy) {
  ASSERT_TRUE(files->createDirectoryAtPath(at("folder"), false));
  struct Case {
    // `code` is the Cocoa error expected on top, `posix` the errno value expected in the error
    // beneath it.
    const char* name;
    long long code;
    int posix;
  } cases[] = {{"folder", NSFileReadUnknownError, EISDIR}, {"missing", NSFileReadNoSuchFileError, ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NSErrorPtr error;
    EXPECT_FALSE(NSData::dataWithContentsOfFile(at(c.name), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), c.code);
    ASSERT_TRUE(error->underlyingError());
    EXPECT_EQ(error->underlyingError()->code(), c.posix);
    // The readers that take no error here must come back empty as well, for a folder just as for a
    // missing file.
    EXPECT_FALSE(files->contentsAtPath(at(c.name)));
    EXPECT_FALSE(dictionaryWithContentsOfFile(at(c.name)));
    EXPECT_FALSE(arrayWithContentsOfFile(at(c.name)));
  }
  // The length is given because a string built from the bare literal would end at the zero byte;
  // reading back three bytes shows that the zero is kept as data.
  ASSERT_TRUE(NSData::dataWithString(std::string("a\0b", 3))->writeToFile(at("bytes"), true));
  auto bytes = NSData::dataWithContentsOfFile(at("bytes"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->toString(), std::string("a\0b", 3));
}

// Every road that writes a whole file: each one's write of 64 bytes with
// room for 4 fails, and no temporary file stays beside it.
TEST_F(FileContents, EveryWriteOnAFullDiskFailsAndLeavesNoTemporaryFile) {
  using Writer = std::function<bool(const std::string& path, const std::string& text)>;
  struct Case {
    const char* name;
    bool atomic;  // the old file stays as it was
    Writer write;
  } cases[] = {
      {"data, atomically", true,
       [](const std::string& path, const std::string& text) {
         return NSData::dataWithString(text)->writeToFile(path, true);
       }},
      {"data, in place", false,
       [](const std::string& path, const std::string& text) {
         return NSData::dataWithString(text)->writeToFile(path, false);
       }},
      {"data, replaceable (not flushed)", true,
       [](const std::string& path, const std::string& text) {
         return NSData::dataWithString(text)->writeToReplaceableFile(path);
       }},
      {"property list, atomically", true,
       [](const std::string& path, const std::string& text) {
         // The text becomes a value under a key, so the file holds more than the text itself.
         return writePropertyListToFile(*NSDictionary::withStringKeys({{"key", NSStr(text)}}), path, true);
       }},
      {"property list, in place", false,
       [](const std::string& path, const std::string& text) {
         return writePropertyListToFile(*NSDictionary::withStringKeys({{"key", NSStr(text)}}), path, false);
       }},
      {"file manager", true,
       [this](const std::string& path, const std::string& text) {
         return files->createFileAtPath(path, NSData::dataWithString(text).get());
       }},
      {"user defaults", true,
       [](const std::string& path, const std::string& text) {
         // Each call builds a new defaults object on the path, and the result of `synchronize` is
         // what counts as the write's success.
         auto defaults = std::make_shared<NSUserDefaults>(path);
         defaults->setObjectForKey(NSStr(text), "key");
         return defaults->synchronize();
       }},
  };
  // 64 characters against a limit of 4 bytes: the write can't fit in any of the formats.
  const std::string longer(64, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The label doubles as the file name, which gives each case a file of its own.
    const std::string path = at(c.name);
    ASSERT_TRUE(c.write(path, "old"));
    // The old contents are read back instead of compared with "old", since the property list cases
    // store the text inside a larger document.
    const std::string old = NSData::dataWithContentsOfFile(path)->toString();
    // Counted after the first write, so the target is already included and the number must not
    // change from here on.
    const std::size_t items = itemsInFolder();
    {
      // The limit lasts for this block alone; the checks and the last write below run without it.
      ScopedFileSizeLimit fullDisk(4);
      EXPECT_FALSE(c.write(path, longer));
    }
    // An in-place write may already have cut the old file short when it fails, so nothing is asked
    // of its contents.
    if (c.atomic) {
      EXPECT_EQ(NSData::dataWithContentsOfFile(path)->toString(), old);
    }
    EXPECT_EQ(itemsInFolder(), items) << files->contentsOfDirectoryAtPath(home.path() + "/files")->description();
    // The same write now succeeds, which shows that the failure came from the limit and left
    // nothing in the way.
    EXPECT_TRUE(c.write(path, longer)) << "with room again";
  }
}

TEST_F(FileContents, AFailedWriteSaysWhy) {
  NSErrorPtr error;
  {
    // With a limit of 0 not even the first byte fits.
    ScopedFileSizeLimit fullDisk(0);
    EXPECT_FALSE(NSData::dataWithString("bytes")->writeToFile(at("file"), true, &error));
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), NSFileWriteOutOfSpaceError);
  // The error names the path the caller asked for, not that of a temporary file used on the way.
  EXPECT_EQ(as<NSString>(error->userInfo()->objectForKey(NSFilePathErrorKey))->str(), at("file"));
  EXPECT_FALSE(files->fileExistsAtPath(at("file")));

  // Cleared so that the assertion below can't be met by the error of the first write.
  error = nullptr;
  EXPECT_FALSE(NSData::dataWithString("bytes")->writeToFile(at("no/such/folder"), true, &error));
  ASSERT_TRUE(error);
  // A missing parent folder is told apart from a full disk by its code.
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
}

}  // namespace
