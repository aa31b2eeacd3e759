#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/web/UIWebView.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

constexpr const char* kClaimedScript = "window.scriptFrom = 'protocol';";

// What the registered class was asked and did, from whichever threads.
struct ProtocolLog {
  struct Question {
    std::string url;
    std::string referer;
    std::string mainDocumentURL;
    std::thread::id thread;
  };

  void asked(const std::shared_ptr<NSURLRequest>& request) {
    std::lock_guard<std::mutex> lock(mutex);
    questions.push_back({request->URL() ? request->URL()->absoluteString() : "",
                         request->valueForHTTPHeaderField("Referer").value_or(""),
                         request->mainDocumentURL() ? request->mainDocumentURL()->absoluteString() : "",
                         std::this_thread::get_id()});
  }
  void started() {
    std::lock_guard<std::mutex> lock(mutex);
    loadingThreads.push_back(std::this_thread::get_id());
  }
  std::vector<Question> questionsAbout(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Question> found;
    std::copy_if(questions.begin(), questions.end(), std::back_inserter(found),
                 [&](const Question& question) { return question.url == url; });
    return found;
  }
  std::vector<Question> allQuestions() {
    std::lock_guard<std::mutex> lock(mutex);
    return questions;
  }
  std::vector<std::thread::id> allLoadingThreads() {
    std::lock_guard<std::mutex> lock(mutex);
    return loadingThreads;
  }

  std::mutex mutex;
  std::vector<Question> questions;
  std::vector<std::thread::id> loadingThreads;
};

// What the protocol answers the requests it claims with.
struct ScriptAnswer {
  bool fails = false;
  std::string script = kClaimedScript;
  std::string textEncodingName;
};

// Answers the requests it claims with a script, or fails them, as a script
// interceptor does.
class ScriptProtocol : public NSURLProtocol {
 public:
  ScriptProtocol(std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client,
                 std::shared_ptr<ProtocolLog> log, ScriptAnswer answer)
      : NSURLProtocol(std::move(request), std::move(client)), log_(std::move(log)), answer_(std::move(answer)) {}

  void startLoading() override {
    log_->started();
    if (answer_.fails) {
      client()->URLProtocolDidFailWithError(*this, NSError::errorWithDomain(NSCocoaErrorDomain, -1000));
      return;
    }
    auto response = std::make_shared<NSURLResponse>(request()->URL(), "application/javascript",
                                                    static_cast<long long>(answer_.script.size()),
                                                    answer_.textEncodingName);
    client()->URLProtocolDidReceiveResponse(*this, response, NSURLCacheStorageAllowed);
    client()->URLProtocolDidLoadData(*this, NSData::dataWithString(answer_.script));
    client()->URLProtocolDidFinishLoading(*this);
  }

 private:
  std::shared_ptr<ProtocolLog> log_;
  ScriptAnswer answer_;
};

class ProtocolLoadCounter : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++ended; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++ended; }
  int ended = 0;
};

// Adds two scripts once it runs, as a creative adds the script it needs:
// one for the protocol to claim, one that it leaves to the network.
const std::string kAdPage = R"(<html><body><script>
window.results = [];
function add(src, label) {
  var script = document.createElement('script');
  script.onload = function () { results.push(label + ':load'); };
  script.onerror = function () { results.push(label + ':error'); };
  script.src = src;
  document.body.appendChild(script);
}
add('sub/mraid.js', 'mraid');
add('sub/other.js', 'other');
</script></body></html>)";

class URLProtocolWebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    server.route("/ad/page.html", [](const auto&) { return HTTPTestServer::Response::text(kAdPage, "text/html"); });
    server.route("/ad/sub/other.js", [](const auto&) {
      return HTTPTestServer::Response::text("window.otherFrom = 'network';", "application/javascript");
    });
    server.route("/ad/sub/mraid.js", [](const auto&) {
      return HTTPTestServer::Response::text("window.scriptFrom = 'network';", "application/javascript");
    });
    server.route("/ad/moved.html", [this](const auto&) { return redirectTo(server.url("/ad/page.html")); });
    webView = std::make_shared<UIWebView>();
    webView->setPageSize(320, 200);
    webView->setDelegate(loads);
  }

  void TearDown() override { NSURLProtocol::unregisterClass(kIdentity); }

  static HTTPTestServer::Response redirectTo(const std::string& location) {
    HTTPTestServer::Response response;
    response.status = 302;
    response.reason = "Found";
    response.headers = {{"Location", location}};
    return response;
  }

  // Claims the requests whose last path component is one of the names. A
  // request named stalledName is decided only after kStalledDecision.
  void registerScriptProtocol(ScriptAnswer answer = {}, std::vector<std::string> claimedNames = {"mraid.js"},
                              std::string stalledName = "") {
    NSURLProtocol::registerClass(NSURLProtocol::Class{
        kIdentity,
        [log = log, claimedNames, stalledName](const std::shared_ptr<NSURLRequest>& request) {
          log->asked(request);
          const std::string url = request->URL() ? request->URL()->absoluteString() : "";
          const std::string path = url.substr(0, url.find_first_of("?#"));
          const std::string name = path.substr(path.find_last_of('/') + 1);
          if (name == stalledName) std::this_thread::sleep_for(kStalledDecision);
          return std::find(claimedNames.begin(), claimedNames.end(), name) != claimedNames.end();
        },
        &NSURLProtocol::canonicalRequestForRequest,
        [log = log, answer](std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client) {
          return std::static_pointer_cast<NSURLProtocol>(
              std::make_shared<ScriptProtocol>(std::move(request), std::move(client), log, answer));
        }});
  }

  // Loads and waits until the load has ended and the page's scripts have
  // reported as many outcomes.
  void load(const std::function<void()>& start, int outcomes) {
    const int endedBefore = loads->ended;
    start();
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return loads->ended > endedBefore; }));
    ASSERT_TRUE(spinMainContextUntilInTime([&] {
      return webView->stringByEvaluatingJavaScriptFromString("window.results && results.length") ==
             std::to_string(outcomes);
    }));
  }

  void loadHTML(const std::string& html, const std::string& baseURL, int outcomes) {
    load([&] { webView->loadHTMLString(html, NSURL::URLWithString(baseURL)); }, outcomes);
  }

  void loadAdPage(bool fromText, const std::string& address) {
    if (fromText) {
      loadHTML(kAdPage, address, 2);
    } else {
      load([&] { webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(address))); }, 2);
    }
  }

  std::string scriptOutcomes() { return webView->stringByEvaluatingJavaScriptFromString("results.sort().join()"); }

  std::vector<HTTPTestServer::Request> serverRequestsFor(const std::string& path) {
    std::vector<HTTPTestServer::Request> found;
    for (const auto& request : server.requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  static constexpr const char* kIdentity = "ScriptProtocol";
  // Longer than a web process waits for the application to decide (10 s).
  static constexpr std::chrono::seconds kStalledDecision{12};
  HTTPTestServer server;
  std::shared_ptr<ProtocolLog> log = std::make_shared<ProtocolLog>();
  std::shared_ptr<UIWebView> webView;
  std::shared_ptr<ProtocolLoadCounter> loads = std::make_shared<ProtocolLoadCounter>();
};

struct PageLoad {
  const char* name;
  bool fromText;
  const char* address;  // the path that is loaded
  const char* pagePath;  // the path of the page it shows
};

// Whatever brings the page, its script added later is answered by the
// protocol, which sees the page named as the referer, and the other script
// reaches the server with the engine's own referer.
TEST_F(URLProtocolWebViewTest, ClaimedScriptAddedByThePageRunsFromTheProtocol) {
  const std::vector<PageLoad> loads = {
      {"request", false, "/ad/page.html", "/ad/page.html"},
      {"text with a base URL", true, "/ad/page.html", "/ad/page.html"},
      {"request redirected", false, "/ad/moved.html", "/ad/page.html"},
  };
  registerScriptProtocol();
  for (const PageLoad& load : loads) {
    SCOPED_TRACE(load.name);
    const std::size_t askedBefore = log->questionsAbout(server.url("/ad/sub/mraid.js")).size();
    const std::size_t otherBefore = serverRequestsFor("/ad/sub/other.js").size();
    loadAdPage(load.fromText, server.url(load.address));

    EXPECT_EQ(scriptOutcomes(), "mraid:load,other:load");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "protocol");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.otherFrom"), "network");
    const std::string pageURL = server.url(load.pagePath);
    std::vector<ProtocolLog::Question> asked = log->questionsAbout(server.url("/ad/sub/mraid.js"));
    ASSERT_EQ(asked.size(), askedBefore + 1);
    EXPECT_EQ(asked.back().referer, pageURL);
    EXPECT_EQ(asked.back().mainDocumentURL, pageURL);
    std::vector<HTTPTestServer::Request> other = serverRequestsFor("/ad/sub/other.js");
    ASSERT_EQ(other.size(), otherBefore + 1);
    EXPECT_EQ(other.back().headers["referer"], pageURL);
  }
  EXPECT_TRUE(serverRequestsFor("/ad/sub/mraid.js").empty());
}

