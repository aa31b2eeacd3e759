#pragma once
// Who hears how a products request ended: with the store's answer, or
// with the error that kept it from answering. Exactly one of the two.

#include <memory>

#include "platform/foundation/NSError.h"

class SKProductsRequest;
class SKProductsResponse;

class SKProductsRequestDelegate {
 public:
  virtual ~SKProductsRequestDelegate() = default;
  virtual void productsRequestDidReceiveResponse(SKProductsRequest& request,
                                                 const std::shared_ptr<SKProductsResponse>& response) = 0;
  virtual void requestDidFailWithError(SKProductsRequest& request, const NSErrorPtr& error) {}
};
