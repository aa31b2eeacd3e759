#pragma once
// A temporary application home whose main bundle resources are a fresh folder
// inside it, or a given folder such as the application's shipped resources.

#include <cstdlib>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyList.h"
#include "tests/support/TemporaryHome.h"

class TemporaryResources {
 public:
  explicit TemporaryResources(std::string folder = {})
      : path_(folder.empty() ? home_.path() + "/resources" : std::move(folder)) {
    NSFileManager::defaultManager()->createDirectoryAtPath(path_, true);
    setenv("QUORLIN_RESOURCES", path_.c_str(), 1);
  }
  ~TemporaryResources() { unsetenv("QUORLIN_RESOURCES"); }
  TemporaryResources(const TemporaryResources&) = delete;
  TemporaryResources& operator=(const TemporaryResources&) = delete;

  const std::string& path() const { return path_; }
  const std::string& home() const { return home_.path(); }
  std::string documents() const { return home_.path() + "/Documents"; }

  bool writePropertyList(const std::string& name, const NSObject& plist) const {
    return writePropertyListToFile(plist, path_ + "/" + name + ".plist", true);
  }
  bool writeFile(const std::string& name, std::string_view text) const {
    return NSFileManager::defaultManager()->createFileAtPath(path_ + "/" + name, NSData::dataWithString(text).get());
  }

 private:
  TemporaryHome home_;
  std::string path_;
};

// The resources folder the application ships, as the build lays it out
// beside the executable (its own files and the bundles of its libraries).
inline std::string shippedResourcesPath() { return QUORLIN_APP_RESOURCES; }
