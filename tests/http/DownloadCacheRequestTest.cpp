/*
 * Runs requests against a loopback server with a download cache attached and checks what is
 * stored, when a stored response answers, and when the server is asked again. The usual pattern is
 * to serve a path, fetch it so that its response is stored, serve something different under the
 * same path, and fetch again. The body received, didUseCachedResponse and the server's request
 * count then tell whether the answer came from disk or from the network. Other tests look at the
 * stored files themselves, a body file and a "cachedheaders" file for each URL, or damage them
 * between two fetches.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSNumber.h"
#include "tests/http/CacheTestSupport.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// As an Expires value this makes a response stale the moment it is stored, so a test of
// revalidation need not wait for time to pass.
constexpr const char* kPastDate = "Thu, 01 Jan 2015 00:00:00 GMT";

class DownloadCacheRequests : public DownloadCacheFixture {};

}  // namespace

TEST_F(DownloadCacheRequests, BodyIsStoredUnderTheExtensionOfTheURLsPath) {
  struct Case {
    std::string path;
    std::string extension;
  };
  // Script extensions, whatever their letter case, and paths without an extension are stored as
  // html: /page.PHP gives html. Other extensions keep the case of the URL, so /photo.JPG gives JPG
  // and not jpg.
  for (const Case& c : {Case{"/page.PHP", "html"}, Case{"/script.cgi", "html"}, Case{"/photo.JPG", "JPG"},
                        Case{"/data.json", "json"}, Case{"/plain", "html"}}) {
    serve(c.path, answer("body of " + c.path, {{"Cache-Control", "max-age=600"}}));
    auto get = fetch(c.path);
    ASSERT_FALSE(get->error()) << c.path;
    EXPECT_EQ(fileContents(storedFile(c.path, c.extension)), "body of " + c.path) << c.path;
    EXPECT_TRUE(std::filesystem::exists(storedFile(c.path, "cachedheaders"))) << c.path;
  }
}

TEST_F(DownloadCacheRequests, StoredHeadersCarryStatusAndExpiry) {
  serve("/kept", answer("kept", {{"Cache-Control", "max-age=600"}, {"X-Custom", "Value"}}));
  fetch("/kept");
  auto headers = cache->cachedResponseHeadersForURL(NSURL::URLWithString(server.url("/kept")));
  ASSERT_TRUE(headers);
  EXPECT_EQ(headers->objectForKey("X-Custom")->description(), "Value");
  // The status and the expiry must come back as numbers, not strings; a value of another type
  // makes the cast null and stops the test here.
  auto status = std::dynamic_pointer_cast<NSNumber>(headers->objectForKey(RQCachedResponseStatusCodeHeader));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->intValue(), 200);
  auto expires = std::dynamic_pointer_cast<NSNumber>(headers->objectForKey(RQCachedResponseExpiresHeader));
  ASSERT_TRUE(expires);
  // The expiry is an absolute time in seconds since 1970, the time of storing plus the max-age of
  // 600. The 30 seconds allow for the time between the fetch and this check.
  EXPECT_NEAR(expires->doubleValue(), NSDate::date()->timeIntervalSince1970() + 600, 30);
}

TEST_F(DownloadCacheRequests, ServersCachingHeadersDecideWhetherToStore) {
  struct Case {
    Headers headers;
    bool respect;
    bool stored;
  };
  const Case cases[] = {
      {{{"Cache-Control", "no-store"}}, true, false},
      {{{"Cache-Control", "No-Cache"}}, true, false},
      {{{"Pragma", "no-cache"}}, true, false},
      {{{"Cache-Control", "no-store"}}, false, true},
      {{{"Cache-Control", "private, no-cache"}}, true, true},
      {{{"Cache-Control", "max-age=60"}}, true, true},
      {{{"Cache-Control", "no-cache, no-store, must-revalidate"}}, true, false},
      {{{"Cache-Control", "max-age=60,NO-STORE"}}, true, false},
      {{{"Cache-Control", "no-store=1"}}, true, false},
      // A quoted argument is no directive of its own.
      {{{"Cache-Control", "private=\"Set-Cookie, no-store\", max-age=60"}}, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case has a path of its own, so a file stored by an earlier case cannot pass for this
    // one's.
    std::string path = "/caching-" + std::to_string(n++);
    // The setting stays on the cache between fetches, so every case sets it, true or false.
    cache->setShouldRespectCacheControlHeaders(c.respect);
    serve(path, answer("x", c.headers));
    auto get = fetch(path, RQCachePolicyRevalidateStale);
    ASSERT_FALSE(get->error()) << path;
    EXPECT_EQ(std::filesystem::exists(storedFile(path, "cachedheaders")), c.stored) << path;
  }
}

TEST_F(DownloadCacheRequests, ErrorStatusesAndNotModifiedAreNeverStored) {
  for (int status : {404, 304, 500}) {
    std::string path = "/status-" + std::to_string(status);
    // The max-age would let a 200 be stored, which leaves the status as the reason for storing
    // nothing. A 304 carries no body by the rules of HTTP, so its text is empty.
    auto response = answer(status == 304 ? "" : "failure page", {{"Cache-Control", "max-age=600"}});
    response.status = status;
    serve(path, response);
    fetch(path);
    // Neither half of an entry may appear: headers without a body, or a body without headers,
    // would be a damaged entry.
    EXPECT_FALSE(std::filesystem::exists(storedFile(path, "cachedheaders"))) << status;
    EXPECT_FALSE(std::filesystem::exists(storedFile(path, "html"))) << status;
  }
}

TEST_F(DownloadCacheRequests, PostNeverUsesTheCache) {
  serve("/form", answer("stored by GET", {{"Cache-Control", "max-age=600"}}));
  // A fresh entry has to exist first, so that the POST below has something it could wrongly take
  // or overwrite.
  fetch("/form");
  server.route("/form", [](const Request& request) { return Response::text("answer to " + request.method); });
  // The policy that favours stored responses most is the strictest check here: even so the POST
  // must reach the server.
  auto post = request("/form", RQCachePolicyPreferCache);
  post->setRequestMethod("POST");
  post->appendPostData(*NSData::dataWithString("field=1"));
  post->startSynchronous();
  ASSERT_FALSE(post->error());
  EXPECT_FALSE(post->didUseCachedResponse());
  EXPECT_EQ(post->responseString()->str(), "answer to POST");
  // The POST's answer did not replace the stored one.
  EXPECT_EQ(fileContents(storedFile("/form", "html")), "stored by GET");
}

TEST_F(DownloadCacheRequests, FreshEntryAnswersTheNextRequestWithoutTheNetwork) {
  serve("/fresh", answer("fresh body", {{"Cache-Control", "max-age=600"}, {"Content-Type", "text/plain"}}));
  auto first = fetch("/fresh");
  ASSERT_FALSE(first->error());
  EXPECT_FALSE(first->didUseCachedResponse());

  // The first request ran synchronously; this one goes through the main loop, so the cached answer
  // is also checked on the asynchronous road.
  auto second = request("/fresh");
  ASSERT_TRUE(runUntilReported(second));
  ASSERT_FALSE(second->error());
  // The test names no policy for this request, so this is the one it gets without asking.
  EXPECT_EQ(second->cachePolicy(), RQCachePolicyRevalidateStale);
  EXPECT_TRUE(second->didUseCachedResponse());
  EXPECT_EQ(second->responseStatusCode(), 200);
  EXPECT_EQ(second->responseString()->str(), "fresh body");
  // The count includes the first fetch, so one means that the second request never left the
  // client.
  EXPECT_EQ(requestsTo("/fresh"), 1);
}

TEST_F(DownloadCacheRequests, StaleEntryIsRevalidatedAndANotModifiedAnswerRenewsIt) {
  // Etag and Last-Modified are the two validators a later conditional request can send back; the
  // past Expires makes that request necessary.
  serve("/stale", answer("original body", {{"Etag", "\"v1\""},
                                            {"Last-Modified", "Wed, 01 Jan 2014 00:00:00 GMT"},
                                            {"Expires", kPastDate}}));
  fetch("/stale");
  // The route keeps every request it gets, so that the conditional fields can be read afterwards
  // and the number of revalidations counted.
  std::vector<Request> conditional;
  server.route("/stale", [&conditional](const Request& request) {
    conditional.push_back(request);
    auto response = Response::text("");
    response.status = 304;
    response.reason = "Not Modified";
    // Differs from anything the stored response said, so an expiry 900 seconds ahead can only come
    // from this 304.
    response.headers.push_back({"Cache-Control", "max-age=900"});
    return response;
  });

  auto again = request("/stale");
  ASSERT_TRUE(runUntilReported(again));
  ASSERT_FALSE(again->error());
  ASSERT_EQ(conditional.size(), 1u);
  // Each validator returns in its own field with its text unchanged, the quotes of the Etag
  // included.
  EXPECT_EQ(conditional[0].headers["if-none-match"], "\"v1\"");
  EXPECT_EQ(conditional[0].headers["if-modified-since"], "Wed, 01 Jan 2014 00:00:00 GMT");
  EXPECT_TRUE(again->didUseCachedResponse());
  // The caller sees the stored 200 and its body; the 304 stays between the client and the server.
  EXPECT_EQ(again->responseStatusCode(), 200);
  EXPECT_EQ(again->responseString()->str(), "original body");

  auto headers = cache->cachedResponseHeadersForURL(NSURL::URLWithString(server.url("/stale")));
  auto expires = std::dynamic_pointer_cast<NSNumber>(headers->objectForKey(RQCachedResponseExpiresHeader));
  ASSERT_TRUE(expires);
  EXPECT_NEAR(expires->doubleValue(), NSDate::date()->timeIntervalSince1970() + 900, 30);
  // Renewed, the entry now answers on its own.
  auto third = fetch("/stale");
  EXPECT_TRUE(third->didUseCachedResponse());
  EXPECT_EQ(conditional.size(), 1u);
}

TEST_F(DownloadCacheRequests, NotModifiedAnswerLetsItsConnectionServeTheNextRequest) {
  serve("/stale", answer("original body", {{"Etag", "\"v1\""}, {"Expires", kPastDate}}));
  serve("/other", answer("other body", {}));
  fetch("/stale");
  auto notModified = answer("", {{"Cache-Control", "max-age=900"}});
  // A 304 ends with its header and has no body to read. The client must see that the response is
  // over, or the connection could not be used again.
  notModified.status = 304;
  notModified.reason = "Not Modified";
  serve("/stale", notModified);

  auto again = request("/stale");
  ASSERT_TRUE(runUntilReported(again));
  ASSERT_FALSE(again->error());
  EXPECT_TRUE(again->didUseCachedResponse());
  // Waits until the network is idle, so that the connection is free before the next request looks
  // for one.
  EXPECT_TRUE(runMainLoopUntil([] { return !RQHTTPRequest::isNetworkInUse(); }, 1.5));

  auto next = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/other")));
  ASSERT_TRUE(runUntilReported(next));
  auto received = server.requests();
  ASSERT_EQ(received.size(), 3u);
  // The requests arrive in the order store, revalidation, other: index 1 is the one answered with
  // 304 and index 2 is the plain request after it. Equal connection values mean that both
  // travelled on one connection.
  EXPECT_EQ(received[2].connection, received[1].connection);
}

// Asked to revalidate every time, the request takes a new body the server
// sends in place of a stored one that is still fresh; only "not modified"
// is answered from the cache.
TEST_F(DownloadCacheRequests, RevalidatingAlwaysTakesTheNewBodyAndStoresItInPlace) {
  // The route reads body and etag while the server is running and the test changes them between
  // fetches. Holding the lock for both keeps a new body from going out with the old etag.
  std::mutex lock;
  std::string body = "the first version 21b";
  std::string etag = "\"v1\"";
  server.route("/revalidated", [&](const Request& request) {
    std::lock_guard<std::mutex> hold(lock);
    auto current = answer(body, {{"Etag", etag}, {"Cache-Control", "max-age=3600"}});
    // The count comes first because at() throws for a missing field, and the first fetch has
    // nothing stored to send one from.
    if (request.headers.count("if-none-match") && request.headers.at("if-none-match") == etag) {
      current = answer("", {{"Etag", etag}, {"Cache-Control", "max-age=3600"}});
      current.status = 304;
      current.reason = "Not Modified";
    }
    return current;
  });
  fetch("/revalidated", RQCachePolicyRevalidateAlways);
  {
    std::lock_guard<std::mutex> hold(lock);
    body = "the second version has 29 b.";
    etag = "\"v2\"";
  }
  // The entry still has most of its hour to live, but this request sends "v1" while the server now
  // holds "v2", so a full response comes back and replaces the stored one.
  auto changed = fetch("/revalidated", RQCachePolicyRevalidateAlways);
  ASSERT_FALSE(changed->error());
  EXPECT_FALSE(changed->didUseCachedResponse());
  EXPECT_EQ(changed->responseString()->str(), "the second version has 29 b.");
  EXPECT_EQ(fileContents(storedFile("/revalidated", "html")), "the second version has 29 b.");

  // This time "v2" matches and the server answers 304, so the body comes from the cache. That also
  // shows that the new etag was stored together with the new body.
  auto unchanged = fetch("/revalidated", RQCachePolicyRevalidateAlways);
  ASSERT_FALSE(unchanged->error());
  EXPECT_TRUE(unchanged->didUseCachedResponse());
  EXPECT_EQ(unchanged->responseString()->str(), "the second version has 29 b.");
  EXPECT_EQ(requestsTo("/revalidated"), 3);
}

// An entry kept for a response that varies with request fields answers only
// a request whose fields are the same; "Vary: *" is never answered.
TEST_F(DownloadCacheRequests, VaryKeepsAnswersForOtherRequestFieldsApart) {
  server.route("/greeting", [](const Request& request) {
    auto language = request.headers.count("accept-language") ? request.headers.at("accept-language") : "none";
    // The varying fields are listed in mixed letter case while the requests below send
    // "Accept-Language", so the names have to be compared without regard to case.
    return answer("greeting in " + language, {{"Vary", "Accept-Encoding, accept-language"},
                                              {"Cache-Control", "max-age=600"}});
  });
  server.route("/unique", [](const Request&) {
    return answer("unique", {{"Vary", "*"}, {"Cache-Control", "max-age=600"}});
  });
  struct Case {
    const char* path;
    const char* firstLanguage;  // nothing: no such field
    const char* secondLanguage;
    bool fromCache;
  };
  // A missing field counts as a value of its own: missing and missing match, while "en" and
  // missing do not. With "Vary: *" even two equal requests both go to the server.
  const Case cases[] = {
      {"/greeting", "en", "en", true},
      {"/greeting", "en", "de", false},
      {"/greeting", "en", nullptr, false},
      {"/greeting", nullptr, "de", false},
      {"/greeting", nullptr, nullptr, true},
      {"/unique", "en", "en", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + (c.firstLanguage ? c.firstLanguage : "-") + " then " +
                 (c.secondLanguage ? c.secondLanguage : "-"));
    // Several cases share one path, so the entry left by the case before has to go. The server's
    // count cannot be reset, so the difference from its value here is used.
    cache->clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
    int before = requestsTo(c.path);
    for (const char* language : {c.firstLanguage, c.secondLanguage}) {
      auto get = request(c.path);
      if (language) get->addRequestHeader("Accept-Language", language);
      get->startSynchronous();
      ASSERT_FALSE(get->error());
      if (std::string(c.path) == "/greeting") {
        // Checked for both requests, so an answer stored for another language shows up as wrong
        // text and not only as a wrong count.
        EXPECT_EQ(get->responseString()->str(), std::string("greeting in ") + (language ? language : "none"));
      }
    }
    // The first request of a case always reaches the server, as the cache was just cleared; the
    // second adds to the count only when the stored answer does not fit.
    EXPECT_EQ(requestsTo(c.path) - before, c.fromCache ? 1 : 2);
  }
}

TEST_F(DownloadCacheRequests, ChangedResourceReplacesTheStaleEntry) {
  serve("/changing", answer("old", {{"Etag", "\"v1\""}, {"Expires", kPastDate}}));
  fetch("/changing");
  // The server answers with a full 200 and a new Etag instead of a 304, so the old body must give
  // way both in the response and on disk.
  serve("/changing", answer("new", {{"Etag", "\"v2\""}, {"Cache-Control", "max-age=600"}}));
  auto again = fetch("/changing");
  EXPECT_FALSE(again->didUseCachedResponse());
  EXPECT_EQ(again->responseString()->str(), "new");
  EXPECT_EQ(fileContents(storedFile("/changing", "html")), "new");
}

TEST_F(DownloadCacheRequests, CacheOnlyWithNothingStoredCompletesEmptyWithoutTheNetwork) {
  // No route is set up for this path, and the empty request list below shows that the server was
  // not even asked.
  auto get = request("/never-stored", RQCachePolicyCacheOnly);
  ASSERT_TRUE(runUntilReported(get));
  EXPECT_FALSE(get->error());
  EXPECT_TRUE(get->complete());
  // Either no data object or one of length zero counts as empty.
  EXPECT_FALSE(get->responseData() && get->responseData()->length());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadCacheRequests, FailedRequestFallsBackToTheStoredResponse) {
  // Stale from the start, so the later fetches have to ask the server and meet the dropped
  // connection instead of being answered from a fresh entry.
  serve("/flaky", answer("kept for bad days", {{"Expires", kPastDate}}));
  fetch("/flaky");
  auto dropped = Response::text("");
  dropped.dropConnection = true;
  serve("/flaky", dropped);

  // Policies are flags and can be combined: the server is asked first, and the stored response is
  // used only when that fails.
  auto withFallback = fetch("/flaky", RQCachePolicyRevalidateStale | RQCachePolicyFallBackOnFailure);
  EXPECT_FALSE(withFallback->error());
  EXPECT_TRUE(withFallback->didUseCachedResponse());
  EXPECT_EQ(withFallback->responseString()->str(), "kept for bad days");

  // The same stale entry and the same failure without the fallback flag end in an error, so it is
  // the flag that allowed the stored answer.
  auto without = fetch("/flaky", RQCachePolicyRevalidateStale);
  EXPECT_TRUE(without->error());
}

TEST_F(DownloadCacheRequests, CompressedResponseIsKeptInflated) {
  std::string text(4000, 'z');
  serve("/packed", answer(gzipped(text), {{"Content-Encoding", "gzip"}, {"Cache-Control", "max-age=600"}}));
  fetch("/packed");
  // The file holds the 4000 inflated bytes, not the gzip stream that was sent.
  EXPECT_EQ(fileContents(storedFile("/packed", "html")), text);
  auto again = fetch("/packed");
  EXPECT_TRUE(again->didUseCachedResponse());
  // The stored body is no longer compressed, so the header naming the coding must be gone as well;
  // a reader that believed it would try to inflate plain text.
  EXPECT_FALSE(again->responseHeaders()->objectForKey("Content-Encoding"));
  EXPECT_EQ(again->responseString()->str(), text);
}

TEST_F(DownloadCacheRequests, PermanentEntriesOutliveTheSession) {
  serve("/lasting", answer("lasting", {{"Cache-Control", "max-age=600"}}));
  auto get = request("/lasting");
  // The storage policy belongs to the request, so two requests sharing one cache can store in
  // different places.
  get->setCacheStoragePolicy(RQCacheStoragePermanent);
  get->startSynchronous();
  EXPECT_TRUE(std::filesystem::exists(storedFile("/lasting", "html", "PermanentStore")));
  serve("/brief", answer("brief", {{"Cache-Control", "max-age=600"}}));
  fetch("/brief");

  // Clears the session entries only. Both entries are still fresh, so where each was stored
  // decides which one survives.
  cache->clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
  EXPECT_TRUE(fetch("/lasting")->didUseCachedResponse());
  EXPECT_FALSE(fetch("/brief")->didUseCachedResponse());
}

TEST_F(DownloadCacheRequests, DamagedEntriesOnDiskAreMissesAndFetchedAfresh) {
  struct Case {
    const char* what;
    // Gets the paths of the two files of an entry, the headers first and the body second, and
    // spoils one of them.
    std::function<void(const std::string& headers, const std::string& body)> damage;
  };
  const Case cases[] = {
      {"body cut short", [](const std::string&, const std::string& body) { writeFile(body, "original bo"); }},
      {"body altered to a longer one",
       [](const std::string&, const std::string& body) { writeFile(body, "original body, and more"); }},
      {"body removed", [](const std::string&, const std::string& body) { std::filesystem::remove(body); }},
      {"headers cut in half",
       [](const std::string& headers, const std::string&) {
         std::string text = fileContents(headers);
         writeFile(headers, text.substr(0, text.size() / 2));
       }},
      {"headers not a property list", [](const std::string& headers, const std::string&) { writeFile(headers, "{]"); }},
      {"headers without the status",
       [](const std::string& headers, const std::string&) {
         writeFile(headers,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>X-RQHTTPRequest-Expires</key><real>9999999999</real></dict></plist>\n");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = "/damaged-" + std::to_string(n++);
    serve(path, answer("original body", {{"Cache-Control", "max-age=600"}}));
    fetch(path);
    c.damage(storedFile(path, "cachedheaders"), storedFile(path, "html"));

    // Not even a cache-only request takes the damaged entry.
    auto cacheOnly = fetch(path, RQCachePolicyCacheOnly);
    EXPECT_FALSE(cacheOnly->responseData() && cacheOnly->responseData()->length()) << c.what;

    // A body different from the stored one, so that an answer taken from the damaged entry could
    // not pass for a fresh one.
    serve(path, answer("fresh body", {{"Cache-Control", "max-age=600"}}));
    auto again = fetch(path);
    EXPECT_FALSE(again->error()) << c.what;
    EXPECT_FALSE(again->didUseCachedResponse()) << c.what;
    EXPECT_EQ(again->responseString()->str(), "fresh body") << c.what;
    // The store and the fetch afresh make two; the cache-only request in between must not have
    // reached the server.
    EXPECT_EQ(requestsTo(path), 2) << c.what;
    // The fetch afresh has to repair the entry, not just go round it, so the next request is
    // answered from the cache again.
    EXPECT_TRUE(fetch(path)->didUseCachedResponse()) << c.what;
  }
}

TEST_F(DownloadCacheRequests, ConcurrentStoresAndReadsOfOneURLServeOnlyWholeBodies) {
  std::string body(200000, '\0');
  // The pattern runs from 'a' to 'w' and repeats every 23 bytes, so a body with a piece missing,
  // doubled or moved by an amount that is not a multiple of 23 differs from the original.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  serve("/shared", answer(body, {{"Cache-Control", "max-age=600"}}));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Three threads of each kind make eight requests each, 48 in all, on a single entry.
  for (int t = 0; t < 6; ++t) {
    // Half always fetch and store; half read whatever is stored.
    int policy = t % 2 ? RQCachePolicyNoRead : RQCachePolicyPreferCache;
    // The policy changes with every turn of the loop, so it is captured by value. The rest is
    // captured by reference and stays valid because the threads are joined before the test
    // returns.
    threads.emplace_back([&, policy] {
      for (int i = 0; i < 8; ++i) {
        auto get = request("/shared", policy);
        get->startSynchronous();
        auto data = get->responseData();
        // An error, missing data and a body that is not whole all count as wrong. The counter is
        // atomic because all six threads may add to it at once.
        if (get->error() || !data || data->toString() != body) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(DownloadCacheRequests, RevalidateAlwaysAsksTheServerEvenForAFreshEntry) {
  serve("/asked", answer("first", {{"Etag", "\"a\""}, {"Cache-Control", "max-age=600"}}));
  fetch("/asked");
  // This 304 brings no caching headers of its own; it only confirms the entry, which must still
  // answer.
  auto notModified = Response::text("");
  notModified.status = 304;
  notModified.reason = "Not Modified";
  serve("/asked", notModified);
  auto get = fetch("/asked", RQCachePolicyRevalidateAlways);
  EXPECT_EQ(requestsTo("/asked"), 2);
  // The last request received is the revalidation, and it names the stored Etag although the entry
  // has ten minutes to live.
  EXPECT_EQ(server.requests().back().headers["if-none-match"], "\"a\"");
  EXPECT_TRUE(get->didUseCachedResponse());
  EXPECT_EQ(get->responseString()->str(), "first");
}

TEST_F(DownloadCacheRequests, RemovedEntryIsFetchedAgain) {
  serve("/removed", answer("body", {{"Cache-Control", "max-age=600"}}));
  auto first = fetch("/removed");
  // The entry is found from the finished request. Both of its files must go, since one left behind
  // would be half an entry.
  cache->removeCachedDataForRequest(first.get());
  EXPECT_FALSE(std::filesystem::exists(storedFile("/removed", "html")));
  EXPECT_FALSE(std::filesystem::exists(storedFile("/removed", "cachedheaders")));
  EXPECT_FALSE(fetch("/removed")->didUseCachedResponse());
  EXPECT_EQ(requestsTo("/removed"), 2);
}

TEST_F(DownloadCacheRequests, StoredRedirectIsFollowedFromTheCache) {
  // The Location has only a path, so it has to be resolved against the URL the redirect came from,
  // also when it is read back from the cache.
  auto moved = answer("", {{"Location", "/new-home"}, {"Cache-Control", "max-age=600"}});
  moved.status = 301;
  moved.reason = "Moved Permanently";
  serve("/old-home", moved);
  serve("/new-home", answer("at the new home", {{"Cache-Control", "max-age=600"}}));
  // This fetch makes two requests and stores two entries: the 301 under the old path and the body
  // under the new one.
  ASSERT_EQ(fetch("/old-home")->responseString()->str(), "at the new home");

  auto again = fetch("/old-home");
  ASSERT_FALSE(again->error());
  EXPECT_EQ(again->responseString()->str(), "at the new home");
  EXPECT_TRUE(again->didUseCachedResponse());
  // Both steps of the second fetch come from the cache, the redirect and its target, so each path
  // still counts the single request of the first fetch.
  EXPECT_EQ(requestsTo("/old-home"), 1);
  EXPECT_EQ(requestsTo("/new-home"), 1);
}

TEST_F(DownloadCacheRequests, EmptyBodyReplacesAStoredOne) {
  serve("/emptied", answer("something", {{"Expires", kPastDate}}));
  fetch("/emptied");
  // A successful response of zero length is still a response: it has to replace "something", not
  // leave it in place.
  serve("/emptied", answer("", {{"Cache-Control", "max-age=600"}}));
  EXPECT_EQ(fetch("/emptied")->responseString()->str(), "");
  auto again = fetch("/emptied");
  // The stored empty body answers like any other. Were it taken for a missing entry, the count
  // below would be three.
  EXPECT_TRUE(again->didUseCachedResponse());
  EXPECT_EQ(again->responseString()->str(), "");
  EXPECT_EQ(requestsTo("/emptied"), 2);
}

TEST_F(DownloadCacheRequests, BodyDownloadedToAFileIsCopiedIntoTheCache) {
  serve("/file.bin", answer("downloaded to a file", {{"Cache-Control", "max-age=600"}}));
  std::string destination = folder.path() + "/downloaded.bin";
  auto get = request("/file.bin");
  get->setDownloadDestinationPath(destination);
  get->startSynchronous();
  ASSERT_FALSE(get->error());
  EXPECT_EQ(fileContents(destination), "downloaded to a file");
  // The cache keeps a copy of its own beside the file at the destination, so both must hold the
  // body once the request ends.
  EXPECT_EQ(fileContents(storedFile("/file.bin", "bin")), "downloaded to a file");

  auto again = request("/file.bin");
  again->setDownloadDestinationPath(destination);
  again->startSynchronous();
  EXPECT_TRUE(again->didUseCachedResponse());
  // Read through the path the request reports after a cached answer, which need not be the
  // destination that was set.
  EXPECT_EQ(fileContents(again->downloadDestinationPath()), "downloaded to a file");
  EXPECT_EQ(requestsTo("/file.bin"), 1);
}
