/*
 * Checks path strings taken apart and put together, then the folders the application lives in. The
 * path tests work on text only, apart from tilde expansion, which asks for the home folder. The
 * home tests share one piece of process-wide state, the QUORLIN_HOME variable, which has to be set
 * before the program starts. Two of them change it, and each puts the old value back so that later
 * tests still find the same home.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {
// One row of the table: an input path and what four functions must make of it. A trailing slash is
// not a component of its own here, so "/tmp/lock/" gives "lock", and the root is its own last
// component and its own parent.
struct PathCase {
  const char* path;
  const char* last;
  const char* extension;
  const char* deletingLast;
  const char* deletingExtension;
};

class PathPieces : public testing::TestWithParam<PathCase> {};

// The path is streamed into each failure, as the rows carry no names. In the rows only a dot
// inside the last component starts an extension, so "/dir.d/file" has none, and neither has
// ".profile", whose dot comes first.
TEST_P(PathPieces, Table) {
  const PathCase& c = GetParam();
  EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
  EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
  EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.deletingLast) << c.path;
  EXPECT_EQ(stringByDeletingPathExtension(c.path), c.deletingExtension) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Table, PathPieces,
                         testing::Values(PathCase{"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
                                         PathCase{"/tmp/lock/", "lock", "", "/tmp", "/tmp/lock"},
                                         PathCase{"/tmp", "tmp", "", "/", "/tmp"},
                                         PathCase{"/", "/", "", "/", "/"},
                                         PathCase{"scratch.tiff", "scratch.tiff", "tiff", "", "scratch"},
                                         PathCase{"a.b.png", "a.b.png", "png", "", "a.b"},
                                         PathCase{"photo", "photo", "", "", "photo"},
                                         PathCase{"/dir.d/file", "file", "", "/dir.d", "/dir.d/file"},
                                         PathCase{"/x/.profile", ".profile", "", "/x", "/x/.profile"},
                                         PathCase{"", "", "", "", ""}));

TEST(PathUtilities, AppendingComponentsAndExtensions) {
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "a.txt"), "/tmp/a.txt");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "a.txt"), "/tmp/a.txt");
  EXPECT_EQ(stringByAppendingPathComponent("/", "a.txt"), "/a.txt");
  EXPECT_EQ(stringByAppendingPathComponent("", "a.txt"), "a.txt");
  // The joined result is tidied too: the doubled slash inside the component shrinks to one and the
  // trailing one goes.
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "/b//c/"), "/tmp/b/c");
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/a", "txt"), "/tmp/a.txt");
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/a.old/", "txt"), "/tmp/a.old.txt");
  EXPECT_EQ(pathComponents("/a/b"), (std::vector<std::string>{"/", "a", "b"}));
  // A trailing slash is reported as a last component "/", unlike in lastPathComponent, while the
  // empty piece between doubled slashes is dropped.
  EXPECT_EQ(pathComponents("a//b/"), (std::vector<std::string>{"a", "b", "/"}));
  EXPECT_EQ(pathWithComponents({"/", "a", "b"}), "/a/b");
}

TEST(PathUtilities, StandardizingAndTilde) {
  // The "." and the empty piece vanish and ".." takes "b" away with it, which leaves "/a/c".
  EXPECT_EQ(stringByStandardizingPath("/a/./b//../c/"), "/a/c");
  // The second ".." has nothing left to remove at the root, so it is ignored.
  EXPECT_EQ(stringByStandardizingPath("/a/../../c"), "/c");
  EXPECT_EQ(stringByExpandingTildeInPath("~/Documents"), NSHomeDirectory() + "/Documents");
  // Only a bare "~" is expanded; a tilde with a user name stays as written.
  EXPECT_EQ(stringByExpandingTildeInPath("~user/x"), "~user/x");
  EXPECT_EQ(stringByStandardizingPath("~/Documents/../iTunesMetadata.plist"),
            NSHomeDirectory() + "/iTunesMetadata.plist");
}

TEST(ApplicationHome, FollowsTheEnvironmentAndHasItsFolders) {
  const char* home = std::getenv("QUORLIN_HOME");
  // Stops here when the variable is missing, since the lines below build strings from the pointer.
  ASSERT_TRUE(home);
  EXPECT_EQ(NSHomeDirectory(), home);
  for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
    EXPECT_TRUE(std::filesystem::is_directory(std::string(home) + "/" + folder)) << folder;
  EXPECT_EQ(NSTemporaryDirectory(), std::string(home) + "/tmp/");
}

TEST(ApplicationHome, SearchPaths) {
  auto documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
  ASSERT_EQ(documents->count(), 1u);
  EXPECT_EQ(documents->firstObject()->description(), NSHomeDirectory() + "/Documents");
  auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, false);
  EXPECT_EQ(caches->firstObject()->description(), "~/Library/Caches");
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true)->firstObject()->description(),
            NSHomeDirectory() + "/Library");
  // A domain without such a folder gives an empty array, not a null one.
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSSystemDomainMask, true)->count(), 0u);
  EXPECT_EQ(userDirectoryPath(NSCachesDirectory), NSHomeDirectory() + "/Library/Caches");
}

TEST(ApplicationHome, FallsBackToTheDataFolder) {
  // Copied into a string, because the pointer from getenv may no longer be good once the
  // environment changes.
  std::string saved = std::getenv("QUORLIN_HOME");
  const char* previousData = std::getenv("XDG_DATA_HOME");
  std::string savedData = previousData ? previousData : "";
  unsetenv("QUORLIN_HOME");
  std::string data = saved + "/xdg";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(NSHomeDirectory(), data + "/Quorlin");
  // A variable that was unset must be unset again; setting it to an empty string would leave a
  // different environment.
  if (previousData) {
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  setenv("QUORLIN_HOME", saved.c_str(), 1);
}

// The data folders hold the user's documents, preferences and mail
// attachments: folders made for them are closed to other users, however
// open the process's file mode mask.
TEST(ApplicationHome, FoldersItMakesAreTheUsersAlone) {
  std::string saved = std::getenv("QUORLIN_HOME");
  std::string home = saved + "/private/Quorlin";
  setenv("QUORLIN_HOME", home.c_str(), 1);
  // With an empty mask the system takes no permission bits away, so the modes found below are the
  // ones the code asked for.
  mode_t previousMask = umask(0);
  EXPECT_EQ(NSHomeDirectory(), home);
  umask(previousMask);
  // Mask and variable are restored before the first ASSERT, which would leave the test early.
  setenv("QUORLIN_HOME", saved.c_str(), 1);
  for (const char* folder : {"private", "private/Quorlin", "private/Quorlin/Documents", "private/Quorlin/Library",
                             "private/Quorlin/Library/Caches", "private/Quorlin/Library/Preferences",
                             "private/Quorlin/tmp"}) {
    struct stat status {};
    ASSERT_EQ(stat((saved + "/" + folder).c_str(), &status), 0) << folder;
    // 07777 drops the file type bits but keeps setuid, setgid and sticky, so those must be clear
    // as well.
    EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
  }
}
}  // namespace
