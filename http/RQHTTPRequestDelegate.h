#pragma once
// The receivers of a request's events. Every operation is optional: the
// defaults do nothing, and a receiver says through respondsToSelector which
// operations it implements. The lifecycle operations (started, headers,
// finished, failed, redirected) answer by default, since an empty answer
// changes nothing; the operations whose mere presence changes what the
// request does (confirming redirects, taking the body data, supplying
// credentials) answer only when the receiver says so.

#include <cstdint>
#include <memory>
#include <string>

#include "http/RQSelector.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

class RQHTTPRequest;

class RQHTTPRequestDelegate : public RQOptionalOperations {
 public:
  static constexpr const char* kRequestStarted = "requestStarted:";
  static constexpr const char* kDidReceiveResponseHeaders = "request:didReceiveResponseHeaders:";
  static constexpr const char* kWillRedirectToURL = "request:willRedirectToURL:";
  static constexpr const char* kRequestFinished = "requestFinished:";
  static constexpr const char* kRequestFailed = "requestFailed:";
  static constexpr const char* kRequestRedirected = "requestRedirected:";
  static constexpr const char* kDidReceiveData = "request:didReceiveData:";
  static constexpr const char* kAuthenticationNeeded = "authenticationNeededForRequest:";
  static constexpr const char* kProxyAuthenticationNeeded = "proxyAuthenticationNeededForRequest:";

  virtual void requestStarted(RQHTTPRequest*) {}
  virtual void requestDidReceiveResponseHeaders(RQHTTPRequest*, std::shared_ptr<NSDictionary>) {}
  virtual void requestWillRedirectToURL(RQHTTPRequest*, NSURLPtr) {}
  virtual void requestFinished(RQHTTPRequest*) {}
  virtual void requestFailed(RQHTTPRequest*) {}
  virtual void requestRedirected(RQHTTPRequest*) {}
  virtual void requestDidReceiveData(RQHTTPRequest*, std::shared_ptr<NSData>) {}
  virtual void authenticationNeededForRequest(RQHTTPRequest*) {}
  virtual void proxyAuthenticationNeededForRequest(RQHTTPRequest*) {}

  bool respondsToSelector(const std::string& name) const override {
    return name != kWillRedirectToURL && name != kDidReceiveData && name != kAuthenticationNeeded &&
           name != kProxyAuthenticationNeeded;
  }
};

class RQProgressDelegate : public RQOptionalOperations {
 public:
  virtual void setProgress(float) {}
  virtual void requestDidReceiveBytes(RQHTTPRequest*, std::int64_t) {}
  virtual void requestDidSendBytes(RQHTTPRequest*, std::int64_t) {}
  virtual void requestIncrementDownloadSizeBy(RQHTTPRequest*, std::int64_t) {}
  virtual void requestIncrementUploadSizeBy(RQHTTPRequest*, std::int64_t) {}

  bool respondsToSelector(const std::string&) const override { return true; }
};

// Selectors of the delegate protocol, as a request's defaults and as the
// fixed operations sent to its queue.
using RQRequestSelector = RQSelector<RQHTTPRequest*>;
using RQHeadersSelector = RQSelector<RQHTTPRequest*, std::shared_ptr<NSDictionary>>;
using RQRedirectSelector = RQSelector<RQHTTPRequest*, NSURLPtr>;
using RQDataSelector = RQSelector<RQHTTPRequest*, std::shared_ptr<NSData>>;

namespace RQDelegateSelectors {
RQRequestSelector requestStarted();
RQHeadersSelector didReceiveResponseHeaders();
RQRedirectSelector willRedirectToURL();
RQRequestSelector requestFinished();
RQRequestSelector requestFailed();
RQRequestSelector requestRedirected();
RQDataSelector didReceiveData();
RQRequestSelector authenticationNeeded();
RQRequestSelector proxyAuthenticationNeeded();
}  // namespace RQDelegateSelectors
