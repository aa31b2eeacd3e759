#include "ads/web/ORVMRAIDInterceptor.h"

#include <mutex>

namespace {

std::mutex& classLock() {
  static std::mutex lock;
  return lock;
}

std::int64_t enableCounter = 0;
bool allowed = true;

}  // namespace

void ORVMRAIDInterceptor::enableCanInitWithRequest() {
  std::lock_guard guard(classLock());
  ++enableCounter;
}

void ORVMRAIDInterceptor::disableCanInitWithRequest() {
  std::lock_guard guard(classLock());
  --enableCounter;
}

std::int64_t ORVMRAIDInterceptor::canInitWithRequestCounter() {
  std::lock_guard guard(classLock());
  return enableCounter;
}

void ORVMRAIDInterceptor::allow() {
  std::lock_guard guard(classLock());
  allowed = true;
}

void ORVMRAIDInterceptor::disallow() {
  std::lock_guard guard(classLock());
  allowed = false;
}

bool ORVMRAIDInterceptor::isAllowed() {
  std::lock_guard guard(classLock());
  return allowed;
}
