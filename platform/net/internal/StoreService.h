#pragma once
// The store service that answers the store's product requests and payments,
// spoken to with JSON over HTTP. Its address is configuration: the user
// default "QuorlinStoreServiceURL" (stored, or registered by the
// application), an http or https address below which the service answers
//   POST <address>/products  {"products": [identifier, ...]}
//     -> {"products": [{"id", "title", "description", "price", "currency"}],
//         "invalid": [identifier, ...]}
//   POST <address>/payments  {"transaction", "product", "quantity"}
//     -> {"state": "purchased"} or {"state": "failed", "error": code, "message"}
//   POST <address>/finish    {"transaction"}
// Whether payments may be made at all is the boolean user default
// "QuorlinCanMakePayments".
//
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

namespace StoreService {

bool canMakePayments();

// An error of the store's domain with the description.
NSErrorPtr storeError(long long code, const std::string& description);

// Called on the main thread with the answer, a JSON object, or with an
// error: no service configured, the service unreachable, an HTTP status
// outside 200 to 299, or an answer that is no JSON object.
using Completion = std::function<void(const std::shared_ptr<NSDictionary>& answer, const NSErrorPtr& error)>;
void post(const std::string& path, const NSDictionary& body, Completion completion);

}  // namespace StoreService
