#pragma once
// Hands a platform connection's events to an ads-client object that it holds
// weakly, so that releasing that object ends its load. The owner befriends
// this class and offers the five event operations.

#include <memory>

#include "platform/net/NSURLConnection.h"

template <typename Owner>
class ORVWeakConnectionLoad : public NSURLConnectionDataDelegate {
 public:
  explicit ORVWeakConnectionLoad(const std::shared_ptr<Owner>& owner) : owner_(owner) {}

  std::shared_ptr<NSURLRequest> connectionWillSendRequestRedirectResponse(
      NSURLConnection&, const std::shared_ptr<NSURLRequest>& request,
      const std::shared_ptr<NSURLResponse>& redirectResponse) override {
    auto owner = owner_.lock();
    return owner ? owner->willSendRequest(request, redirectResponse) : nullptr;
  }
  void connectionDidReceiveResponse(NSURLConnection&, const std::shared_ptr<NSURLResponse>& response) override {
    if (auto owner = owner_.lock()) owner->didReceiveResponse(response);
  }
  void connectionDidReceiveData(NSURLConnection&, const std::shared_ptr<NSData>& data) override {
    if (auto owner = owner_.lock()) owner->didReceiveData(data);
  }
  void connectionDidFinishLoading(NSURLConnection&) override {
    if (auto owner = owner_.lock()) owner->didFinishLoading();
  }
  void connectionDidFailWithError(NSURLConnection&, const NSErrorPtr& error) override {
    if (auto owner = owner_.lock()) owner->didFail(error);
  }

 private:
  std::weak_ptr<Owner> owner_;
};
