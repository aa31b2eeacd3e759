/*
 * Sends JSON requests to the configured store service and hands the parsed answer or an error to a
 * completion. The service address and the permission to pay are read from the user defaults at
 * each call, so a change takes effect with the next one. Failures found here become errors of the
 * store's domain through storeError.
 */
#include "platform/net/internal/StoreService.h"

#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"
#include "platform/net/SKError.h"

namespace StoreService {
namespace {

constexpr char kServiceURLKey[] = "QuorlinStoreServiceURL";
constexpr char kCanMakePaymentsKey[] = "QuorlinCanMakePayments";

// The path must bring its own leading slash, as those at the end of the configured address are
// dropped: "/store//" with "/products" gives "/store/products". An address that is unset, empty,
// unparsable or neither http nor https gives null.
NSURLPtr serviceURL(const std::string& path) {
  auto configured = NSUserDefaults::standardUserDefaults()->stringForKey(kServiceURLKey);
  if (!configured || configured->str().empty()) return nullptr;
  std::string base = configured->str();
  while (!base.empty() && base.back() == '/') base.pop_back();
  auto url = NSURL::URLWithString(base + path);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return nullptr;
  return url;
}

}  // namespace

NSErrorPtr storeError(long long code, const std::string& description) {
  return NSError::errorWithDomain(SKErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

bool canMakePayments() { return NSUserDefaults::standardUserDefaults()->boolForKey(kCanMakePaymentsKey); }

// The body is turned into JSON before this returns, so the caller need not keep it.
void post(const std::string& path, const NSDictionary& body, Completion completion) {
  auto url = serviceURL(path);
  if (!url) {
    // Queued rather than called directly, so that the completion never runs inside post and
    // callers see the same order as with a real request.
    NSOperationQueue::mainQueue()->addOperationWithBlock(
        [completion] { completion(nullptr, storeError(SKErrorUnknown, "No store service is configured.")); });
    return;
  }
  auto request = NSMutableURLRequest::requestWithURL(url);
  request->setHTTPMethod("POST");
  request->setValueForHTTPHeaderField(std::string("application/json"), "Content-Type");
  request->setHTTPBody(NSJSONSerialization::dataWithJSONObject(&body));
  NSURLConnection::sendAsynchronousRequest(
      request, NSOperationQueue::mainQueue(),
      [completion](const std::shared_ptr<NSURLResponse>& response, const std::shared_ptr<NSData>& data,
                   const NSErrorPtr& error) {
        // A transport error is passed on unchanged and so keeps its own domain, unlike the errors
        // made below.
        if (error) return completion(nullptr, error);
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        // 299 still passes and 300 fails. A response that is not an HTTP one has no status to
        // check and goes on to the parsing.
        if (http && (http->statusCode() < 200 || http->statusCode() > 299)) {
          return completion(nullptr, storeError(SKErrorUnknown, "The store service answered with status " +
                                                                    std::to_string(http->statusCode()) + "."));
        }
        // Valid JSON is not enough: an array at the top level fails the cast and is reported as
        // unreadable, just like missing data.
        auto answer =
            data ? std::dynamic_pointer_cast<NSDictionary>(NSJSONSerialization::JSONObjectWithData(*data)) : nullptr;
        if (!answer)
          return completion(nullptr, storeError(SKErrorUnknown, "The store service's answer could not be read."));
        completion(answer, nullptr);
      });
}

}  // namespace StoreService
