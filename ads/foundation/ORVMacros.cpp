/*
 * Shares logging, main-thread execution and JSON and URL conversion as stateless helpers, apart
 * from one process-wide log checker. The JSON helpers drop error details and report failure only
 * through their return value.
 */
#include "ads/foundation/ORVMacros.h"

#include "ads/foundation/ORVJSONAdditions.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"

namespace {
std::shared_ptr<ORVLogChecker>& logChecker() {
  static std::shared_ptr<ORVLogChecker> checker;
  return checker;
}
}  // namespace

void ORVMacros::pubLog(const std::string& text) {
  // Holds its own reference, so the checker outlives the call even if it replaces itself while
  // handling the message.
  if (auto checker = logChecker()) checker->message(text);
  NSLog("<Orvane> %@", text);
}

void ORVMacros::setLogChecker(std::shared_ptr<ORVLogChecker> checker) { logChecker() = std::move(checker); }

void ORVMacros::runSynchronouslyOnMainThreadWithBlock(const std::function<void()>& block) {
  // Waiting on the main queue from the main thread would deadlock, hence the direct call. Callers
  // on other threads must not hold a lock the main thread needs.
  if (NSThread::isMainThread()) {
    block();
  } else {
    dispatch_sync(dispatch_get_main_queue(), block);
  }
}

std::shared_ptr<NSString> ORVMacros::dictionaryToJSONString(const std::shared_ptr<NSDictionary>& dictionary) {
  if (!dictionary) return nullptr;
  auto text = orv_JSONStringPretty(*dictionary, false, nullptr);
  return NSStr(text ? *text : std::string());
}

std::shared_ptr<NSDictionary> ORVMacros::readJsonIntoDictionary(const std::string& json) {
  NSErrorPtr error;
  id object = orv_decodedJSONObject(json, &error);
  if (error) return nullptr;
  // A top-level array or number parses without error but is no dictionary, so it gives nothing.
  return as<NSDictionary>(object);
}

bool ORVStaticLibraryCategoriesAreLoaded() { return true; }

std::vector<NSURLPtr> ORVURLsFromStrings(const NSArray& strings) {
  std::vector<NSURLPtr> urls;
  for (const id& item : strings) {
    auto text = as<NSString>(item);
    // Items that are not strings or not URLs are skipped, so positions in the result need not
    // match the input.
    if (!text) continue;
    if (auto url = NSURL::URLWithString(text->str())) urls.push_back(url);
  }
  return urls;
}
