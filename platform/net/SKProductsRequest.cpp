/*
 * Posts the wanted identifiers to the store service and sorts its answer into products and invalid
 * identifiers. start sends them once, answered passes an error or a response to the delegate, and
 * responseFrom builds that response. Cancelling does not withdraw the post; it only makes answered
 * drop the outcome.
 */
#include "platform/net/SKProductsRequest.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/net/internal/StoreService.h"

namespace {

// A missing entry, or one that is not text, reads as an empty string, so a product may have an
// empty title or price.
std::string textOf(const NSDictionary& entry, const char* key) {
  auto text = as<NSString>(entry.objectForKey(key));
  return text ? text->str() : "";
}

}  // namespace

void SKProductsRequest::start() {
  // Cancelling before the start means that nothing is ever sent.
  if (started_ || cancelled_) return;
  started_ = true;
  auto identifiers = NSMutableArray::array();
  for (const auto& identifier : productIdentifiers_) identifiers->addObject(NSStr(identifier));
  StoreService::post(
      "/products", *NSDictionary::withStringKeys({{"products", identifiers}}),
      [self = self<SKProductsRequest>()](const auto& answer, const auto& error) { self->answered(answer, error); });
}

void SKProductsRequest::answered(const std::shared_ptr<NSDictionary>& answer, const NSErrorPtr& error) {
  if (cancelled_) return;
  // The strong reference keeps the delegate alive during the call.
  auto delegate = this->delegate();
  if (!delegate) return;
  if (error) return delegate->requestDidFailWithError(*this, error);
  delegate->productsRequestDidReceiveResponse(*this, responseFrom(*answer));
}

std::shared_ptr<SKProductsResponse> SKProductsRequest::responseFrom(const NSDictionary& answer) const {
  std::vector<std::shared_ptr<SKProduct>> products;
  std::set<std::string> sold;
  if (auto list = as<NSArray>(answer.objectForKey("products"))) {
    for (const id& item : *list) {
      auto entry = as<NSDictionary>(item);
      if (!entry) continue;
      std::string identifier = textOf(*entry, "id");
      // The order of the tests matters: only requested identifiers enter `sold`, and the first
      // entry of a repeated one wins. Asked for a and b, an answer listing b, b and c gives the
      // product b, and a as invalid.
      if (!productIdentifiers_.count(identifier) || !sold.insert(identifier).second) continue;
      products.push_back(std::make_shared<SKProduct>(identifier, textOf(*entry, "title"), textOf(*entry, "description"),
                                                     textOf(*entry, "price"), textOf(*entry, "currency")));
    }
  }
  std::vector<std::string> invalid;
  for (const auto& identifier : productIdentifiers_) {
    if (!sold.count(identifier)) invalid.push_back(identifier);
  }
  return std::make_shared<SKProductsResponse>(std::move(products), std::move(invalid));
}
