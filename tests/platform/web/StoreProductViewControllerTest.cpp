/*
 * Runs the store product screen against a web server inside the test, with the store's address
 * passed through the standard user defaults. The fixture serves a product page and writes its
 * address before each test, so a test that needs another store overwrites the key first. Most
 * tests go through load(), which starts a product load, spins the main loop until the completion
 * has run and returns what it was given. The outcome is then compared with the requests the server
 * recorded, which shows whether the store was asked and with which address. The last test puts the
 * screen in a window and taps its button instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLError.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/net/SKError.h"
#include "platform/web/SKStoreProductViewController.h"
#include "platform/web/UIWebView.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/AccessibleElements.h"

namespace {

constexpr char kStoreAddressKey[] = "QuorlinStoreProductPageURL";
constexpr char kProductPage[] = "<html><head><title>Product page</title></head><body>A product</body></html>";

// Holds what the completion was given; called tells a completion that ran with false from one that
// has not run yet.
struct Completion {
  bool called = false;
  bool result = false;
  NSErrorPtr error;
};

class FinishRecorder : public SKStoreProductViewControllerDelegate {
 public:
  void productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>& controller) override {
    finished.push_back(controller);
  }
  std::vector<std::shared_ptr<SKStoreProductViewController>> finished;
};

class StoreProductViewControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    server.serve("/product", "text/html", kProductPage);
    configureStore(server.url("/product"));
  }
  void TearDown() override {
    // The key goes before the reset, so that the address of this test's server, which ends with
    // the fixture, does not stay behind in the defaults.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kStoreAddressKey);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // No address removes the key instead of storing an empty one, which is how the case without a
  // configured store is set up.
  static void configureStore(const std::optional<std::string>& address) {
    if (address) {
      NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(*address), kStoreAddressKey);
    } else {
      NSUserDefaults::standardUserDefaults()->removeObjectForKey(kStoreAddressKey);
    }
  }

  // Loads with the parameters and waits for the completion; the screen is
  // not kept by the test meanwhile, as a caller that only waits for the
  // completion would not keep it either.
  static Completion load(const id& identifier, std::shared_ptr<SKStoreProductViewController>* keep = nullptr) {
    auto controller = std::make_shared<SKStoreProductViewController>();
    if (keep) *keep = controller;
    // A null identifier leaves the key out of the dictionary altogether, so the screen gets
    // parameters that name no product.
    auto parameters = identifier
                          ? NSDictionary::withStringKeys({{SKStoreProductParameterITunesItemIdentifier, identifier}})
                          : NSDictionary::dictionary();
    // The block shares ownership of the record, so a completion that arrives after the wait below
    // has timed out still writes to a live object.
    auto completion = std::make_shared<Completion>();
    controller->loadProductWithParameters(parameters, [completion](bool result, const NSErrorPtr& error) {
      EXPECT_FALSE(completion->called) << "the completion runs once";
      *completion = {true, result, error};
    });
    // Unless the caller asked to keep the screen, the test's last reference goes here, before the
    // wait: the load has to reach its completion without help from the caller.
    controller.reset();
    EXPECT_TRUE(runMainLoopUntil([&] { return completion->called; }));
    return *completion;
  }

  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  WebTestServer server;
};

TEST_F(StoreProductViewControllerTest, TheScreenIsFoundByItsClassName) {
  const NSClass* cls = NSClassFromString("SKStoreProductViewController");
  ASSERT_NE(cls, nullptr);
  EXPECT_NE(as<SKStoreProductViewController>(cls->createInstance()), nullptr);
}

TEST_F(StoreProductViewControllerTest, AsksTheStoreForTheProductAndShowsItsPage) {
  struct Case {
    const char* name;
    id identifier;
    std::string path;
  };
  // The last identifier has to be escaped: with & as %26 and = as %3D it stays one value, whereas
  // a plain 4&x=2 would read as id 4 and a second parameter x.
  const std::vector<Case> cases = {
      {"number", NSNumber::numberWithLongLong(284882215), "/product?id=284882215"},
      {"text", NSStr("42"), "/product?id=42"},
      {"text with delimiters", NSStr("4&x=2"), "/product?id=4%26x%3D2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<SKStoreProductViewController> controller;
    // The server's record grows over the cases, so each case counts from here: the second starts
    // at 1 and expects 2.
    const std::size_t before = server.requests().size();
    Completion completion = load(c.identifier, &controller);
    EXPECT_TRUE(completion.result);
    EXPECT_EQ(completion.error, nullptr);
    auto paths = requestedPaths();
    ASSERT_EQ(paths.size(), before + 1);
    EXPECT_EQ(paths.back(), c.path);

    // The web view is looked for among the direct subviews of the screen's view, which is why this
    // test keeps the controller.
    std::shared_ptr<UIWebView> webView;
    for (const auto& subview : controller->view()->subviews()) {
      if (auto found = std::dynamic_pointer_cast<UIWebView>(subview)) webView = found;
    }
    ASSERT_NE(webView, nullptr);
    // The title is polled, so the page may still be on its way into the web view when the
    // completion runs.
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return webView->stringByEvaluatingJavaScriptFromString("document.title") == "Product page"; }));
  }
}

TEST_F(StoreProductViewControllerTest, AStoreAddressWithAQueryKeepsIt) {
  configureStore(server.url("/product?country=nz"));
  Completion completion = load(NSStr("7"));
  EXPECT_TRUE(completion.result);
  // The identifier joins the existing query with &, not with a second question mark.
  EXPECT_EQ(requestedPaths(), std::vector<std::string>{"/product?country=nz&id=7"});
}

TEST_F(StoreProductViewControllerTest, FailuresReachTheCompletionWithAnError) {
  struct Case {
    const char* name;
    std::optional<std::string> store;
    id identifier;
    std::string domain;
    long long code;
    std::size_t requests;
  };
  const std::string closed = "http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/product";
  // A failed connection keeps its URL error, a product that is missing or not named gives
  // SKErrorStoreProductNotAvailable, and an unusable store address gives SKErrorUnknown. The last
  // column is the number of requests that reach the server: just the missing page costs one, as
  // the other cases end before the server is contacted.
  const std::vector<Case> cases = {
      {"store down", closed, NSStr("42"), NSURLErrorDomain, NSURLErrorCannotConnectToHost, 0},
      {"no page for the product", server.url("/missing"), NSStr("42"), SKErrorDomain, SKErrorStoreProductNotAvailable,
       1},
      {"no product named", server.url("/product"), nullptr, SKErrorDomain, SKErrorStoreProductNotAvailable, 0},
      {"empty product identifier", server.url("/product"), NSStr(""), SKErrorDomain, SKErrorStoreProductNotAvailable,
       0},
      {"no store configured", std::nullopt, NSStr("42"), SKErrorDomain, SKErrorUnknown, 0},
      {"store address that is no web address", "file:///tmp/product", NSStr("42"), SKErrorDomain, SKErrorUnknown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configureStore(c.store);
    const std::size_t before = server.requests().size();
    Completion completion = load(c.identifier);
    EXPECT_FALSE(completion.result);
    // Stops the test here on a null error, which the next lines would dereference.
    ASSERT_NE(completion.error, nullptr);
    EXPECT_EQ(completion.error->domain(), c.domain);
    EXPECT_EQ(completion.error->code(), c.code);
    EXPECT_EQ(server.requests().size(), before + c.requests);
  }
}

TEST_F(StoreProductViewControllerTest, DoneTellsTheDelegateThatTheUserClosedTheScreen) {
  auto controller = std::make_shared<SKStoreProductViewController>();
  auto recorder = std::make_shared<FinishRecorder>();
  controller->setDelegate(recorder);
  // The tap is sent through a window, so the screen has to be the root of a visible one before its
  // button is looked up.
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->setRootViewController(controller);
  window->makeKeyAndVisible();

  auto done = accessibleElement(controller->view(), "Done");
  ASSERT_NE(done, nullptr);
  tapElement(*window, *done);
  ASSERT_EQ(recorder->finished.size(), 1u);
  EXPECT_EQ(recorder->finished[0], controller);
}

}  // namespace
