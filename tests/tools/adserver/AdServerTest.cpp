/*
 * Drives the loopback ad server over real TCP connections and checks the raw text of its replies.
 * The fixture gives each test a server of its own, so ad numbers and request records start afresh.
 * A test first sets scripts, queued answers or replacement pages on the server object, then sends
 * a GET through get, which reads the port from the server's origin and lets fetch split the reply
 * into head and body. The scenario tests need no server: they turn names into response values and
 * inspect those.
 */
#include "tools/adserver/AdServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "tools/adserver/AdServerMRAID.h"
#include "tools/adserver/AdServerScenarios.h"

namespace {

// The head ends before the blank line and the body starts after it. When no blank line arrived,
// all that was received is in head; after a failed connect both are empty and complete stays
// false.
struct RawAnswer {
  std::string head;
  std::string body;
  bool complete = false;  // the connection closed within the wait
};

// One plain HTTP/1.0 exchange, read until the server closes or `waitMs` passes.
RawAnswer fetch(std::uint16_t port, const std::string& target, int waitMs = 5000) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  RawAnswer answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    // The wait starts anew for each piece of data. Running out of time leaves complete false but
    // keeps whatever had arrived, which is how a silent server is told from one that hung up.
    if (::poll(&readable, 1, waitMs) <= 0) break;
    char buffer[8192];
    long n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value a reset; both count as the connection having
    // ended. So complete does not promise that the body had its full length.
    if (n <= 0) {
      answer.complete = true;
      break;
    }
    all.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto split = all.find("\r\n\r\n");
  // Without a blank line, split is npos and substr takes the whole text; the body must then be
  // left alone, since npos + 4 would wrap round to a small offset.
  answer.head = all.substr(0, split);
  if (split != std::string::npos) answer.body = all.substr(split + 4);
  return answer;
}

std::uint16_t portOf(const std::string& origin) {
  return static_cast<std::uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1)));
}

class AdServerTest : public ::testing::Test {
 protected:
  RawAnswer get(const std::string& target, int waitMs = 5000) {
    return fetch(portOf(server.httpOrigin()), target, waitMs);
  }
  AdServer server;
};

TEST_F(AdServerTest, ServesTheSDKCorePageConfiguredForThisServer) {
  RawAnswer page = get(AdServer::kSDKCorePagePath);
  EXPECT_NE(page.head.find("200"), std::string::npos);
  // Each function must be defined on window by the page itself, under exactly this name.
  for (const char* function : {"ORMA_getSdkConstants", "ORMA_buildAdURL", "ORMA_updateActiveView", "ORMA_ReceiveMessage"}) {
    EXPECT_NE(page.body.find(std::string("window.") + function + " = function"), std::string::npos) << function;
  }
  EXPECT_NE(page.body.find("\"httpOrigin\":\"" + server.httpOrigin() + "\""), std::string::npos);
  // Once the server's own origin has been written into the page, no trace of this marker may be
  // left.
  EXPECT_EQ(page.body.find("ORMA_SERVER_CONFIGURATION"), std::string::npos);
  EXPECT_EQ(server.sdkCorePageURL(), "https://" + server.host() + AdServer::kSDKCorePagePath);
}

TEST_F(AdServerTest, PageScriptReachesThePageAndConstantsReplaceDefaults) {
  AdServer::PageScript script;
  script.answer = AdServer::PageAnswer::InvalidRequest;
  // The first constant replaces one that has a default, the second carries text that would end a
  // script element if it were written out unescaped.
  script.constants = {{"as_domains", "example.test"}, {"native_ad_support_url", "x</script>"}};
  server.setPageScript(script);
  std::string body = get(AdServer::kSDKCorePagePath).body;
  EXPECT_NE(body.find("\"answer\":\"invalidRequest\""), std::string::npos);
  EXPECT_NE(body.find("\"as_domains\":\"example.test\""), std::string::npos);
  // The default has to be gone, not merely joined by a second entry with the same key.
  EXPECT_EQ(body.find("\"as_domains\":\"127.0.0.1\""), std::string::npos);
  // A constant cannot close the page's script element.
  EXPECT_NE(body.find("x\\u003c/script>"), std::string::npos);
}

TEST_F(AdServerTest, EachAdGetsItsOwnNumberInItsTrackingURLs) {
  // Both requests use the same target, so only the server's own count can tell the ads apart. The
  // searches below match prefixes, where ad=1 would also be found in ad=10; two rounds keep the
  // numbers to one digit.
  for (int ad = 1; ad <= 2; ++ad) {
    RawAnswer answer = get(std::string(AdServer::kAdPath) + "?slotname=x");
    std::string number = std::to_string(ad);
    EXPECT_NE(answer.head.find("X-Orma-Tracking-Urls: " + server.httpOrigin() + "/pagead/imp?ad=" + number),
              std::string::npos);
    EXPECT_NE(answer.head.find("X-Orma-Click-Tracking-Urls: " + server.httpOrigin() + "/pagead/click?ad=" + number),
              std::string::npos);
    EXPECT_NE(answer.body.find(server.httpOrigin() + "/aclk?ad=" + number), std::string::npos);
  }
  EXPECT_EQ(server.adsServed(), 2);
}

