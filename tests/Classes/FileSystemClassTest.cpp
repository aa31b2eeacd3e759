/*
 * Checks the path, folder and file-name helpers of FileSystemClass by what they return and by the
 * exact lines they log. The helpers are static, so a TemporaryResources object has to exist before
 * a test asks for a location: it supplies the documents folder and the bundle path that the
 * answers are compared with. The tests of name rewriting touch no files and do without it.
 */
#include <gtest/gtest.h>

#include "Classes/FileSystemClass.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSDictionary.h"
#include "tests/Classes/TemporaryResources.h"

namespace {
// GoogleTest builds a new fixture for each test, so resources is in place before the body's first
// call.
class FileSystemClassTest : public testing::Test {
 protected:
  TemporaryResources resources;
  std::shared_ptr<NSFileManager> files = NSFileManager::defaultManager();
};

TEST_F(FileSystemClassTest, LocationsComeFromTheHomeAndTheMainBundle) {
  EXPECT_EQ(FileSystemClass::getDocumentsPath(), resources.documents());
  EXPECT_EQ(FileSystemClass::getResourcePath(), resources.path());
}

TEST_F(FileSystemClassTest, DatabasePathJoinsDocumentsAndConfiguredName) {
  ASSERT_TRUE(resources.writePropertyList("systemConfig", *NSDictionary::withStringKeys({{"dbname", NSStr("c.db")}})));
  EXPECT_EQ(FileSystemClass::getDBPath(), resources.documents() + "/c.db");
}

// Three ways to have no name: no systemConfig at all, a list lacking "dbname", and a file that
// does not parse. Each gives an empty string, not the bare documents folder.
TEST_F(FileSystemClassTest, DatabasePathIsEmptyWithoutConfiguration) {
  EXPECT_EQ(FileSystemClass::getDBPath(), "");
  ASSERT_TRUE(resources.writePropertyList("systemConfig", *NSDictionary::withStringKeys({{"other", NSStr("x")}})));
  EXPECT_EQ(FileSystemClass::getDBPath(), "");
  ASSERT_TRUE(resources.writeFile("systemConfig.plist", "not a property list"));
  EXPECT_EQ(FileSystemClass::getDBPath(), "");
}

TEST(ShippedResourcesTest, NameTheDatabase) {
  TemporaryResources shipped(shippedResourcesPath());
  std::string path = FileSystemClass::getDBPath();
  EXPECT_TRUE(path.starts_with(shipped.documents() + "/")) << path;
  // The 1 counts the slash, so a path ending right after it, with an empty database name, fails
  // here although it passes the prefix check.
  EXPECT_GT(path.size(), shipped.documents().size() + 1);
}

TEST_F(FileSystemClassTest, CreateFolderOnlyOnceAndWithoutParents) {
  LogCapture log;
  EXPECT_TRUE(FileSystemClass::createFolder("RuvImgCache"));
  EXPECT_TRUE(FileSystemClass::checkExistsFolder("RuvImgCache"));
  EXPECT_FALSE(FileSystemClass::createFolder("RuvImgCache"));
  // The whole log is compared, so the existence check between the two creations must log nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"目录创建成功", "目录创建失败"}));

  log.clear();
  EXPECT_FALSE(FileSystemClass::createFolder("missing/child"));
  // The failed call must not leave the parent folder behind either.
  EXPECT_FALSE(FileSystemClass::checkExistsFolder("missing"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"目录创建失败"});
}

TEST_F(FileSystemClassTest, ExistenceChecksSeeFilesAndFolders) {
  FileSystemClass::createFolder("folder");
  ASSERT_TRUE(files->createFileAtPath(resources.documents() + "/plain.txt", nullptr));
  // Both names go through all three checks, so a true answer does not tell a folder from a plain
  // file.
  for (const char* name : {"folder", "plain.txt"}) {
    EXPECT_TRUE(FileSystemClass::checkExistsFolder(name)) << name;
    EXPECT_TRUE(FileSystemClass::checkFileExistPathAtDocuments(name)) << name;
    EXPECT_TRUE(FileSystemClass::checkFileExistAbsPath(resources.documents() + "/" + name)) << name;
  }
  EXPECT_FALSE(FileSystemClass::checkExistsFolder("absent"));
  EXPECT_FALSE(FileSystemClass::checkFileExistPathAtDocuments("absent"));
  EXPECT_FALSE(FileSystemClass::checkFileExistAbsPath(resources.documents() + "/absent"));
}

TEST(SmallFileNameTest, InsertsSuffixBeforeExtension) {
  struct Case {
    const char* name;
    const char* small;
    bool logged;
  };
  // The suffix goes before the last dot only, so "a.b.png" becomes "a.b_small.png". Without a dot
  // it is appended, and nothing is logged.
  const Case cases[] = {
      {"photo.jpg", "photo_small.jpg", true},
      {"a.b.png", "a.b_small.png", true},
      {"/img/2014/photo.jpg", "/img/2014/photo_small.jpg", true},
      {"photo", "photo_small", false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(FileSystemClass::getSmallFileName(c.name), c.small) << c.name;
    EXPECT_EQ(log.lines(), c.logged ? std::vector<std::string>{c.small} : std::vector<std::string>{}) << c.name;
  }
}

TEST(SmallFileNameTest, SizedVariantForImageServer) {
  LogCapture log;
  EXPECT_EQ(FileSystemClass::getSmallFileNameForImgServerSizex("photo.jpg", "200"), "photo_200.jpg");
  EXPECT_EQ(FileSystemClass::getSmallFileNameForImgServerSizex("a.b.png", "64"), "a.b_64.png");
  // Unlike getSmallFileName, a name without an extension comes back unchanged, with no size added.
  EXPECT_EQ(FileSystemClass::getSmallFileNameForImgServerSizex("photo", "200"), "photo");
  EXPECT_TRUE(log.lines().empty());
}
}  // namespace
