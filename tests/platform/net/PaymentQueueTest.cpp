// The store's payment queue and products requests against the loopback
// store service: what the store sells, how payments are settled and
// finished, and what an untrustworthy or missing store gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/SKError.h"
#include "platform/net/SKPaymentQueue.h"
#include "platform/net/SKProductsRequest.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/net/StoreServiceConfiguration.h"
#include "tools/adserver/StoreServer.h"

namespace {

// An upper limit only: each wait ends as soon as its condition holds.
constexpr double kStoreDeadline = 30;

class TransactionLog : public SKPaymentTransactionObserver {
 public:
  void paymentQueueUpdatedTransactions(
      SKPaymentQueue&, const std::vector<std::shared_ptr<SKPaymentTransaction>>& transactions) override {
    for (const auto& transaction : transactions) {
      // State and error code are copied at the moment of the call, because the transaction is
      // shared and its state moves on. A transaction without an error is noted as -1.
      updates.push_back(
          {transaction, transaction->transactionState(), transaction->error() ? transaction->error()->code() : -1});
    }
  }
  struct Update {
    std::shared_ptr<SKPaymentTransaction> transaction;
    SKPaymentTransactionState state;
    long long errorCode;
  };
  // Looks at the last update alone, so it suits one payment at a time. An empty log counts as not
  // settled.
  bool settled() const { return !updates.empty() && updates.back().state != SKPaymentTransactionStatePurchasing; }
  std::vector<Update> updates;
};

// Counts both callbacks in one number, so a single call means exactly one answer or one failure,
// never both.
class ProductsLog : public SKProductsRequestDelegate {
 public:
  void productsRequestDidReceiveResponse(SKProductsRequest&,
                                         const std::shared_ptr<SKProductsResponse>& answer) override {
    response = answer;
    ++calls;
  }
  void requestDidFailWithError(SKProductsRequest&, const NSErrorPtr& failure) override {
    error = failure;
    ++calls;
  }
  std::shared_ptr<SKProductsResponse> response;
  NSErrorPtr error;
  int calls = 0;
};

// Keeps the order of the response, which the tests compare as well.
std::vector<std::string> identifiersOf(const SKProductsResponse& response) {
  std::vector<std::string> identifiers;
  for (const auto& product : response.products()) identifiers.push_back(product.get()->productIdentifier());
  return identifiers;
}

class PaymentQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    store.addProduct({"plus.month", "Plus for a month", "0.99", "EUR"});
    store.addProduct({"coins.100", "100 coins", "1.49", "USD"});
    // The default queue is shared by the tests, so TearDown takes the observer off again.
    queue->addTransactionObserver(log);
  }
  void TearDown() override {
    queue->removeTransactionObserver(log.get());
    // What a test left unsettled or unfinished does not reach the next.
    runMainLoopUntil([&] { return log->updates.empty() || log->settled(); }, kStoreDeadline);
    // Goes over a copy, because finishing a transaction removes it from the queue's own list.
    for (const auto& transaction : std::vector(queue->transactions())) queue->finishTransaction(transaction);
  }

  // Waits until the payment is settled, not just begun, and returns null if no update came. A test
  // that pays again must clear log->updates first, or the earlier outcome would end the wait at
  // once.
  std::shared_ptr<SKPaymentTransaction> pay(const std::string& product, long quantity) {
    queue->addPayment(std::make_shared<SKPayment>(product, quantity));
    EXPECT_TRUE(runMainLoopUntil([&] { return log->settled(); }, kStoreDeadline));
    return log->updates.empty() ? nullptr : log->updates.back().transaction;
  }

  // Returns after the first callback of either kind. The request is held here until then, and the
  // caller finds out from the log whether it was an answer or a failure.
  std::shared_ptr<ProductsLog> ask(std::set<std::string> identifiers) {
    auto answers = std::make_shared<ProductsLog>();
    auto request = std::make_shared<SKProductsRequest>(std::move(identifiers));
    request->setDelegate(answers);
    request->start();
    EXPECT_TRUE(runMainLoopUntil([&] { return answers->calls > 0; }, kStoreDeadline));
    return answers;
  }

  TemporaryHome home;
  // Declared before the configuration, which is built from its address; members are constructed in
  // the order they are declared.
  StoreServer store;
  StoreServiceConfiguration configuration{store.baseURL()};
  std::shared_ptr<SKPaymentQueue> queue = SKPaymentQueue::defaultQueue();
  std::shared_ptr<TransactionLog> log = std::make_shared<TransactionLog>();
};