// The engine would name only the page's origin to another origin; the
// classes still see the page's whole address, which tells ad pages apart.
TEST_F(URLProtocolWebViewTest, ClaimedScriptOfAnotherOriginSeesThePagesWholeAddressAsReferer) {
  HTTPTestServer scriptHost;
  const std::string scriptURL = scriptHost.url("/elsewhere/mraid.js");
  const std::string page = "<html><body><script>window.results = [];"
                           "var script = document.createElement('script');"
                           "script.onload = function () { results.push('mraid:load'); };"
                           "script.onerror = function () { results.push('mraid:error'); };"
                           "script.src = '" + scriptURL + "'; document.body.appendChild(script);"
                           "</script></body></html>";
  server.route("/ad/cross.html", [page](const auto&) { return HTTPTestServer::Response::text(page, "text/html"); });
  registerScriptProtocol();
  const std::string pageURL = server.url("/ad/cross.html");
  load([&] { webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(pageURL))); }, 1);

  EXPECT_EQ(scriptOutcomes(), "mraid:load");
  std::vector<ProtocolLog::Question> asked = log->questionsAbout(scriptURL);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.back().referer, pageURL);
}

TEST_F(URLProtocolWebViewTest, FailedProtocolLoadFiresTheScriptsErrorEvent) {
  ScriptAnswer failure;
  failure.fails = true;
  registerScriptProtocol(failure);
  loadAdPage(false, server.url("/ad/page.html"));

  EXPECT_EQ(scriptOutcomes(), "mraid:error,other:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("typeof window.scriptFrom"), "undefined");
  EXPECT_TRUE(serverRequestsFor("/ad/sub/mraid.js").empty());
}

// The page is UTF-8; the claimed script is decoded as its protocol says.
TEST_F(URLProtocolWebViewTest, ClaimedScriptIsDecodedInTheProtocolsTextEncoding) {
  ScriptAnswer latin1;
  latin1.script = "window.scriptFrom = 'caf\xe9';";
  latin1.textEncodingName = "iso-8859-1";
  registerScriptProtocol(latin1);
  loadHTML("<html><head><meta charset='utf-8'></head><body>" + kAdPage.substr(12), server.url("/ad/page.html"), 2);

  EXPECT_EQ(scriptOutcomes(), "mraid:load,other:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "caf\xc3\xa9");
}

TEST_F(URLProtocolWebViewTest, ProtocolsAreAskedAndStartedOffTheMainThread) {
  registerScriptProtocol();
  loadAdPage(false, server.url("/ad/page.html"));

  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<ProtocolLog::Question> asked = log->allQuestions();
  ASSERT_FALSE(asked.empty());
  for (const auto& question : asked) EXPECT_NE(question.thread, mainThread) << question.url;
  std::vector<std::thread::id> loading = log->allLoadingThreads();
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_NE(loading.front(), mainThread);
}

// Every load of a claimed address is the class's, whatever the engine kept:
// the same page again in one view, and in the next view, which works in the
// web process the first one left, each start an instance of their own.
TEST_F(URLProtocolWebViewTest, EachLoadOfAClaimedAddressStartsTheProtocolAgain) {
  registerScriptProtocol();
  loadAdPage(false, server.url("/ad/page.html"));
  loadAdPage(false, server.url("/ad/page.html"));
  loadAdPage(true, server.url("/ad/page.html"));
  EXPECT_EQ(log->allLoadingThreads().size(), 3u);

  webView = nullptr;
  spinMainContextUntil([] { return false; }, 0.5);  // its process comes back for the next view
  webView = std::make_shared<UIWebView>();
  webView->setPageSize(320, 200);
  webView->setDelegate(loads);
  loadAdPage(false, server.url("/ad/page.html"));

  EXPECT_EQ(scriptOutcomes(), "mraid:load,other:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "protocol");
  EXPECT_EQ(log->allLoadingThreads().size(), 4u);
  EXPECT_TRUE(serverRequestsFor("/ad/sub/mraid.js").empty());
}

// A class that decides too slowly for the web process (a busy machine) is
// given up on for that request alone, which goes to the network: the
// process's next requests are asked about again, and its pages still get
// what the class claims.
TEST_F(URLProtocolWebViewTest, ARequestGivenUpOnLeavesTheProtocolToTheNextOnes) {
  server.route("/ad/sub/stalled.js", [](const auto&) {
    return HTTPTestServer::Response::text("window.stalledFrom = 'network';", "application/javascript");
  });
  registerScriptProtocol({}, {"mraid.js", "stalled.js"}, "stalled.js");
  std::string stalledPage = kAdPage;
  stalledPage.replace(stalledPage.find("add('sub/mraid.js', 'mraid');"), 29, "");
  stalledPage.replace(stalledPage.find("add('sub/other.js', 'other');"), 29, "add('sub/stalled.js', 'stalled');");
  const double patienceAndMore = kDeadlineSeconds + kStalledDecision.count();
  const int endedBefore = loads->ended;
  webView->loadHTMLString(stalledPage, NSURL::URLWithString(server.url("/ad/page.html")));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return loads->ended > endedBefore; }, patienceAndMore));
  ASSERT_EQ(webView->stringByEvaluatingJavaScriptFromString("results.join()"), "stalled:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.stalledFrom"), "network");

  loadAdPage(false, server.url("/ad/page.html"));
  EXPECT_EQ(scriptOutcomes(), "mraid:load,other:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "protocol");
  EXPECT_TRUE(serverRequestsFor("/ad/sub/mraid.js").empty());
}

