// The wrapper around one store products request: it is made only with
// identifiers and a completion, hands the store's answer on once, after
// the current turn of the main loop, and cancels its request when it goes.
#include <gtest/gtest.h>

#include "ads/slot/ORVProductsRequestDelegate.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// The test and the completion block share one of these by pointer, so the block can write to it in
// a later main loop turn. `calls` tells a completion with empty results from one that has not
// happened, since both leave the two containers empty.
struct Completions {
  int calls = 0;
  ORVProductsRequestDelegate::ValidProducts valid;
  std::set<std::string> invalid;
};

// Captures the shared pointer by value, which keeps the record alive for as long as the block
// exists, whichever of test and wrapper goes first. The wrapper passed as the first argument is
// left unnamed because the tests already hold it.
ORVProductsRequestDelegate::CompletionBlock recordInto(const std::shared_ptr<Completions>& completions) {
  return [completions](const std::shared_ptr<ORVProductsRequestDelegate>&,
                       const ORVProductsRequestDelegate::ValidProducts& valid, const std::set<std::string>& invalid) {
    ++completions->calls;
    completions->valid = valid;
    completions->invalid = invalid;
  };
}

TEST(ProductsRequestDelegate, NeedsIdentifiersAndACompletion) {
  auto completions = std::make_shared<Completions>();
  // With no identifiers or no completion the factory returns null instead of a wrapper, so callers
  // have to test the result before using it.
  EXPECT_FALSE(ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({}, recordInto(completions)));
  EXPECT_FALSE(ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({"a"}, nullptr));
  auto made = ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({"a", "b"}, recordInto(completions));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->productsRequest()->productIdentifiers(), (std::set<std::string>{"a", "b"}));
}

TEST(ProductsRequestDelegate, TheAnswerIsHandedOnOnceAfterTheCurrentTurn) {
  auto completions = std::make_shared<Completions>();
  auto wrapper = ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({"a", "b"}, recordInto(completions));
  auto product = std::make_shared<SKProduct>("a", "A", "", "1.00", "EUR");
  auto response = std::make_shared<SKProductsResponse>(std::vector{product}, std::vector<std::string>{"b"});
  // Two answers and a failure all arrive before the main loop gets a turn. The first one wins: the
  // record later holds product "a" and the invalid "b", not the empty result of a failure.
  wrapper->productsRequestDidReceiveResponse(*wrapper->productsRequest(), response);
  wrapper->productsRequestDidReceiveResponse(*wrapper->productsRequest(), response);
  wrapper->requestDidFailWithError(*wrapper->productsRequest(), nullptr);
  EXPECT_EQ(completions->calls, 0) << "not from inside the store's call";
  ASSERT_TRUE(runMainLoopUntil([&] { return completions->calls > 0; }, 10));
  // The wait above ends at the first completion, so a second one could still be queued. This extra
  // tenth of a second lets it show up before the count is checked.
  runMainLoopFor(0.1);
  EXPECT_EQ(completions->calls, 1);
  ASSERT_EQ(completions->valid.size(), 1u);
  // Compares pointers: the completion gets the very product object of the response, filed under
  // its identifier.
  EXPECT_EQ(completions->valid.at("a"), product);
  EXPECT_EQ(completions->invalid, std::set<std::string>{"b"});
}

TEST(ProductsRequestDelegate, AFailedRequestCompletesWithNothing) {
  auto completions = std::make_shared<Completions>();
  auto wrapper = ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({"a"}, recordInto(completions));
  // A null error is accepted, and the completion still runs, so whoever waits for products is not
  // left waiting.
  wrapper->requestDidFailWithError(*wrapper->productsRequest(), nullptr);
  ASSERT_TRUE(runMainLoopUntil([&] { return completions->calls > 0; }, 10));
  EXPECT_TRUE(completions->valid.empty());
  EXPECT_TRUE(completions->invalid.empty());
}

TEST(ProductsRequestDelegate, AWrapperThatGoesLetsGoOfItsRequest) {
  auto wrapper =
      ORVProductsRequestDelegate::initWithProductIDsCompletionBlock({"a"}, recordInto(std::make_shared<Completions>()));
  // The test keeps its own reference to the request so that the delegate can still be read once
  // the wrapper is gone.
  auto request = wrapper->productsRequest();
  wrapper->startRequest();
  EXPECT_TRUE(request->delegate());
  // This has to destroy the wrapper although its request was started. If something else still held
  // it, the delegate would remain set below.
  wrapper.reset();
  EXPECT_FALSE(request->delegate());
}

}  // namespace
