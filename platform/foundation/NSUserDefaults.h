#pragma once
// The application's persisted settings: property list values by key, kept in
// "Library/Preferences/<bundle identifier>.plist" under the application home.
//
// The file is read on first use; one that cannot be read is kept beside it
// ("<file>.bak", or the next free "<file>.bak.N") and the defaults start
// empty. Every change is written through at once (the whole file, through a
// temporary file and a rename), so nothing is lost when the process ends;
// `synchronize` writes again if an earlier write failed.
// Lookups fall back to the registered defaults and then to the platform's
// global entries ("AppleLanguages", "AppleLocale"). Safe from any thread;
// each change posts NSUserDefaultsDidChangeNotification outside the lock.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

extern const char* const NSUserDefaultsDidChangeNotification;

class NSUserDefaults : public NSObject {
 public:
  static std::shared_ptr<NSUserDefaults> standardUserDefaults();
  // Writes and drops the shared instance; the next one reads the file again
  // (under the application home in force then).
  static void resetStandardUserDefaults();

  explicit NSUserDefaults(std::string path);
  NS_DECLARE_CLASS(NSUserDefaults)

  id objectForKey(std::string_view key) const;
  // Property list values only: anything else is refused with a log line. The
  // value is copied, so later changes to a mutable value are not seen. A null
  // value removes the key.
  void setObjectForKey(const id& value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // A string, or a number's text; nothing otherwise.
  std::shared_ptr<NSString> stringForKey(std::string_view key) const;
  std::shared_ptr<NSArray> arrayForKey(std::string_view key) const;
  std::shared_ptr<NSDictionary> dictionaryForKey(std::string_view key) const;
  std::shared_ptr<NSData> dataForKey(std::string_view key) const;
  // Numbers, or strings holding numbers ("YES"/"true" for booleans); 0 otherwise.
  long long integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const { return static_cast<float>(doubleForKey(key)); }
  bool boolForKey(std::string_view key) const;

  void setInteger(long long value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setFloat(float value, std::string_view key) { setDouble(value, key); }
  void setBool(bool value, std::string_view key);

  // Fallback values, not persisted; later registrations replace earlier ones.
  void registerDefaults(const NSDictionary& defaults);
  // Every visible entry: registered and global ones under the persisted ones.
  std::shared_ptr<NSDictionary> dictionaryRepresentation() const;
  bool synchronize();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  mutable std::recursive_mutex lock_;
  mutable bool loaded_ = false;
  mutable std::shared_ptr<NSMutableDictionary> values_;
  std::shared_ptr<NSMutableDictionary> registered_ = NSMutableDictionary::dictionary();
  bool dirty_ = false;
  bool sweptTemporaryFiles_ = false;

  void loadIfNeeded() const;
  bool save();
  void changed();
};