// A page is not taken from its own navigation: a class that would claim the
// page's address still leaves the document to the network.
TEST_F(URLProtocolWebViewTest, ThePagesOwnDocumentIsNotAsked) {
  registerScriptProtocol({}, {"mraid.js", "moved.html", "page.html"});
  loadAdPage(false, server.url("/ad/moved.html"));

  EXPECT_TRUE(log->questionsAbout(server.url("/ad/moved.html")).empty());
  EXPECT_TRUE(log->questionsAbout(server.url("/ad/page.html")).empty());
  EXPECT_EQ(serverRequestsFor("/ad/page.html").size(), 1u);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("location.href"), server.url("/ad/page.html"));
}

// A script whose address the server redirects to one the protocol claims
// is asked about again at the new address. The engine does not follow a
// redirect from the network to the application's own scheme, so the script
// fails rather than run what the network would have sent.
TEST_F(URLProtocolWebViewTest, ScriptRedirectedToAClaimedAddressIsClaimedAndNeverFetched) {
  server.route("/ad/hop.js", [this](const auto&) { return redirectTo(server.url("/ad/sub/mraid.js")); });
  registerScriptProtocol();
  loadHTML(R"(<html><body><script>
window.results = [];
var script = document.createElement('script');
script.onload = function () { results.push('load'); };
script.onerror = function () { results.push('error'); };
script.src = 'hop.js';
document.body.appendChild(script);
</script></body></html>)", server.url("/ad/page.html"), 1);

  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("results.join()"), "error");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("typeof window.scriptFrom"), "undefined");
  EXPECT_TRUE(log->allLoadingThreads().empty());
  EXPECT_EQ(log->questionsAbout(server.url("/ad/hop.js")).size(), 1u);
  std::vector<ProtocolLog::Question> asked = log->questionsAbout(server.url("/ad/sub/mraid.js"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().mainDocumentURL, server.url("/ad/page.html"));
  EXPECT_EQ(serverRequestsFor("/ad/hop.js").size(), 1u);
  EXPECT_TRUE(serverRequestsFor("/ad/sub/mraid.js").empty());
}

// The engine may keep what the protocol answered for an address, so the
// second page is one whose scripts have addresses of their own.
TEST_F(URLProtocolWebViewTest, AfterUnregisteringPagesLoadEverythingFromTheNetwork) {
  server.route("/again/page.html", [](const auto&) { return HTTPTestServer::Response::text(kAdPage, "text/html"); });
  server.route("/again/sub/other.js", [](const auto&) { return HTTPTestServer::Response::text("", "text/javascript"); });
  server.route("/again/sub/mraid.js", [](const auto&) {
    return HTTPTestServer::Response::text("window.scriptFrom = 'network';", "application/javascript");
  });
  registerScriptProtocol();
  loadAdPage(false, server.url("/ad/page.html"));
  ASSERT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "protocol");
  NSURLProtocol::unregisterClass(kIdentity);
  const std::size_t askedBefore = log->allQuestions().size();

  loadAdPage(false, server.url("/again/page.html"));

  EXPECT_EQ(scriptOutcomes(), "mraid:load,other:load");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scriptFrom"), "network");
  EXPECT_EQ(log->allQuestions().size(), askedBefore);
  std::vector<HTTPTestServer::Request> fetched = serverRequestsFor("/again/sub/mraid.js");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched.front().headers["referer"], server.url("/again/page.html"));
}

}  // namespace