TEST_F(PaymentQueue, TheStoreSellsWhatItKnowsAndEveryOtherIdentifierIsInvalid) {
  auto answers = ask({"plus.month", "coins.100", "nobody.sells.this"});
  ASSERT_TRUE(answers->response) << (answers->error ? answers->error->description() : "");
  EXPECT_EQ(answers->calls, 1);
  // The coins come first although the other product was added and asked for first, so front()
  // below is the coins.
  EXPECT_EQ(identifiersOf(*answers->response), (std::vector<std::string>{"coins.100", "plus.month"}));
  EXPECT_EQ(answers->response->invalidProductIdentifiers(), std::vector<std::string>{"nobody.sells.this"});
  const auto& coins = *answers->response->products().front();
  EXPECT_EQ(coins.localizedTitle(), "100 coins");
  EXPECT_EQ(coins.price(), "1.49");
  EXPECT_EQ(coins.currencyCode(), "USD");
}

TEST_F(PaymentQueue, AStoreAnswerIsTakenOnlyForWhatWasAsked) {
  // The store names a product nobody asked about, one twice and one
  // without an identifier; an asked identifier it leaves out is invalid.
  store.queueAnswer("/store/products", LoopbackHTTPServer::Response::text(
                                           R"({"products":[{"id":"plus.month","price":"0.99"},
                                                           {"id":"plus.month","price":"0.01"},
                                                           {"id":"free.gift","price":"0"},
                                                           {"price":"5"}, 42],
                                               "invalid":[]})",
                                           "application/json"));
  auto answers = ask({"plus.month", "coins.100"});
  ASSERT_TRUE(answers->response);
  // What remains of five entries: the repeat, the product not asked for, the entry without an
  // identifier and the bare number are all dropped.
  EXPECT_EQ(identifiersOf(*answers->response), std::vector<std::string>{"plus.month"});
  // The first of the two entries counts, so the later price of 0.01 does not replace it.
  EXPECT_EQ(answers->response->products().front()->price(), "0.99");
  EXPECT_EQ(answers->response->invalidProductIdentifiers(), std::vector<std::string>{"coins.100"});
}

