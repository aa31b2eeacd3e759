/*
 * Keeps lists of operation names per action name under a lock and runs a list against a weakly
 * held receiver, on the caller's thread.
 */
#include "ads/web/ORVActionRouter.h"

std::shared_ptr<ORVActionRouter> ORVActionRouter::initWithReceiver(const std::shared_ptr<ORVActionReceiving>& receiver) {
  if (!receiver) return nullptr;
  return std::make_shared<ORVActionRouter>(receiver);
}

void ORVActionRouter::addSelectorName(std::string selector, const std::string& name) {
  std::lock_guard guard(lock_);
  cachedActions_[name].push_back(std::move(selector));
}

unsigned long ORVActionRouter::postNotificationNameArguments(const std::string& name,
                                                             const ORVActionArguments& arguments) {
  std::vector<std::string> selectors;
  {
    std::lock_guard guard(lock_);
    auto found = cachedActions_.find(name);
    if (found != cachedActions_.end()) selectors = found->second;
  }
  // Outside the lock: an operation may register further actions or post again.
  for (const auto& selector : selectors) {
    // Locked afresh for each operation, since an earlier one may release the receiver; the
    // remaining ones are then skipped but still counted in the result.
    auto receiver = receiver_.lock();
    if (receiver && receiver->respondsToActionSelector(selector)) receiver->performActionSelector(selector, arguments);
  }
  return selectors.size();
}
