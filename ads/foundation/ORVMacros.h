#pragma once
// The publisher log, main-thread execution and the small conversions that
// every part of the ads client shares.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"

// Receives every publisher message before it is logged.
class ORVLogChecker {
 public:
  virtual ~ORVLogChecker() = default;
  virtual void message(const std::string& text) = 0;
};

class ORVMacros {
 public:
  // Tells the checker (if any), then logs "<Orvane> " and the text.
  static void pubLog(const std::string& text);
  // Set before the client starts logging: it is read without a lock.
  static void setLogChecker(std::shared_ptr<ORVLogChecker> checker);
  // Runs the block at once on the main thread; from any other thread waits
  // until the main thread has run it.
  static void runSynchronouslyOnMainThreadWithBlock(const std::function<void()>& block);
  // Compact JSON; "" when the dictionary is no JSON object; nothing for nothing.
  static std::shared_ptr<NSString> dictionaryToJSONString(const std::shared_ptr<NSDictionary>& dictionary);
  // The dictionary the JSON text holds, or nothing.
  static std::shared_ptr<NSDictionary> readJsonIntoDictionary(const std::string& json);
};

// Whether the client's extensions of platform classes are present; they are
// compiled into this library, so it always answers yes here.
bool ORVStaticLibraryCategoriesAreLoaded();
// URLs of the strings that are URLs; nothing when none is.
std::vector<NSURLPtr> ORVURLsFromStrings(const NSArray& strings);
