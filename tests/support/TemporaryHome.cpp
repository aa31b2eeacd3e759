#include "tests/support/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/foundation/NSUserDefaults.h"

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorlin-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary home");
  path_ = pattern;
  if (const char* old = std::getenv("QUORLIN_HOME")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("QUORLIN_HOME", path_.c_str(), 1);
  // The standard defaults are read from the home once and kept: those of a
  // home before this one must not answer for it.
  NSUserDefaults::resetStandardUserDefaults();
}

TemporaryHome::~TemporaryHome() {
  NSUserDefaults::resetStandardUserDefaults();
  if (hadPrevious_) {
    setenv("QUORLIN_HOME", previous_.c_str(), 1);
  } else {
    unsetenv("QUORLIN_HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