TEST_F(PaymentQueue, AProductsRequestFailsWhenTheStoreCannotBeRead) {
  struct Case {
    const char* name;
    LoopbackHTTPServer::Response answer;
  };
  auto serverError = LoopbackHTTPServer::Response::text("{}", "application/json");
  serverError.status = 500;
  auto cutShort = LoopbackHTTPServer::Response::text(R"({"products":[],"invalid":[]})", "application/json");
  // The JSON is complete in itself, but the last five bytes never arrive, so the failure is one of
  // the transfer and not of the parsing.
  cutShort.cutShortBy = 5;
  const Case cases[] = {
      {"not JSON", LoopbackHTTPServer::Response::text("<html>store</html>", "text/html")},
      {"a JSON array", LoopbackHTTPServer::Response::text("[1,2]", "application/json")},
      {"cut JSON", LoopbackHTTPServer::Response::text(R"({"products":[{"id":)", "application/json")},
      {"status 500", serverError},
      {"answer cut short", cutShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Queued for the next request to that path, so each round meets its own bad answer.
    store.queueAnswer("/store/products", c.answer);
    auto answers = ask({"plus.month"});
    EXPECT_EQ(answers->calls, 1);
    EXPECT_FALSE(answers->response);
    ASSERT_TRUE(answers->error);
    // Which domain applies depends on whether the transfer or the reading of the answer failed;
    // both are accepted here.
    EXPECT_EQ(answers->error->domain() == SKErrorDomain || answers->error->domain() == "NSURLErrorDomain", true)
        << answers->error->description();
  }
}

TEST_F(PaymentQueue, WithoutAConfiguredStoreARequestFailsAndAPaymentCannotBeMade) {
  // Undoes what the fixture has configured, so that neither a store address nor a permission to
  // pay is left.
  StoreServiceConfiguration::defaults()->removeObjectForKey("QuorlinStoreServiceURL");
  StoreServiceConfiguration::defaults()->removeObjectForKey("QuorlinCanMakePayments");
  auto answers = ask({"plus.month"});
  EXPECT_TRUE(answers->error);
  EXPECT_FALSE(SKPaymentQueue::canMakePayments());
  // The payment still gets a transaction, and the observer learns of the refusal through it like
  // any other outcome.
  auto transaction = pay("plus.month", 1);
  ASSERT_TRUE(transaction);
  EXPECT_EQ(log->updates.back().state, SKPaymentTransactionStateFailed);
  EXPECT_EQ(log->updates.back().errorCode, SKErrorPaymentNotAllowed);
  EXPECT_EQ(store.payments().size(), 0u) << "nothing reaches a store when payments are off";
}

TEST_F(PaymentQueue, ACancelledRequestTellsItsDelegateNothing) {
  auto answers = std::make_shared<ProductsLog>();
  auto request = std::make_shared<SKProductsRequest>(std::set<std::string>{"plus.month"});
  request->setDelegate(answers);
  request->start();
  request->cancel();
  // The store must have seen the request first; otherwise the silence could simply mean that
  // nothing had been sent.
  ASSERT_TRUE(runMainLoopUntil([&] { return store.productRequests() == 1; }, kStoreDeadline));
  // Leaves time for the store's answer to come back and be ignored.
  runMainLoopFor(0.3);
  EXPECT_EQ(answers->calls, 0);
}

TEST_F(PaymentQueue, EachOutcomeOfThePaymentReachesTheObserverAfterItsStart) {
  struct Case {
    StoreServer::Outcome outcome;
    SKPaymentTransactionState state;
    long long errorCode;
  };
  const Case cases[] = {
      {StoreServer::Outcome::Purchased, SKPaymentTransactionStatePurchased, -1},
      {StoreServer::Outcome::Cancelled, SKPaymentTransactionStateFailed, SKErrorPaymentCancelled},
      {StoreServer::Outcome::Failed, SKPaymentTransactionStateFailed, SKErrorUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    // Without this, pay() would find the settled update of the previous round and return before
    // the new payment had begun.
    log->updates.clear();
    store.setOutcome("coins.100", c.outcome);
    auto transaction = pay("coins.100", 3);
    ASSERT_TRUE(transaction);
    // One update for the start and one for the outcome, in that order.
    ASSERT_EQ(log->updates.size(), 2u);
    EXPECT_EQ(log->updates[0].state, SKPaymentTransactionStatePurchasing);
    EXPECT_EQ(log->updates[1].state, c.state);
    EXPECT_EQ(log->updates[1].errorCode, c.errorCode);
    EXPECT_EQ(transaction->payment()->quantity(), 3);
    // The store keeps the payments of all rounds, so the latest one is this round's.
    const auto payment = store.payments().back();
    EXPECT_EQ(payment.transaction, transaction->transactionIdentifier());
    EXPECT_EQ(payment.product, "coins.100");
    EXPECT_EQ(payment.quantity, 3);
    // Takes the transaction off the queue before the next round begins.
    queue->finishTransaction(transaction);
  }
}

// The store read the payment and closed the connection without answering:
// it may have charged, so the payment is never sent again, and the
// transaction fails. The connection was one an earlier request had left
// open, the case in which a lost request is otherwise tried again.
TEST_F(PaymentQueue, APaymentWhoseConnectionDropsBeforeTheAnswerIsSentOnceAndFails) {
  // Leaves an open connection behind for the payment to use.
  ASSERT_TRUE(ask({"plus.month"})->response);
  LoopbackHTTPServer::Response hangUp;
  hangUp.dropConnection = true;
  store.queueAnswer("/store/payments", hangUp);
  auto transaction = pay("plus.month", 1);
  ASSERT_TRUE(transaction);
  EXPECT_EQ(log->updates.back().state, SKPaymentTransactionStateFailed);
  // The queued answer takes the place of the store's own handling, so the dropped payment is not
  // recorded. A second attempt would be handled normally and appear here.
  EXPECT_TRUE(store.payments().empty()) << "the payment reached the store a second time";
  queue->finishTransaction(transaction);
}

TEST_F(PaymentQueue, AnUnreadableOrStrangeSettlementIsAFailureButNeverACancel) {
  auto serverError = LoopbackHTTPServer::Response::text("{}", "application/json");
  serverError.status = 503;
  // In turn: no JSON at all, an error code given as text, a code of 77, a state in capitals, and a
  // server error. None may be read as a purchase, nor as a cancel, which would tell the user that
  // nothing was charged.
  const LoopbackHTTPServer::Response answers[] = {
      LoopbackHTTPServer::Response::text("purchased", "text/plain"),
      LoopbackHTTPServer::Response::text(R"({"state":"failed","error":"2"})", "application/json"),
      LoopbackHTTPServer::Response::text(R"({"state":"failed","error":77})", "application/json"),
      LoopbackHTTPServer::Response::text(R"({"state":"PURCHASED"})", "application/json"),
      serverError,
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.body());
    log->updates.clear();
    store.queueAnswer("/store/payments", answer);
    auto transaction = pay("plus.month", 1);
    ASSERT_TRUE(transaction);
    EXPECT_EQ(log->updates.back().state, SKPaymentTransactionStateFailed);
    // Every one of these ends as the unknown error, the same as an outright failure.
    EXPECT_EQ(log->updates.back().errorCode, SKErrorUnknown);
    queue->finishTransaction(transaction);
  }
}

TEST_F(PaymentQueue, OnlyASettledTransactionCanBeFinishedAndOnlyAPurchaseTellsTheStore) {
  // The delay of 500 keeps the payment under way long enough to try finishing it too early.
  store.setOutcome("plus.month", StoreServer::Outcome::Purchased, 500);
  queue->addPayment(std::make_shared<SKPayment>("plus.month", 1));
  ASSERT_TRUE(runMainLoopUntil([&] { return !log->updates.empty(); }, kStoreDeadline));
  auto transaction = log->updates.front().transaction;
  ASSERT_EQ(transaction->transactionState(), SKPaymentTransactionStatePurchasing);
  // Has no effect yet: the outcome is still to come and needs its transaction.
  queue->finishTransaction(transaction);
  EXPECT_EQ(queue->transactions().size(), 1u) << "a payment still on its way stays";

  ASSERT_TRUE(runMainLoopUntil([&] { return log->settled(); }, kStoreDeadline));
  queue->finishTransaction(transaction);
  EXPECT_TRUE(queue->transactions().empty());
  // The transaction leaves the queue at once, while the store hears of it only after the run loop
  // has turned.
  ASSERT_TRUE(runMainLoopUntil([&] { return !store.finishedTransactions().empty(); }, kStoreDeadline));
  EXPECT_EQ(store.finishedTransactions(), std::vector<std::string>{transaction->transactionIdentifier()});

  store.setOutcome("plus.month", StoreServer::Outcome::Cancelled);
  log->updates.clear();
  auto cancelled = pay("plus.month", 1);
  queue->finishTransaction(cancelled);
  EXPECT_TRUE(queue->transactions().empty());
  // Gives a wrongly sent notice the time to arrive before the count is taken.
  runMainLoopFor(0.3);
  // Still just the purchase from above; nothing was charged for the cancelled payment, so the
  // store is not told.
  EXPECT_EQ(store.finishedTransactions().size(), 1u);
}

TEST_F(PaymentQueue, ARemovedOrGoneObserverHearsNothing) {
  auto gone = std::make_shared<TransactionLog>();
  queue->addTransactionObserver(gone);
  // Watches the observer without keeping it alive. That it has expired below shows that the queue
  // holds no owning reference either.
  std::weak_ptr<TransactionLog> watched = gone;
  gone.reset();
  auto removed = std::make_shared<TransactionLog>();
  queue->addTransactionObserver(removed);
  queue->removeTransactionObserver(removed.get());
  pay("plus.month", 1);
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(removed->updates.empty());
  // The remaining observer still gets both updates, start and outcome, so the silence of the
  // others is not due to a payment that never ran.
  EXPECT_EQ(log->updates.size(), 2u);
}

}  // namespace
