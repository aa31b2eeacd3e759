// The opener's store sheet roads: a sheet loaded for one click and shown when
// its product arrived, and sheets prefetched ahead of a click.
#include <cstdlib>

#include "ads/foundation/ORVApplication.h"
#include "ads/web/ORVOpener.h"
#include "platform/foundation/NSNumber.h"

namespace {

// The identifier is read as a decimal number: text without leading digits gives 0, and characters
// after the digits are ignored, so "123abc" loads product 123.
std::shared_ptr<SKStoreProductViewController> startLoading(
    const std::string& productID, SKStoreProductViewController::CompletionBlock completion) {
  auto sheet = std::make_shared<SKStoreProductViewController>();
  auto identifier = NSNumber::numberWithLongLong(std::strtoll(productID.c_str(), nullptr, 10));
  sheet->loadProductWithParameters(NSDictionary::withStringKeys({{SKStoreProductParameterITunesItemIdentifier, identifier}}),
                                   std::move(completion));
  return sheet;
}

}  // namespace

void ORVOpener::openInAppStoreFallbackURLString(const std::string& productID, const NSURLPtr& fallbackURL) {
  if (!shouldPerformOpenAction() || presenterShowsAScreen()) return;
  std::weak_ptr<ORVOpener> weakSelf = self<ORVOpener>();
  // The completion needs the sheet, which exists only after startLoading has returned. The holder
  // is filled afterwards, and it is weak so that the completion does not keep its own sheet alive.
  auto sheetHolder = std::make_shared<std::weak_ptr<SKStoreProductViewController>>();
  auto sheet = startLoading(productID, [weakSelf, sheetHolder, fallbackURL](bool loaded, const NSErrorPtr&) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (!loaded) {
      // Without a product there is no sheet to show, so the click goes on to the fallback URL.
      self->openApp(fallbackURL);
      return;
    }
    auto presenter = self->presenter();
    auto sheet = sheetHolder->lock();
    // Loading takes time, so what was checked before it is checked again: the presenter may be
    // gone or closing, or another screen may be up by now.
    if (!presenter || presenter->isBeingDismissed() || !sheet || self->presenterShowsAScreen()) return;
    presenter->presentViewController(sheet, true);
    // Reported only when the sheet really got a presenter, as a presentation can be refused.
    if (sheet->presentingViewController()) self->didOpenInApp();
  });
  sheet->setDelegate(self<ORVOpener>());
  *sheetHolder = sheet;
}

// When waiting, the sheet appears after its product has loaded, with fallbackURL for a failure.
// Otherwise a fetched sheet is shown at once, even if its product is still loading.
void ORVOpener::openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch(const std::string& productID,
                                                                              const NSURLPtr& fallbackURL,
                                                                              bool shouldWaitForFetch) {
  if (!shouldPerformOpenAction()) return;
  if (shouldWaitForFetch) {
    openInAppStoreFallbackURLString(productID, fallbackURL);
    return;
  }
  auto sheet = fetchInAppStoreForProductID(productID);
  sheet->setDelegate(self<ORVOpener>());
  if (auto presenter = this->presenter(); presenter && !presenterShowsAScreen()) presenter->presentViewController(sheet, true);
}

// Looks in this opener's own sheets first, then in the application's record, and starts a new load
// only when both have none.
std::shared_ptr<SKStoreProductViewController> ORVOpener::fetchInAppStoreForProductID(const std::string& productID) {
  if (auto found = cachedStoreProductViewController_.find(productID); found != cachedStoreProductViewController_.end()) {
    return found->second;
  }
  // A sheet the application record kept stays its own: it is not handed
  // back again when this opener goes.
  auto kept = std::dynamic_pointer_cast<SKStoreProductViewController>(
      ORVApplication::sharedApplication()->cachedStoreProductViewControllerForProductID(productID));
  if (kept) return kept;
  auto sheet = startLoading(productID, nullptr);
  cachedStoreProductViewController_[productID] = sheet;
  return sheet;
}
