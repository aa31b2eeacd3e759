#pragma once
// The application's bundle and resource bundles.
//
// The main bundle's resources are found at $QUORLIN_RESOURCES, else in a
// "Resources" folder beside the executable, else beside the executable
// itself. Its information dictionary is the "Info.plist" of the resources
// (when present) over defaults for the identifier, name and versions.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"

class NSBundle : public NSObject {
 public:
  static std::shared_ptr<NSBundle> mainBundle();
  // A bundle over a folder, such as "DRRefresh.bundle"; nothing when the
  // folder does not exist.
  static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

  explicit NSBundle(std::string path, bool isMain = false) : path_(std::move(path)), isMain_(isMain) {}

  NS_DECLARE_CLASS(NSBundle)
  std::string description() const override;

  std::string bundlePath() const;
  std::string resourcePath() const;

  // The path of "<name>.<type>" (just "<name>" when the type is empty) in the
  // resources or their localized folders; empty when there is none.
  std::string pathForResource(std::string_view name, std::string_view type) const;
  std::string pathForResource(std::string_view name, std::string_view type, std::string_view directory) const;
  NSURLPtr URLForResource(std::string_view name, std::string_view extension) const;

  std::shared_ptr<NSDictionary> infoDictionary() const;
  id objectForInfoDictionaryKey(std::string_view key) const;
  std::string bundleIdentifier() const;

  // The translation of the key in the strings table ("Localizable" when the
  // table is empty); else `value` when it is not empty; else the key.
  std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table = {}) const;

 private:
  std::string path_;
  bool isMain_;
  mutable std::mutex lock_;
  mutable std::string infoLoadedFrom_;
  mutable std::shared_ptr<NSDictionary> info_;
  mutable std::shared_ptr<NSMutableDictionary> tables_;
};

// `NSLocalizedString(key, comment)` over the main bundle.
std::string NSLocalizedString(std::string_view key, std::string_view comment = {});
