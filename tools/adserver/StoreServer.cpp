/*
 * Answers the store's requests from state that the test sets up and reads back. No paths are
 * routed on the HTTP server: every request reaches answer() through the fallback handler, which
 * tries the queued answers first and then picks products(), payment() or the finish step. Test
 * calls and connection threads share the lists and maps, so each access to them is made under
 * lock_.
 */
#include "tools/adserver/StoreServer.h"

#include "tools/adserver/StoreJSON.h"

namespace {

constexpr char kStorePrefix[] = "/store";

LoopbackHTTPServer::Response jsonAnswer(std::string body, int status = 200) {
  auto response = LoopbackHTTPServer::Response::text(std::move(body), "application/json");
  response.status = status;
  response.reason = status < 400 ? "OK" : "Error";
  return response;
}

}  // namespace

StoreServer::StoreServer() {
  server_.setFallback([this](const LoopbackHTTPServer::Request& request) { return answer(request); });
}

std::string StoreServer::baseURL() const { return server_.url(kStorePrefix); }

void StoreServer::addProduct(Product product) {
  std::lock_guard lock(lock_);
  products_.push_back(std::move(product));
}

void StoreServer::setOutcome(const std::string& productIdentifier, Outcome outcome, int delayMs) {
  std::lock_guard lock(lock_);
  // Replaces any earlier choice for the product, its delay included. Payments already settled keep
  // their answer.
  settlements_[productIdentifier] = {outcome, delayMs};
}

void StoreServer::queueAnswer(const std::string& path, Response response) {
  std::lock_guard lock(lock_);
  queued_[path].push_back(std::move(response));
}

std::vector<StoreServer::Payment> StoreServer::payments() const {
  // Returns a copy made under the lock, so the caller can walk it while handlers go on adding
  // payments.
  std::lock_guard lock(lock_);
  return payments_;
}

std::vector<std::string> StoreServer::finishedTransactions() const {
  std::lock_guard lock(lock_);
  return finished_;
}

int StoreServer::productRequests() const {
  std::lock_guard lock(lock_);
  return productRequests_;
}

StoreServer::Response StoreServer::answer(const LoopbackHTTPServer::Request& request) {
  {
    // The lock is held for this block only: products(), payment() and the finish step take it
    // again, and a std::mutex locked twice by one thread would deadlock.
    std::lock_guard lock(lock_);
    // Counted before the queue is looked at, so requests met by a queued answer count too.
    if (request.path == std::string(kStorePrefix) + "/products") ++productRequests_;
    auto queued = queued_.find(request.path);
    if (queued != queued_.end() && !queued->second.empty()) {
      Response response = std::move(queued->second.front());
      queued->second.pop_front();
      // The service's own handling is skipped, so a payment answered from the queue is not added
      // to payments_.
      return response;
    }
  }
  const std::string path = request.path;
  if (request.method == "POST" && path == std::string(kStorePrefix) + "/products") return products(request.body);
  if (request.method == "POST" && path == std::string(kStorePrefix) + "/payments") return payment(request.body);
  if (request.method == "POST" && path == std::string(kStorePrefix) + "/finish") {
    std::lock_guard lock(lock_);
    finished_.push_back(storeJSONString(request.body, "transaction").value_or(""));
    return jsonAnswer("{}");
  }
  return jsonAnswer(R"({"error":"not found"})", 404);
}

StoreServer::Response StoreServer::products(const std::string& body) {
  const auto asked = storeJSONStrings(body, "products");
  // Held to the end, because match points into products_ and an addProduct() meanwhile could move
  // its elements.
  std::lock_guard lock(lock_);
  std::string sold;
  std::string invalid;
  for (const auto& identifier : asked) {
    const Product* match = nullptr;
    for (const auto& product : products_) {
      // The search runs on after a match, so of several products with the same identifier the one
      // added last is sold.
      if (product.identifier == identifier) match = &product;
    }
    if (!match) {
      invalid += (invalid.empty() ? "" : ",") + storeJSONQuoted(identifier);
      continue;
    }
    sold += std::string(sold.empty() ? "" : ",") + "{\"id\":" + storeJSONQuoted(match->identifier) +
            ",\"title\":" + storeJSONQuoted(match->title) +
            ",\"description\":\"\",\"price\":" + storeJSONQuoted(match->price) +
            ",\"currency\":" + storeJSONQuoted(match->currency) + "}";
  }
  return jsonAnswer("{\"products\":[" + sold + "],\"invalid\":[" + invalid + "]}");
}

StoreServer::Response StoreServer::payment(const std::string& body) {
  // Missing fields are recorded as empty text or 0 rather than refused.
  Payment payment{storeJSONString(body, "transaction").value_or(""), storeJSONString(body, "product").value_or(""),
                  storeJSONInteger(body, "quantity").value_or(0)};
  Settlement settlement;
  {
    std::lock_guard lock(lock_);
    payments_.push_back(payment);
    // Copied out under the lock. A product without a chosen outcome keeps the default settlement,
    // purchased without delay, whether or not it was ever added.
    if (auto chosen = settlements_.find(payment.product); chosen != settlements_.end()) settlement = chosen->second;
  }
  Response response;
  switch (settlement.outcome) {
    case Outcome::Purchased:
      response = jsonAnswer(R"({"state":"purchased"})");
      break;
    case Outcome::Cancelled:
      response = jsonAnswer(R"({"state":"failed","error":2,"message":"The user cancelled the payment."})");
      break;
    case Outcome::Failed:
      response = jsonAnswer(R"({"state":"failed","error":0,"message":"The payment was declined."})");
      break;
  }
  // The wait is left to the HTTP server, so lock_ is not held while a slow payment is pending.
  response.delayMs = settlement.delayMs;
  return response;
}
