/*
 * Serialises the making of lazy members with one process-wide lock and a per-thread marker, so a
 * thread reaching the storage it is already making recognises it instead of making it twice.
 */
#include "platform/foundation/MemberStorage.h"

#include <mutex>

namespace {

std::recursive_mutex& makingLock() {
  // Never destroyed: collections may be released while the process ends.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

thread_local const void* storageBeingMade = nullptr;

}  // namespace

LazyMembersMaking::LazyMembersMaking(const void* storage) : previous_(storageBeingMade) {
  makingLock().lock();
  storageBeingMade = storage;
}

LazyMembersMaking::~LazyMembersMaking() {
  // Makings nest on one thread, so the outer storage becomes current again.
  storageBeingMade = previous_;
  makingLock().unlock();
}

bool LazyMembersMaking::isMaking(const void* storage) { return storageBeingMade == storage; }
