#pragma once
// One store products request with the completion that takes its answer:
// the products sold, by identifier, and the identifiers the store called
// invalid; both empty when the request failed. The completion runs once,
// on the main queue after the answer. Destruction cancels the request.
// Main thread.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/net/SKProductsRequest.h"

class ORVProductsRequestDelegate : public NSObject, public SKProductsRequestDelegate {
 public:
  using ValidProducts = std::map<std::string, std::shared_ptr<SKProduct>>;
  using CompletionBlock =
      std::function<void(const std::shared_ptr<ORVProductsRequestDelegate>& requestDelegate,
                         const ValidProducts& validProducts, const std::set<std::string>& invalidProductIDs)>;

  ORVProductsRequestDelegate(std::shared_ptr<SKProductsRequest> productsRequest, CompletionBlock completionBlock)
      : productsRequest_(std::move(productsRequest)), completionBlock_(std::move(completionBlock)) {}
  ~ORVProductsRequestDelegate() override;
  NS_DECLARE_CLASS(ORVProductsRequestDelegate)
  // Nothing without identifiers or without a completion.
  static std::shared_ptr<ORVProductsRequestDelegate> initWithProductIDsCompletionBlock(
      const std::set<std::string>& productIDs, CompletionBlock completionBlock);

  const std::shared_ptr<SKProductsRequest>& productsRequest() const { return productsRequest_; }

  void startRequest();
  void cancelRequest();

  void productsRequestDidReceiveResponse(SKProductsRequest& request,
                                         const std::shared_ptr<SKProductsResponse>& response) override;
  void requestDidFailWithError(SKProductsRequest& request, const NSErrorPtr& error) override;

 private:
  void complete(ValidProducts validProducts, std::set<std::string> invalidProductIDs);

  std::shared_ptr<SKProductsRequest> productsRequest_;
  CompletionBlock completionBlock_;
};
