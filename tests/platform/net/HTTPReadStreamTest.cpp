/*
 * Exercises HTTPReadStream over real sockets against test servers, including plain HTTP, TLS, an
 * HTTP proxy, a SOCKS proxy and a CONNECT tunnel. Most tests route a canned answer on a server,
 * wrap a request in an Exchange, start it, and turn the main run loop until the client has seen
 * the end or an error. They then compare what the client collected with what the server recorded.
 * The client is called only while the loop runs in a mode the stream is scheduled in, so setting
 * up, scheduling, opening and running the loop have to come in that order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HTTPReadStream.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/ConnectTestProxy.h"
#include "tests/support/servers/SOCKSTestProxy.h"
#include "tests/support/servers/WebTestServer.h"

namespace {

using Event = HTTPReadStream::Event;
// One bit per event kind, so the client hears of bytes, failure and end alike. Without the last
// two bits, finish() would have nothing to wait for.
constexpr unsigned kAllEvents = HTTPReadStream::HasBytesAvailable | HTTPReadStream::ErrorOccurred |
                                HTTPReadStream::EndEncountered;

// One exchange driven on the main run loop the way a client drives it: one
// read per bytes-available event.
struct Exchange {
  // With a body stream the request is sent from that stream; without one the message's own body,
  // if it has one, is sent. start() uses the stream unchecked, so the message must be one that can
  // be sent.
  explicit Exchange(std::shared_ptr<HTTPMessage> message, std::shared_ptr<NSInputStream> body = nullptr)
      : stream(body ? HTTPReadStream::streamForStreamedHTTPRequest(message, body)
                    : HTTPReadStream::streamForHTTPRequest(message)) {}
  // The exchange is returned before start() has run. That matters because start() stores the
  // object's address in the client, after which the exchange must stay where it is.
  static Exchange get(const std::string& url, const std::string& method = "GET") {
    return Exchange(HTTPMessage::requestMessage(method, NSURL::URLWithString(url)));
  }

  // The client is set before the stream is scheduled and opened, so no event can be missed. Pass
  // schedule as false when the test has put the stream in a run loop itself. The client captures
  // this, so the exchange must outlive the events. A failed open marks the test as failed but
  // returns only from here, not from the test.
  void start(const NSRunLoopMode& mode = NSDefaultRunLoopMode, bool schedule = true) {
    stream->setClient(kAllEvents, [this](HTTPReadStream& s, Event event) {
      events.push_back(event);
      if (event == HTTPReadStream::HasBytesAvailable) {
        // The header is taken at the first event and kept, before any of the body is read.
        if (!header) header = s.responseHeader();
        std::uint8_t buffer[16384];
        // One read per event, of at most 16384 bytes. A longer body therefore needs the stream to
        // signal again while bytes remain: 300000 bytes take at least 19 rounds.
        long n = s.read(buffer, sizeof buffer);
        // Zero bytes or the -1 of a failed read add nothing to the body.
        if (n > 0) body.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
      } else {
        // The end or an error may be the first event of all, as with an empty body. After a
        // refused connection the header stays null even here.
        if (!header) header = s.responseHeader();
        // The error is filled in for ErrorOccurred alone, so a null error after finish() means the
        // stream came to its ordinary end.
        if (event == HTTPReadStream::ErrorOccurred) error = s.streamError();
        ended = true;
      }
    });
    // Skipped for a stream that the test has scheduled in a mode of its own.
    if (schedule) stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), mode);
    ASSERT_TRUE(stream->open());
  }
  // Returns false if the wait runs out before the end or an error. The mode must be one the stream
  // is scheduled in, or no event can arrive.
  bool finish(const NSRunLoopMode& mode = NSDefaultRunLoopMode) {
    return runMainLoopUntil([this] { return ended; }, 20, mode);
  }
  std::string field(const std::string& name) const {
    auto value = header ? header->allHeaderFields()->objectForKey(name) : nullptr;
    return value ? value->description() : "<none>";
  }

  std::shared_ptr<HTTPReadStream> stream;
  // Kept in order of arrival; after finish() the last one tells how the exchange ended.
  std::vector<Event> events;
  std::string body;
  std::shared_ptr<HTTPMessage> header;
  NSErrorPtr error;
  // Set by the end and by an error alike; it is the condition finish() waits for.
  bool ended = false;
};

// "/slow" answers with four one-byte pieces 50 ms apart.
void routeSlowBody(HTTPTestServer& server) {
  server.route("/slow", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("");
    response.pieces = {"a", "b", "c", "d"};
    // Three pauses of 50 ms keep the body under way for about 150 ms after its first byte, which
    // leaves time to close the stream in the middle of it.
    response.pauseBetweenPiecesMs = 50;
    return response;
  });
}

class HTTPReadStreamTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the routes and the recorded requests start
  // empty every time.
  HTTPTestServer server;
};

TEST_F(HTTPReadStreamTest, DeliversStatusHeaderAndBodyAsSent) {
  server.route("/hello", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("hello world");
    response.status = 201;
    response.reason = "Created";
    response.headers.emplace_back("x-lower-case", "1");
    response.headers.emplace_back("ETag", "\"abc\"");
    response.headers.emplace_back("X-Orma-ActiveView", "on");
    response.headers.emplace_back("content-encoding", "identity");
    // Two fields of the same name, which the client is to see as one value joined by a comma.
    response.headers.emplace_back("Set-Cookie", "a=1");
    response.headers.emplace_back("Set-Cookie", "b=2");
    return response;
  });
  auto message = HTTPMessage::requestMessage("GET", NSURL::URLWithString(server.url("/hello?x=1")));
  message->setHeaderFieldValue("X-Custom", "value");
  // Set by the caller, so the stream must pass it on as it stands.
  message->setHeaderFieldValue("Accept-Encoding", "gzip");
  Exchange exchange(message);
  exchange.start();
  ASSERT_TRUE(exchange.finish());
  EXPECT_EQ(exchange.events.back(), HTTPReadStream::EndEncountered);
  EXPECT_EQ(exchange.body, "hello world");
  ASSERT_TRUE(exchange.header);
  EXPECT_EQ(exchange.header->responseStatusCode(), 201);
  EXPECT_EQ(exchange.header->responseStatusLine(), "HTTP/1.1 201 Created");
  EXPECT_EQ(exchange.header->version(), kHTTPVersion1_1);
  // Sent as "x-lower-case" and asked for in capitals. ETag and content-encoding are likewise
  // looked up in another spelling than the one sent.
  EXPECT_EQ(exchange.field("X-Lower-Case"), "1");
  EXPECT_EQ(exchange.field("Etag"), "\"abc\"");
  EXPECT_EQ(exchange.field("X-Orma-ActiveView"), "on");
  EXPECT_EQ(exchange.field("Content-Encoding"), "identity");
  // The server's own length field: "hello world" has 11 characters.
  EXPECT_EQ(exchange.field("Content-Length"), "11");
  EXPECT_EQ(exchange.field("Set-Cookie"), "a=1, b=2");
  // Having delivered the end, the stream is at its end but not yet closed; that takes a call to
  // close().
  EXPECT_EQ(exchange.stream->streamStatus(), NSStreamStatusAtEnd);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The query stays part of the target the server sees.
  EXPECT_EQ(requests[0].target, "/hello?x=1");
  EXPECT_EQ(requests[0].headers["x-custom"], "value");
  EXPECT_EQ(requests[0].headers["accept-encoding"], "gzip");
  // The request has no body and names no type, and the stream must not add one.
  EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
}

TEST_F(HTTPReadStreamTest, BodyFramingsAllArriveWhole) {
  // The length has to be given because the bytes contain zeros: without it the string would stop
  // after the first three of the 25.
  const std::string gzipBytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00", 25);
  std::string large(300000, 'x');
  // Every seventh byte gets a letter that depends on its position: index 0 is 'a', 7 is 'h', 28 is
  // 'c' again from 28 % 26 = 2. Pieces delivered in the wrong order would thus hardly pass for the
  // original.
  for (std::size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    HTTPTestServer::Response response;
    std::string expected;
  };
  auto chunked = HTTPTestServer::Response::text("");
  // The chunk sizes and separators belong to the framing; the client must receive just the three
  // texts, one after the other.
  chunked.pieces = {"first,", "second,", "third"};
  chunked.chunked = true;
  // The stream does not unpack: the expected body of this case is the compressed bytes themselves.
  auto compressed = HTTPTestServer::Response::text(gzipBytes, "text/plain");
  compressed.headers.emplace_back("Content-Encoding", "gzip");
  auto untilClose = HTTPTestServer::Response::text("ends when the server closes");
  // With no length and no chunks, the closing of the connection is the only mark of the body's
  // end, and must count as an end, not as an error.
  untilClose.omitContentLength = true;
  auto slow = HTTPTestServer::Response::text("");
  slow.pieces = {"a", "b", "c"};
  slow.pauseBetweenPiecesMs = 30;
  auto big = HTTPTestServer::Response::text(large);
  std::vector<Case> cases = {{"/chunked", chunked, "first,second,third"},
                             {"/gzip", compressed, gzipBytes},
                             {"/until-close", untilClose, "ends when the server closes"},
                             {"/slow", slow, "abc"},
                             {"/large", big, large}};
  for (const auto& c : cases) {
    // The handler holds its own copy of the response, since the server belongs to the fixture and
    // outlives this vector of cases.
    server.route(c.name, [response = c.response](const HTTPTestServer::Request&) { return response; });
    auto exchange = Exchange::get(server.url(c.name));
    exchange.start();
    ASSERT_TRUE(exchange.finish()) << c.name;
    EXPECT_EQ(exchange.events.back(), HTTPReadStream::EndEncountered) << c.name;
    // Compared as a truth value so that a failure prints the size and not 300000 characters.
    EXPECT_TRUE(exchange.body == c.expected) << c.name << ": " << exchange.body.size() << " bytes";
  }
}

TEST_F(HTTPReadStreamTest, NoBodyForHeadNoContentAndNotModified) {
  struct Case {
    const char* method;
    int status;
  } cases[] = {{"HEAD", 200}, {"GET", 204}, {"GET", 304}};
  for (const auto& c : cases) {
    // The same path is routed anew each round, with the status copied into the handler.
    server.route("/empty", [status = c.status](const HTTPTestServer::Request&) {
      // HTTP gives an answer to HEAD, and any 204 or 304, no body whatever its fields say. A
      // stream that waited for one would hang or take these bytes for content.
      auto response = HTTPTestServer::Response::text("a body that must not be read");
      response.status = status;
      return response;
    });
    auto exchange = Exchange::get(server.url("/empty"), c.method);
    exchange.start();
    ASSERT_TRUE(exchange.finish()) << c.method << " " << c.status;
    EXPECT_EQ(exchange.events.back(), HTTPReadStream::EndEncountered);
    EXPECT_EQ(exchange.body, "");
    ASSERT_TRUE(exchange.header);
    EXPECT_EQ(exchange.header->responseStatusCode(), c.status);
  }
}

// The 302 itself is handed to the client, Location included, and following it is left to the
// caller. The single recorded request shows that no second one went out.
TEST_F(HTTPReadStreamTest, NeverFollowsRedirects) {
  server.route("/moved", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("moved");
    response.status = 302;
    response.reason = "Found";
    response.headers.emplace_back("Location", "/elsewhere");
    return response;
  });
  auto exchange = Exchange::get(server.url("/moved"));
  exchange.start();
  ASSERT_TRUE(exchange.finish());
  EXPECT_EQ(exchange.header->responseStatusCode(), 302);
  EXPECT_EQ(exchange.field("Location"), "/elsewhere");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HTTPReadStreamTest, SendsBodiesFromMemoryAndFromStreams) {
  // Answers with the method and the body received, so one comparison covers both directions.
  server.route("/echo", [](const HTTPTestServer::Request& request) {
    return HTTPTestServer::Response::text(request.method + ":" + request.body);
  });
  const std::string payload(100000, 'p');

  auto post = HTTPMessage::requestMessage("POST", NSURL::URLWithString(server.url("/echo")));
  post->setBody(NSData::dataWithString(payload));
  Exchange fromMemory(post);
  fromMemory.start();
  ASSERT_TRUE(fromMemory.finish());
  EXPECT_EQ(fromMemory.body, "POST:" + payload);
  // Counts the bytes of the body alone: 100000 here, without the request line and header fields.
  EXPECT_EQ(fromMemory.stream->requestBytesWrittenCount(), payload.size());

  auto put = HTTPMessage::requestMessage("PUT", NSURL::URLWithString(server.url("/echo")));
  // The body comes from a stream, whose length is not announced, so the request goes out in
  // chunks, as the transfer-encoding check below shows.
  Exchange streamed(put, NSInputStream::inputStreamWithData(NSData::dataWithString("streamed body")));
  streamed.start();
  ASSERT_TRUE(streamed.finish());
  EXPECT_EQ(streamed.body, "PUT:streamed body");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers["content-length"], std::to_string(payload.size()));
  EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
  // Even a body of 100000 bytes is sent without first asking the server for leave to continue.
  EXPECT_EQ(requests[0].headers.count("expect"), 0u);
  EXPECT_EQ(requests[1].headers["transfer-encoding"], "chunked");
}

TEST_F(HTTPReadStreamTest, SharesConnectionsOnlyWithinOnePersistentID) {
  server.route("/r", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("ok"); });
  // Runs one request to its end and returns the exchange still holding its stream, so that its
  // claim on the connection lasts. The exchange is moved to the heap before start(), because the
  // client keeps its address. Both connection settings are likewise made before the stream opens.
  auto run = [&](bool persistent, std::optional<long> id) {
    auto exchange = std::make_shared<Exchange>(Exchange::get(server.url("/r")));
    exchange->stream->setAttemptPersistentConnection(persistent);
    exchange->stream->setPersistentConnectionID(id);
    exchange->start();
    EXPECT_TRUE(exchange->finish());
    return exchange;
  };
  auto first = run(true, 101);
  auto second = run(true, 101);  // takes over the first one's connection
  auto other = run(true, 102);   // never shares with id 101
  auto oneOff = run(false, std::nullopt);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  // Same id and one request after the other: the second travels on the connection the first has
  // left open.
  EXPECT_EQ(requests[0].connection, requests[1].connection);
  EXPECT_NE(requests[2].connection, requests[0].connection);
  EXPECT_NE(requests[3].connection, requests[0].connection);
  // The one-off request joins neither the connection of id 101 nor that of id 102.
  EXPECT_NE(requests[3].connection, requests[2].connection);

  // The one-off connection is closed at the end of its response; a group's
  // connection when its last stream is closed.
  EXPECT_TRUE(runMainLoopUntil([&] { return server.openConnections() == 2; }));
  // Of the two connections left, one belongs to id 101 and one to id 102. Closing both streams of
  // id 101 ends the first, while other, still open, holds the second, which leaves one.
  first->stream->close();
  second->stream->close();
  EXPECT_TRUE(runMainLoopUntil([&] { return server.openConnections() == 1; }));
}

TEST_F(HTTPReadStreamTest, NoEventsWhileUnscheduledAndNothingLost) {
  // 12 << 20 is 12582912 bytes, at least 768 reads of 16384.
  std::string large(12 << 20, 'z');  // more than the stream holds before pausing
  // Marks the start of each block of 4096 bytes with a digit that goes round after ten: block 0
  // gets '0', block 1 '1', block 10 '0' again. A lost or swapped block is likely to show.
  for (std::size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>('0' + (i / 4096) % 10);
  server.route("/large", [&](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text(large); });
  auto exchange = Exchange::get(server.url("/large"));
  // Scheduled before opening, in a mode that the default loop never runs; start() is then told not
  // to schedule.
  exchange.stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), "PrivateTestMode");
  exchange.start(NSDefaultRunLoopMode, false);
  runMainLoopFor(0.2);  // the default mode: not the stream's
  EXPECT_TRUE(exchange.events.empty());
  exchange.stream->removeFromRunLoop(NSRunLoop::mainRunLoop(), "PrivateTestMode");
  // The mode the stream has just left now runs, and must bring nothing either.
  runMainLoopFor(0.1, "PrivateTestMode");
  EXPECT_TRUE(exchange.events.empty());
  // Scheduling again has to deliver everything that gathered in the meantime, from the first byte
  // on, even though the stream had to pause the transfer.
  exchange.stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  ASSERT_TRUE(exchange.finish());
  EXPECT_EQ(exchange.events.back(), HTTPReadStream::EndEncountered);
  EXPECT_TRUE(exchange.body == large) << exchange.body.size();
}

TEST_F(HTTPReadStreamTest, CloseStopsEvents) {
  routeSlowBody(server);
  auto exchange = Exchange::get(server.url("/slow"));
  exchange.start();
  // Waits for the first piece, so that the close falls in the middle of the body.
  ASSERT_TRUE(runMainLoopUntil([&] { return !exchange.body.empty(); }));
  exchange.stream->close();
  // Counted after the close, since events up to then are legitimate; only later ones would be
  // wrong.
  auto seen = exchange.events.size();
  // Long enough for the remaining pieces of the slow body to have come.
  runMainLoopFor(0.3);
  EXPECT_EQ(exchange.events.size(), seen);
  EXPECT_EQ(exchange.stream->streamStatus(), NSStreamStatusClosed);
  std::uint8_t byte;
  // Reading from a closed stream is an error, not an end of data, which would be 0.
  EXPECT_EQ(exchange.stream->read(&byte, 1), -1);
}

// A kept connection's stream is closed by a request on another thread that
// takes the connection over, while the thread that used it may still be in
// the stream's client.
TEST_F(HTTPReadStreamTest, AnotherThreadMayCloseTheStreamWhileItsClientRuns) {
  routeSlowBody(server);
  auto stream = HTTPReadStream::streamForHTTPRequest(
      HTTPMessage::requestMessage("GET", NSURL::URLWithString(server.url("/slow"))));
  // Relaxed on purpose: the two threads must not synchronise through these
  // flags, so that the thread sanitizer sees any stream state both touch
  // without the stream's own locking.
  std::atomic<bool> inClient{false};
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    while (!inClient.load(std::memory_order_relaxed)) std::this_thread::yield();
    // Called while the main thread stands inside the client. close() must not wait for the client
    // to return, since the client in turn waits for close() to return: each would block the other
    // for good.
    stream->close();
    closed.store(true, std::memory_order_relaxed);
  });
  // A plain int will do, as it is touched only on the main thread: the client runs there from the
  // run loop.
  int events = 0;
  stream->setClient(kAllEvents, [&](HTTPReadStream&, Event) {
    ++events;
    // Lets the closer go on, then holds this thread in the client until close() has returned.
    inClient.store(true, std::memory_order_relaxed);
    while (!closed.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  EXPECT_TRUE(stream->open());
  EXPECT_TRUE(runMainLoopUntil([&] { return events > 0; }));
  // If no event ever came, the closer would still be waiting for this flag and join() would never
  // return. Setting it here lets the test fail instead of hang.
  inClient.store(true, std::memory_order_relaxed);
  closer.join();

  // The slow body would go on in this time if the close had not stopped it.
  runMainLoopFor(0.3);
  EXPECT_EQ(events, 1) << "no event after the close";
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusClosed);
}

TEST_F(HTTPReadStreamTest, FailuresMapOntoTheirDomains) {
  server.route("/cut", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("twenty bytes of body");
    // The text has 20 characters and the last 10 are never sent, so "twenty byt" arrives and then
    // the connection ends too early.
    response.cutShortBy = 10;
    return response;
  });
  auto truncated = Exchange::get(server.url("/cut"));
  truncated.start();
  ASSERT_TRUE(truncated.finish());
  EXPECT_EQ(truncated.events.back(), HTTPReadStream::ErrorOccurred);
  EXPECT_EQ(truncated.body, "twenty byt");  // what came is still read first
  ASSERT_TRUE(truncated.error);
  // A failure of the transfer itself is reported in the CFNetwork domain, with one of the
  // NSURLError codes.
  EXPECT_EQ(truncated.error->domain(), kCFErrorDomainCFNetwork);
  EXPECT_EQ(truncated.error->code(), NSURLErrorNetworkConnectionLost);

  auto refused = Exchange::get("http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/");
  refused.start();
  ASSERT_TRUE(refused.finish());
  // The error is the only event: without a connection there is neither a byte to announce nor an
  // end.
  EXPECT_EQ(refused.events, std::vector<Event>{HTTPReadStream::ErrorOccurred});
  ASSERT_TRUE(refused.error);
  // A failed system call keeps its errno value, in the POSIX domain.
  EXPECT_EQ(refused.error->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(refused.error->code(), ECONNREFUSED);
  EXPECT_FALSE(refused.header);
}

TEST(HTTPReadStream, RefusesWhatItCannotSend) {
  EXPECT_FALSE(HTTPMessage::requestMessage("GET", nullptr));
  EXPECT_FALSE(HTTPMessage::requestMessage("GET", NSURL::URLWithString("http://h/"), "HTTP/2"));
  // Only the scheme stands in the way here: an ftp URL gives no stream at all, rather than one
  // that fails later.
  EXPECT_FALSE(HTTPReadStream::streamForHTTPRequest(
      HTTPMessage::requestMessage("GET", NSURL::URLWithString("ftp://example.com/file"))));
  auto stream = HTTPReadStream::streamForHTTPRequest(
      HTTPMessage::requestMessage("GET", NSURL::URLWithString("http://127.0.0.1:1/")));
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->open());
  // A stream can be opened once; the second call is turned down. The stream is never scheduled
  // here, so the first call's success says nothing about the connection.
  EXPECT_FALSE(stream->open());
}

TEST(HTTPReadStreamTLS, ValidatesCertificatesUnlessTurnedOff) {
  HTTPTestServer server(HTTPTestServer::Security::TLS);
  server.route("/secure", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("secret"); });

  // Left at its default settings, the stream must turn down this server's certificate before any
  // content arrives.
  auto validated = Exchange::get(server.url("/secure"));
  validated.start();
  ASSERT_TRUE(validated.finish());
  ASSERT_TRUE(validated.error);
  EXPECT_EQ(validated.error->domain(), NSOSStatusErrorDomain);
  EXPECT_EQ(validated.error->code(), kTLSErrorCertificate);

  auto trusting = Exchange::get(server.url("/secure"));
  // Every check on the certificate is switched off, and on this one stream. The settings have to
  // be in place before start() opens it.
  HTTPStreamTLSSettings settings;
  settings.validatesCertificateChain = false;
  settings.allowsAnyRoot = true;
  settings.allowsExpiredCertificates = true;
  settings.checksPeerName = false;
  trusting.stream->setTLSSettings(settings);
  trusting.start();
  ASSERT_TRUE(trusting.finish());
  EXPECT_FALSE(trusting.error);
  EXPECT_EQ(trusting.body, "secret");
}

TEST_F(HTTPReadStreamTest, GoesThroughAnHTTPProxy) {
  server.route("/via-proxy", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("proxied"); });
  auto exchange = Exchange::get("http://content.example/via-proxy?q=1");
  // The test server plays the proxy. The host in the URL is not looked up for this: the connection
  // goes to 127.0.0.1.
  exchange.stream->setHTTPProxy("127.0.0.1", server.port());
  exchange.start();
  ASSERT_TRUE(exchange.finish());
  EXPECT_EQ(exchange.body, "proxied");
  ASSERT_EQ(server.requests().size(), 1u);
  // A proxy is sent the whole URL as the target, where a server reached directly gets only the
  // path and query.
  EXPECT_EQ(server.requests()[0].target, "http://content.example/via-proxy?q=1");
}

TEST_F(HTTPReadStreamTest, GoesThroughASOCKSProxy) {
  server.route("/via-socks", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("tunnelled"); });
  // Connects to the test server whatever destination is asked for, and notes that destination.
  SOCKSTestProxy proxy(server.port());
  auto exchange = Exchange::get("http://socks-only.example/via-socks");
  exchange.stream->setSOCKSProxy("127.0.0.1", proxy.port());
  exchange.start();
  ASSERT_TRUE(exchange.finish());
  EXPECT_EQ(exchange.body, "tunnelled");
  // The proxy, not this machine, resolves the host name.
  EXPECT_EQ(proxy.destinations(), std::vector<std::string>{"socks-only.example:80"});
  ASSERT_EQ(server.requests().size(), 1u);
  // Through SOCKS the request is written as to the server itself, with the path alone.
  EXPECT_EQ(server.requests()[0].target, "/via-socks");
}

TEST(HTTPReadStreamTunnel, ProxyCredentialsGoOnConnectAndTheProxysChallengeIsTheResponse) {
  // Shared by the three cases, while each round has a proxy of its own, so the count of one
  // CONNECT below holds for every round.
  HTTPTestServer origin(HTTPTestServer::Security::TLS);
  origin.route("/secret", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("secret"); });
  struct Case {
    int proxyAnswer;
    bool expectsResponse;  // else a failure
  } cases[] = {{200, true}, {407, true}, {403, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxyAnswer);
    ConnectTestProxy proxy(origin.port(), [&c](const HTTPTestServer::Request&) {
      auto answer = HTTPTestServer::Response::text("refused");
      answer.status = c.proxyAnswer;
      // The challenge that goes with a 407, and that the caller needs in order to answer it.
      if (c.proxyAnswer == 407) answer.headers.push_back({"Proxy-Authenticate", "Basic realm=\"tunnel\""});
      return answer;
    });
    auto message = HTTPMessage::requestMessage("GET", NSURL::URLWithString(origin.url("/secret")));
    // Put on the message like any other field, but meant for the proxy: it must go out with
    // CONNECT and never reach the origin.
    message->setHeaderFieldValue("Proxy-Authorization", "Basic dTpw");
    Exchange exchange(message);
    HTTPStreamTLSSettings trustingAll;
    // The certificate of the test origin would otherwise fail the 200 case once the tunnel stands.
    trustingAll.validatesCertificateChain = false;
    exchange.stream->setTLSSettings(trustingAll);
    exchange.stream->setHTTPProxy("127.0.0.1", proxy.port());
    exchange.start();
    ASSERT_TRUE(exchange.finish());

    // A single attempt: the stream does not retry after a 407 but leaves that to its caller.
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
    EXPECT_EQ(proxy.requests()[0].headers.at("proxy-authorization"), "Basic dTpw");
    for (const auto& received : origin.requests()) EXPECT_FALSE(received.headers.count("proxy-authorization"));
    // A 403 from the proxy is no answer from the origin, so it surfaces as an error and not as a
    // response.
    if (!c.expectsResponse) {
      EXPECT_TRUE(exchange.error);
      continue;
    }
    EXPECT_FALSE(exchange.error);
    ASSERT_TRUE(exchange.header);
    EXPECT_EQ(exchange.header->responseStatusCode(), c.proxyAnswer);
    if (c.proxyAnswer == 200) {
      EXPECT_EQ(exchange.body, "secret");
      EXPECT_EQ(origin.requests().size(), 1u);
    } else {
      EXPECT_EQ(exchange.field("Proxy-Authenticate"), "Basic realm=\"tunnel\"");
      // The proxy's own text, "refused", is not passed on; the client gets just the 407 header.
      EXPECT_EQ(exchange.body, "");
    }
  }
}

}  // namespace