TEST_F(AdServerTest, QueuedAnswersComeFirstAndInOrder) {
  server.queueAdResponse(AdServer::status(500));
  server.queueAdResponse(AdServer::emptyBody());
  EXPECT_NE(get(AdServer::kAdPath).head.find("HTTP/1.1 500"), std::string::npos);
  RawAnswer empty = get(AdServer::kAdPath);
  EXPECT_NE(empty.head.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_TRUE(empty.body.empty());
  // With the queue used up the server returns to its default ad. Its number is 3, not 1, because
  // the two queued answers were counted as well.
  EXPECT_NE(get(AdServer::kAdPath).body.find("Quorlin loopback ad 3"), std::string::npos);
}

TEST_F(AdServerTest, BrokenAnswersBreakTheConnection) {
  server.queueAdResponse(AdServer::brokenConnection());
  RawAnswer broken = get(AdServer::kAdPath);
  // The server closed the connection without sending a byte: complete is true, yet there is no
  // head.
  EXPECT_TRUE(broken.complete);
  EXPECT_TRUE(broken.head.empty());

  server.queueAdResponse(AdServer::cutShort(AdServer::htmlAd()));
  RawAnswer cut = get(AdServer::kAdPath);
  auto length = cut.head.find("Content-Length: ");
  ASSERT_NE(length, std::string::npos);
  // The header name with its colon and space is 16 characters long, and stoul stops at the
  // carriage return after the digits. Fewer body bytes than announced is what makes the answer cut
  // short.
  EXPECT_LT(cut.body.size(), std::stoul(cut.head.substr(length + 16)));
}

TEST_F(AdServerTest, APageThatNeverAnswersStaysSilentUntilTheServerStops) {
  server.setSDKCorePageResponse(AdServer::neverAnswers());
  // A short wait suffices, as no reply is expected. The false complete below shows that the
  // connection was still open, not closed without an answer.
  RawAnswer silent = get(AdServer::kSDKCorePagePath, 200);
  EXPECT_FALSE(silent.complete);
  EXPECT_TRUE(silent.head.empty());
  // An empty optional takes the replacement away and brings the configured page back.
  server.setSDKCorePageResponse(std::nullopt);
  EXPECT_NE(get(AdServer::kSDKCorePagePath).body.find("ORMA_buildAdURL"), std::string::npos);
}

TEST_F(AdServerTest, RecordsPingsAndTellsItsObserver) {
  // Atomic, so the count holds whichever thread the observer is called on.
  std::atomic<int> observed{0};
  server.setRequestObserver([&](const AdServer::RecordedRequest&) { ++observed; });
  EXPECT_NE(get("/pagead/imp?ad=7").head.find("204"), std::string::npos);
  get("/pagead/click?ad=7");
  get("/nothing/here");
  // Requests are looked up by path, while the record keeps the whole target with its query.
  auto impressions = server.requestsTo(AdServer::kImpressionPath);
  ASSERT_EQ(impressions.size(), 1u);
  EXPECT_EQ(impressions[0].target, "/pagead/imp?ad=7");
  EXPECT_EQ(server.requestsTo(AdServer::kClickPath).size(), 1u);
  // The unknown path is recorded too, which makes three.
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_FALSE(server.requests()[0].secure);
  // Read without any further wait, so the observer must have run by the time a reply has been read
  // to its end.
  EXPECT_EQ(observed.load(), 3);
}

TEST_F(AdServerTest, ClickThroughRedirectsToTheLandingPageWithItsQuery) {
  RawAnswer click = get("/aclk?ad=2&ai=abc");
  EXPECT_NE(click.head.find("302"), std::string::npos);
  // The query has to be carried over unchanged. fetch does not follow redirects, so the landing
  // page is asked for separately.
  EXPECT_NE(click.head.find("Location: /landing?ad=2&ai=abc"), std::string::npos);
  EXPECT_NE(get("/landing?ad=2").head.find("200"), std::string::npos);
}

TEST(AdServerScenarios, NamesMapToAnswers) {
  // The response that scenarios start from; "ok" has to give back its status of 200 without delay
  // or drop.
  AdServer::Response normal = AdServer::Response::text("normal");
  struct Case {
    const char* name;
    bool known;
    int status;
    int delayMs;
    bool drop;
    bool never;
  } cases[] = {
      {"ok", true, 200, 0, false, false},          {"status:404", true, 404, 0, false, false},
      {"status:99", false, 0, 0, false, false},    {"status:", false, 0, 0, false, false},
      {"slow:150", true, 200, 150, false, false},  {"slow:-1", false, 0, 0, false, false},
      {"slow:5x", false, 0, 0, false, false},      {"broken", true, 200, 0, true, false},
      {"never", true, 200, 0, false, true},        {"empty", true, 200, 0, false, false},
      {"bogus", false, 0, 0, false, false},
  };
  // The rejected rows cover a status out of range (99), a missing number, a negative delay and
  // trailing letters (5x). Their zeros are placeholders that are not compared, since the loop
  // moves on when there is no response.
  for (const auto& c : cases) {
    auto response = adServerScenario(c.name, normal);
    ASSERT_EQ(response.has_value(), c.known) << c.name;
    if (!response) continue;
    EXPECT_EQ(response->status, c.status) << c.name;
    EXPECT_EQ(response->delayMs, c.delayMs) << c.name;
    EXPECT_EQ(response->dropConnection, c.drop) << c.name;
    EXPECT_EQ(response->neverAnswer, c.never) << c.name;
  }
  EXPECT_EQ(adServerScenario("empty", normal)->body(), "");
  ASSERT_TRUE(adServerScenario("creative:hostile-omsg-flood", normal));
  EXPECT_NE(adServerScenario("creative:hostile-omsg-flood", normal)->body().find("omsg://flood/"), std::string::npos);
  EXPECT_FALSE(adServerScenario("creative:no-such-creative", normal));
  // A name that climbs out of the fixture directory must be refused, even if it could lead to an
  // existing file.
  EXPECT_FALSE(adServerScenario("creative:../CMakeLists", normal)) << "fixtures only";
  EXPECT_EQ(adServerPageAnswer("silent"), AdServer::PageAnswer::Silent);
  EXPECT_FALSE(adServerPageAnswer("loud"));
}

TEST(AdServerScenarios, TheInterstitialCreativesAreChosenByTheirOwnNames) {
  const AdServer::Response normal = AdServer::htmlAd();
  struct Case {
    const char* name;
    const char* inBody;  // nullptr: no such scenario
  };
  const Case cases[] = {
      {"interstitial-plain", "creativeClose"},
      {"interstitial-transparent", "transparentBackground=1"},
      {"interstitial-app-open", "Welcome ad"},
      {"interstitial-none-such", nullptr},
      {"interstitial-../banner", nullptr},
  };
  for (const auto& c : cases) {
    auto response = adServerScenario(c.name, normal);
    // Has to be an ASSERT: with a null inBody and an unexpected response, the search below would
    // be handed a null pointer.
    ASSERT_EQ(response.has_value(), c.inBody != nullptr) << c.name;
    if (response) {
      EXPECT_NE(response->body().find(c.inBody), std::string::npos) << c.name;
    }
  }
}

// Each kind's script is its own part followed by the shared core, and the
// page's constants point the client at them on this server.
TEST_F(AdServerTest, ServesTheMRAIDScriptOfEachKindAndNamesThemInTheConstants) {
  struct Kind {
    const char* path;
    const char* constant;
    // Text expected in the part that belongs to this kind, searched for literally, spaces
    // included.
    const char* kindPart;
  };
  const Kind kinds[] = {
      {kMRAIDBannerScriptPath, "mraid_banner_path", "placementType: \"inline\", readyState: \"default\""},
      {kMRAIDExpandedBannerScriptPath, "mraid_expanded_banner_path", "readyState: \"expanded\""},
      {kMRAIDInterstitialScriptPath, "mraid_interstitial_path", "placementType: \"interstitial\""},
  };
  const std::string page = get(AdServer::kSDKCorePagePath).body;
  for (const auto& kind : kinds) {
    RawAnswer script = get(kind.path);
    EXPECT_NE(script.head.find("200"), std::string::npos) << kind.path;
    EXPECT_NE(script.head.find("application/javascript"), std::string::npos) << kind.path;
    const auto part = script.body.find(kind.kindPart);
    const auto core = script.body.find("getVersion: function () { return \"2.0\"; }");
    EXPECT_NE(part, std::string::npos) << kind.path;
    // A missing core would be npos, the largest value, and would pass the order check below, so
    // its presence is checked on its own.
    EXPECT_NE(core, std::string::npos) << kind.path;
    EXPECT_LT(part, core) << "the kind is set before the core reads it: " << kind.path;
    // The constant holds a full URL: this server's origin, port included, followed by the script's
    // path.
    EXPECT_NE(page.find(std::string("\"") + kind.constant + "\":\"" + server.httpOrigin() + kind.path + "\""),
              std::string::npos)
        << kind.constant;
  }
  // A script path outside the three is not answered with some default script.
  EXPECT_NE(get("/mraid/v1/mraid.js").head.find("404"), std::string::npos);
}

}  // namespace
