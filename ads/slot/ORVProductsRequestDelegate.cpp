/*
 * Runs one store products request and turns either outcome, a response or a failure, into a single
 * call of the stored completion. Both callbacks meet in complete, which posts the completion to
 * the main queue instead of calling it directly. The object must be held by a shared pointer from
 * startRequest on, since it passes itself on as one.
 */
#include "ads/slot/ORVProductsRequestDelegate.h"

#include "platform/foundation/NSOperationQueue.h"

std::shared_ptr<ORVProductsRequestDelegate> ORVProductsRequestDelegate::initWithProductIDsCompletionBlock(
    const std::set<std::string>& productIDs, CompletionBlock completionBlock) {
  if (productIDs.empty() || !completionBlock) return nullptr;
  return std::make_shared<ORVProductsRequestDelegate>(std::make_shared<SKProductsRequest>(productIDs),
                                                      std::move(completionBlock));
}

ORVProductsRequestDelegate::~ORVProductsRequestDelegate() { cancelRequest(); }

void ORVProductsRequestDelegate::startRequest() {
  if (!productsRequest_) return;
  productsRequest_->setDelegate(self<ORVProductsRequestDelegate>());
  productsRequest_->start();
}

void ORVProductsRequestDelegate::cancelRequest() {
  if (!productsRequest_) return;
  productsRequest_->cancel();
  // Clearing the delegate as well detaches this object from the request, which matters when the
  // destructor is the caller.
  productsRequest_->setDelegate(nullptr);
}

void ORVProductsRequestDelegate::productsRequestDidReceiveResponse(
    SKProductsRequest&, const std::shared_ptr<SKProductsResponse>& response) {
  ValidProducts validProducts;
  for (const auto& product : response->products()) validProducts[product->productIdentifier()] = product;
  const auto& invalid = response->invalidProductIdentifiers();
  complete(std::move(validProducts), std::set<std::string>(invalid.begin(), invalid.end()));
}

void ORVProductsRequestDelegate::requestDidFailWithError(SKProductsRequest&, const NSErrorPtr&) { complete({}, {}); }

void ORVProductsRequestDelegate::complete(ValidProducts validProducts, std::set<std::string> invalidProductIDs) {
  // An empty completion means an answer was already taken, so a second one is dropped.
  if (!completionBlock_) return;
  // The posted block holds this object, so it outlives its removal from the observer's set during
  // the completion.
  NSOperationQueue::mainQueue()->addOperationWithBlock(
      [self = self<ORVProductsRequestDelegate>(), completion = std::move(completionBlock_),
       validProducts = std::move(validProducts),
       invalidProductIDs = std::move(invalidProductIDs)] { completion(self, validProducts, invalidProductIDs); });
  // A moved-from std::function has an unspecified value, so it is emptied explicitly for the check
  // above to work.
  completionBlock_ = nullptr;
}
