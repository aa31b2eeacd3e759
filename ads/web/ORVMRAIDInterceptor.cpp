#include "ads/web/ORVMRAIDInterceptor.h"

#include <mutex>

namespace {

std::mutex& classLock() {
  static std::mutex lock;
  return lock;
}

std::int64_t enableCounter = 0;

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
