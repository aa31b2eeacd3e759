#pragma once
// URL protocols: classes registered with the URL loading system for the whole
// process that may take over requests. For each request the registered
// classes are asked, the last registered first, whether they can load it;
// the first that answers yes gets an instance made for that one request,
// which reports what it loads to its client.
//
// Web views consult the registry for every request of their pages, with the
// page named in the "Referer" header (see WebSubresourceInterception.h for
// what is and is not seen). `canInitWithRequest` is asked, and
// `startLoading` runs, on loading threads, never on the main thread, so a
// protocol may block there (for example to read its answer from a server).

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

class NSURLProtocol;

// Posted, on the thread that registered or unregistered a class, after the
// set of registered classes changed.
extern const char* const NSURLProtocolRegisteredClassesDidChangeNotification;

// Where the URL loading system may keep a response it was handed.
enum NSURLCacheStoragePolicy : unsigned {
  NSURLCacheStorageAllowed = 0,
  NSURLCacheStorageAllowedInMemoryOnly = 1,
  NSURLCacheStorageNotAllowed = 2,
};

// The URL loading system's side of one load. The calls may come from any
// thread: a response, any number of data, then the end or a failure.
class NSURLProtocolClient {
 public:
  virtual ~NSURLProtocolClient() = default;
  virtual void URLProtocolDidReceiveResponse(NSURLProtocol& protocol, const std::shared_ptr<NSURLResponse>& response,
                                             NSURLCacheStoragePolicy policy) = 0;
  virtual void URLProtocolDidLoadData(NSURLProtocol& protocol, const std::shared_ptr<NSData>& data) = 0;
  virtual void URLProtocolDidFinishLoading(NSURLProtocol& protocol) = 0;
  virtual void URLProtocolDidFailWithError(NSURLProtocol& protocol, const NSErrorPtr& error) = 0;
};

class NSURLProtocol : public NSObject {
 public:
  NSURLProtocol(std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client)
      : request_(std::move(request)), client_(std::move(client)) {}

  NS_DECLARE_CLASS(NSURLProtocol)
  const std::shared_ptr<NSURLRequest>& request() const { return request_; }
  const std::shared_ptr<NSURLProtocolClient>& client() const { return client_; }

  virtual void startLoading() = 0;
  // Called once the load has ended or was given up.
  virtual void stopLoading() {}

  // What a subclass that does not change requests answers.
  static std::shared_ptr<NSURLRequest> canonicalRequestForRequest(const std::shared_ptr<NSURLRequest>& request) { return request; }

  // A registered class as the loading system sees it.
  struct Class {
    std::string identity;
    std::function<bool(const std::shared_ptr<NSURLRequest>&)> canInitWithRequest;
    std::function<std::shared_ptr<NSURLRequest>(const std::shared_ptr<NSURLRequest>&)> canonicalRequestForRequest;
    std::function<std::shared_ptr<NSURLProtocol>(std::shared_ptr<NSURLRequest>, std::shared_ptr<NSURLProtocolClient>)> make;
  };

  // `P` derives from NSURLProtocol, has the static operations
  // `canInitWithRequest` and `canonicalRequestForRequest` and the
  // constructor (request, client). Registering again moves the class to the
  // front. Always answers true.
  template <class P>
  static bool registerClass() {
    return registerClass(Class{typeid(P).name(), &P::canInitWithRequest, &P::canonicalRequestForRequest,
                               [](std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client) {
                                 return std::static_pointer_cast<NSURLProtocol>(
                                     std::make_shared<P>(std::move(request), std::move(client)));
                               }});
  }
  template <class P>
  static void unregisterClass() {
    unregisterClass(typeid(P).name());
  }
  static bool registerClass(Class protocolClass);
  static void unregisterClass(const std::string& identity);

  static bool hasRegisteredClasses();
  // The class that claims the request, if any.
  static std::shared_ptr<const Class> classForRequest(const std::shared_ptr<NSURLRequest>& request);

 private:
  std::shared_ptr<NSURLRequest> request_;
  std::shared_ptr<NSURLProtocolClient> client_;
};
