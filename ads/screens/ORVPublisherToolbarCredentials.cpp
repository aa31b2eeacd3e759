/*
 * Keeps an in-memory copy of the sign-in in step with the user defaults. The constructor fills the
 * copy, and storing or clearing changes both places, so readers of the field need not go back to
 * the defaults. An instance does not notice what another one stores after it was built.
 */
#include "ads/screens/ORVPublisherToolbarCredentials.h"

#include "platform/foundation/NSUserDefaults.h"

bool ORVPublisherToolbarCredentials::hasToolbarCredentials() {
  // A value of another type under the key counts as none, as it does in the constructor.
  return std::dynamic_pointer_cast<NSDictionary>(
             NSUserDefaults::standardUserDefaults()->objectForKey(kORVPublisherToolbarCredentialsKey)) != nullptr;
}

std::mutex& ORVPublisherToolbarCredentials::credentialsLock() {
  // A function-local static is built once, on first use, even when threads race to it, and all
  // instances share it.
  static std::mutex lock;
  return lock;
}

ORVPublisherToolbarCredentials::ORVPublisherToolbarCredentials() {
  auto stored = std::dynamic_pointer_cast<NSDictionary>(
      NSUserDefaults::standardUserDefaults()->objectForKey(kORVPublisherToolbarCredentialsKey));
  if (stored) credentials_ = stored->copy();
}

void ORVPublisherToolbarCredentials::clearCredentials() {
  std::lock_guard guard(credentialsLock());
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
  defaults->synchronize();
  credentials_ = nullptr;
}

void ORVPublisherToolbarCredentials::storeCredentials(const std::shared_ptr<NSDictionary>& credentials) {
  std::lock_guard guard(credentialsLock());
  // The copy keeps later changes to the caller's dictionary out of the field and the defaults.
  credentials_ = credentials ? credentials->copy() : nullptr;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObjectForKey(credentials_, kORVPublisherToolbarCredentialsKey);
  defaults->synchronize();
}
