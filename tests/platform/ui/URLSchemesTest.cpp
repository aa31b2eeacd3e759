#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/ui/URLOpening.h"

namespace {

// A desktop whose only extra application handles "x-quorlin-test:" and
// "mailto:", as a user's mail program would: the application may open what
// the desktop can, not just web addresses.
class URLSchemesTest : public testing::Test {
 protected:
  void SetUp() override {
    home = std::filesystem::temp_directory_path() / ("url-schemes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "data/applications");
    std::filesystem::create_directories(home / "config");
    std::ofstream(home / "data/applications/quorlin-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Handler\nExec=true %u\n"
           "MimeType=x-scheme-handler/x-quorlin-test;x-scheme-handler/mailto;\n";
    std::ofstream(home / "config/mimeapps.list") << "[Default Applications]\n"
                                                    "x-scheme-handler/x-quorlin-test=quorlin-handler.desktop\n"
                                                    "x-scheme-handler/mailto=quorlin-handler.desktop\n";
    // Read by the desktop's application registry when first asked, which
    // no earlier step of this test program does.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home / "none").c_str(), 1);
    useDesktopURLSchemes();
  }
  void TearDown() override {
    setOpenableURLSchemes({"http", "https"});
    std::filesystem::remove_all(home);
  }

  std::filesystem::path home;
};

TEST_F(URLSchemesTest, WithoutAGivenSetTheWebAndTheDesktopsSchemesAreOpenable) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"http://example.test/", true},     {"HTTPS://example.test/", true}, {"x-quorlin-test:item", true},
      {"mailto:someone@example.test", true}, {"sms:555", false},          {"x-no-such-scheme:item", false},
  };
  auto application = UIApplication::sharedApplication();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(application->canOpenURL(NSURL::URLWithString(c.url)), c.openable);
  }
}

}  // namespace
