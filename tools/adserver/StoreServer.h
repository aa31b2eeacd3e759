#pragma once
// The loopback store service: it sells the products a test gives it and
// settles each payment with the outcome the test chose for the product
// (purchased by default). Nothing is ever charged. It speaks the store
// service's JSON over plain HTTP below its base URL:
//   POST /store/products  {"products": [identifier, ...]}
//   POST /store/payments  {"transaction", "product", "quantity"}
//   POST /store/finish    {"transaction"}
// Any other path under /store answers 404. Every payment and finish is
// recorded.
//
// Handlers run on the server's connection threads; every operation may be
// called from any thread.

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/adserver/LoopbackHTTPServer.h"

class StoreServer {
 public:
  using Response = LoopbackHTTPServer::Response;

  struct Product {
    std::string identifier;
    std::string title;
    std::string price;  // decimal text, "0.99"
    std::string currency = "EUR";
  };
  enum class Outcome { Purchased, Cancelled, Failed };
  struct Payment {
    std::string transaction;
    std::string product;
    long long quantity = 0;
  };

  StoreServer();
  StoreServer(const StoreServer&) = delete;
  StoreServer& operator=(const StoreServer&) = delete;

  // "http://127.0.0.1:<port>/store": the service's address for the client.
  std::string baseURL() const;

  void addProduct(Product product);
  // How payments for the product end from now on; the answer waits
  // `delayMs` first (a slow store).
  void setOutcome(const std::string& productIdentifier, Outcome outcome, int delayMs = 0);
  // The answer to the next request to the path ("/store/products", ...)
  // instead of the service's own; queued answers go first, in order.
  void queueAnswer(const std::string& path, Response response);

  std::vector<Payment> payments() const;
  std::vector<std::string> finishedTransactions() const;
  int productRequests() const;

 private:
  struct Settlement {
    Outcome outcome = Outcome::Purchased;
    int delayMs = 0;
  };
  Response answer(const LoopbackHTTPServer::Request& request);
  Response products(const std::string& body);
  Response payment(const std::string& body);

  mutable std::mutex lock_;
  std::vector<Product> products_;
  std::map<std::string, Settlement> settlements_;
  std::map<std::string, std::deque<Response>> queued_;
  std::vector<Payment> payments_;
  std::vector<std::string> finished_;
  int productRequests_ = 0;
  // Last, so it stops before the state its handlers use goes away.
  LoopbackHTTPServer server_;
};
