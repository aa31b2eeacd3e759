#pragma once
// What the store product screen tells its delegate.

#include <memory>

class SKStoreProductViewController;

class SKStoreProductViewControllerDelegate {
 public:
  virtual ~SKStoreProductViewControllerDelegate() = default;
  // The user closed the screen (its Done button); the delegate dismisses it.
  virtual void productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>& controller) = 0;
};
