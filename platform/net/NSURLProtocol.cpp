/*
 * Keeps one process-wide, mutex-guarded list of protocol classes, newest first, and picks the
 * first one that claims a request. Both changes to the list post the notification only after the
 * lock is released, since observers may call back into the registry and the mutex is not
 * recursive.
 */
#include "platform/net/NSURLProtocol.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/NSNotificationCenter.h"

const char* const NSURLProtocolRegisteredClassesDidChangeNotification =
    "NSURLProtocolRegisteredClassesDidChangeNotification";

namespace {

std::mutex registryMutex;
// Built on first use, so it can be called during static initialisation. Callers must hold
// registryMutex while they use the reference.
std::vector<std::shared_ptr<const NSURLProtocol::Class>>& registeredClasses() {
  static std::vector<std::shared_ptr<const NSURLProtocol::Class>> classes;
  return classes;
}

}  // namespace

bool NSURLProtocol::registerClass(Class protocolClass) {
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& classes = registeredClasses();
    // Erasing before inserting keeps each identity in the list at most once.
    std::erase_if(classes, [&](const auto& existing) { return existing->identity == protocolClass.identity; });
    classes.insert(classes.begin(), std::make_shared<const Class>(std::move(protocolClass)));
  }
  NSNotificationCenter::defaultCenter()->postNotificationName(NSURLProtocolRegisteredClassesDidChangeNotification);
  return true;
}

void NSURLProtocol::unregisterClass(const std::string& identity) {
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::erase_if(registeredClasses(), [&](const auto& existing) { return existing->identity == identity; });
  }
  NSNotificationCenter::defaultCenter()->postNotificationName(NSURLProtocolRegisteredClassesDidChangeNotification);
}

bool NSURLProtocol::hasRegisteredClasses() {
  std::lock_guard<std::mutex> lock(registryMutex);
  return !registeredClasses().empty();
}

std::shared_ptr<const NSURLProtocol::Class> NSURLProtocol::classForRequest(const std::shared_ptr<NSURLRequest>& request) {
  std::vector<std::shared_ptr<const Class>> classes;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    // The copied shared pointers keep each candidate alive even if it is unregistered while being
    // asked.
    classes = registeredClasses();
  }
  // Asked outside the lock: a class's test may itself take locks or register.
  for (const auto& candidate : classes) {
    if (candidate->canInitWithRequest(request)) return candidate;
  }
  return nullptr;
}
