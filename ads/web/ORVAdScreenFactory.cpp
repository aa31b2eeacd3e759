/*
 * Holds the installed screen factory in a function-local static, created on first use, and guards
 * reading and replacing it with a mutex; callers get a shared reference.
 */
#include "ads/web/ORVAdScreenFactory.h"

#include <mutex>

namespace {

std::mutex& factoryLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<ORVAdScreenFactory>& installed() {
  static std::shared_ptr<ORVAdScreenFactory> factory;
  return factory;
}

}  // namespace

std::shared_ptr<ORVAdScreenFactory> ORVAdScreenFactory::installedFactory() {
  std::lock_guard guard(factoryLock());
  return installed();
}

void ORVAdScreenFactory::installFactory(std::shared_ptr<ORVAdScreenFactory> factory) {
  std::lock_guard guard(factoryLock());
  installed() = std::move(factory);
}
