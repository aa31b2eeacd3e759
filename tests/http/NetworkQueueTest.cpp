/*
 * Runs RQNetworkQueue against a loopback HTTP server and checks how it counts requests, sizes a
 * batch with HEAD requests, sums progress, handles failures, resets and copies. The fixture ties
 * the queue's selectors to a recording delegate; a typical test adds requests while the queue is
 * suspended, calls go() and turns the main loop until the records show the expected end. Server
 * handlers run off the main thread, so the request lines they note are shared under a lock, and a
 * gate lets a test hold responses back until it has acted on requests in flight.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "http/RQNetworkQueue.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSException.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/AuthenticationRoutes.h"

namespace {

// The receiver of a queue's selectors, recording what reached it.
class QueueDelegate : public NSObject {
 public:
  // Keeps the bare pointer, which does not hold the request alive, so the tests read only the size
  // of this list and of finishedRequests.
  void started(RQHTTPRequest* request) { startedRequests.push_back(request); }
  void finished(RQHTTPRequest* request) { finishedRequests.push_back(request); }
  // A request that fails without an error is noted as 0, so the list still grows by one entry per
  // report and duplicates show up in its size.
  void failed(RQHTTPRequest* request) { failures.push_back(request->error() ? request->error()->code() : 0); }
  void queueDone(RQNetworkQueue*) { ++queueFinished; }

  std::vector<RQHTTPRequest*> startedRequests;
  std::vector<RQHTTPRequest*> finishedRequests;
  std::vector<int> failures;
  int queueFinished = 0;
};

// A delegate that confirms redirects and supplies credentials itself.
class ActingDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  explicit ActingDelegate(std::vector<std::string> answers) : answers_(std::move(answers)) {}
  // Claims just the names given at construction, so one instance can answer for credentials and
  // another for redirects, and a test can tell which of them the queue asked.
  bool respondsToSelector(const std::string& name) const override {
    return std::find(answers_.begin(), answers_.end(), name) != answers_.end();
  }
  // Counts the call and gives no answer; the count shows that the queue passed the question on.
  void authenticationNeededForRequest(RQHTTPRequest*) override { ++asked; }
  int asked = 0;

 private:
  std::vector<std::string> answers_;
};

// Keeps the values in the order they came, so a test can check the zero shown at the start, the
// steps in between and the last value.
class ProgressReceiver : public NSObject, public RQProgressDelegate {
 public:
  void setProgress(float value) override { shown.push_back(value); }
  std::vector<float> shown;
};

// Member order matters here, since members are destroyed in reverse: the queue is released before
// the delegate it points to, and the server stops before the gate, lock and list its handlers use.
class NetworkQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers requests by path: "/held" waits at the gate, "/broken" loses its connection,
    // "/held-then-broken" does one after the other, and other paths get a body at once.
    server.setFallback([this](const Request& request) {
      {
        // The lock covers only the note and is released before the gate: a handler waiting with it
        // held would block seenRequests() on the main thread. Noting first also lets a test see
        // that a held request has arrived.
        std::lock_guard<std::mutex> lock(seenLock);
        seen.push_back(request.method + " " + request.path);
      }
      if (request.path == "/held" || request.path == "/held-then-broken") gate.wait(10);
      if (request.path == "/broken" || request.path == "/held-then-broken") {
        Response response;
        response.dropConnection = true;
        return response;
      }
      // The body length follows from the path, so expected sizes can be worked out: "/a" has 2
      // characters and gets 200 bytes, "/bb" gets 300 and "/ccc" 400.
      return Response::text(std::string(request.path.size() * 100, 'x'));
    });
    queue->setDelegate(&delegate);
    queue->setRequestDidStartSelector(RQRequestSelector::of("started:", &QueueDelegate::started));
    queue->setRequestDidFinishSelector(RQRequestSelector::of("finished:", &QueueDelegate::finished));
    queue->setRequestDidFailSelector(RQRequestSelector::of("failed:", &QueueDelegate::failed));
    queue->setQueueDidFinishSelector(RQQueueSelector::of("queueDone:", &QueueDelegate::queueDone));
  }
  // Every request leaves the queue before the receivers on the stack go:
  // cancelled ones that never started end when the queue lets them start.
  void TearDown() override {
    // Opened before the wait below, so that handlers still held can answer and their requests can
    // end.
    gate.open();
    queue->go();
    runMainLoopUntil([&] { return queue->operationCount() == 0; });
    // Lets reports already posted to the main loop run while the delegate and the server still
    // exist.
    runMainLoopFor(0.05);
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    auto made = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
    made->setUseCookiePersistence(false);
    return made;
  }

  // Returns a copy taken under the lock, so the caller can walk it while handlers go on adding
  // lines.
  std::vector<std::string> seenRequests() {
    std::lock_guard<std::mutex> lock(seenLock);
    return seen;
  }

  // True once the queue has reported its end at least once. The counter is not set back, so a test
  // that runs a second batch compares queueFinished with the expected number instead.
  bool drained() { return runMainLoopUntil([&] { return delegate.queueFinished > 0; }); }

  Gate gate;
  // Before the server: its handlers write here until it has stopped.
  std::mutex seenLock;
  std::vector<std::string> seen;
  HTTPTestServer server;
  QueueDelegate delegate;
  std::shared_ptr<RQNetworkQueue> queue = RQNetworkQueue::queue();
};

// Position of the first equal line, or -1 if there is none. The -1 makes the order checks fail as
// they should: a HEAD that was not sent is below 0, and a GET that was not sent is not above its
// HEAD.
std::ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
  auto found = std::find(lines.begin(), lines.end(), line);
  return found == lines.end() ? -1 : found - lines.begin();
}

}  // namespace

// Other tests build on these defaults: a suspended queue can be filled before anything is sent,
// and four places let three held requests be in flight together.
TEST_F(NetworkQueue, StartsSuspendedFourWideAndCancellingOnFailure) {
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 4);
  EXPECT_TRUE(queue->shouldCancelAllRequestsOnFailure());
  EXPECT_FALSE(queue->showAccurateProgress());
}

TEST_F(NetworkQueue, AddingSomethingElseThanARequestRaisesAndAddsNothing) {
  auto operation = NSBlockOperation::blockOperationWithBlock([] {});
  try {
    queue->addOperation(operation);
    // FAIL() returns from the test, so the counts below are checked only after the exception was
    // caught. Catching by hand, not with EXPECT_THROW, gives access to its name and reason.
    FAIL() << "no exception";
  } catch (const NSException& exception) {
    EXPECT_EQ(exception.name(), "AttemptToAddInvalidRequest");
    EXPECT_EQ(exception.reason(), "Attempted to add an object that was not an RQHTTPRequest to an RQNetworkQueue");
  }
  EXPECT_EQ(queue->requestsCount(), 0);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST_F(NetworkQueue, AccurateProgressSendsAHEADRequestBeforeEachGET) {
  queue->setShowAccurateProgress(true);
  // The test keeps its own references, both to match each HEAD to its GET and to read the
  // responses after the queue has let the requests go.
  std::vector<std::shared_ptr<RQHTTPRequest>> gets = {request("/a"), request("/bb"), request("/ccc")};
  for (const auto& get : gets) queue->addOperation(get);

  auto held = queue->operations();
  // Three GETs and a HEAD for each. The queue is still suspended, so nothing has left it yet.
  ASSERT_EQ(held.size(), 6u);
  int heads = 0;
  for (const auto& operation : held) {
    auto head = std::dynamic_pointer_cast<RQHTTPRequest>(operation);
    if (head->requestMethod() != "HEAD") continue;
    ++heads;
    EXPECT_EQ(head->queuePriority(), 10);
    EXPECT_EQ(head->queue(), queue);
    // A HEAD points back to the GET it sizes through mainRequest(); the search proves that this is
    // one of the requests added above.
    auto main = std::find_if(gets.begin(), gets.end(), [&](auto& get) { return get.get() == head->mainRequest(); });
    ASSERT_NE(main, gets.end());
    // The dependency is what holds the GET back until its HEAD has ended; priority alone would
    // not, as four operations may run at once.
    EXPECT_EQ((*main)->dependencies(), std::vector<std::shared_ptr<NSOperation>>{head});
  }
  EXPECT_EQ(heads, 3);
  // The count covers the caller's requests only: 3, while the queue holds 6 operations.
  EXPECT_EQ(queue->requestsCount(), 3);

  queue->go();
  ASSERT_TRUE(drained());
  auto lines = seenRequests();
  ASSERT_EQ(lines.size(), 6u);
  for (const char* path : {"/a", "/bb", "/ccc"}) {
    auto head = indexOf(lines, std::string("HEAD ") + path);
    auto get = indexOf(lines, std::string("GET ") + path);
    EXPECT_GE(head, 0) << path;
    // Order is checked only within a pair. Lines of different paths may mix, because several
    // requests run side by side.
    EXPECT_GT(get, head) << path;
  }
  // The HEAD requests report nothing of their own.
  EXPECT_EQ(delegate.startedRequests.size(), 3u);
  EXPECT_EQ(delegate.finishedRequests.size(), 3u);
  EXPECT_EQ(delegate.queueFinished, 1);
  EXPECT_EQ(queue->requestsCount(), 0);
  for (const auto& get : gets) EXPECT_EQ(get->responseString()->description().size(), get->url()->path().size() * 100);
}

TEST_F(NetworkQueue, AccurateDownloadTotalIsKnownBeforeAnyBodyArrivesAndEndsWhole) {
  // The GETs wait at the server: only their HEAD requests can have sized
  // the batch by the time the total is complete.
  server.setFallback([this](const Request& request) {
    // This handler replaces the fixture's and notes nothing, so seenRequests() would stay empty in
    // this test. HEADs are answered at once.
    if (request.method == "GET") gate.wait(10);
    return Response::text(std::string(request.path.size() * 100, 'x'));
  });
  ProgressReceiver receiver;
  queue->setDownloadProgressDelegate(&receiver);
  queue->setShowAccurateProgress(true);
  for (const char* path : {"/a", "/bb", "/ccc"}) queue->addOperation(request(path));
  queue->go();

  // The three paths give 200 + 300 + 400 = 900 bytes. With the GETs still held, the sum can come
  // only from the sizes the HEADs learned.
  ASSERT_TRUE(runMainLoopUntil([&] { return queue->totalBytesToDownload() == 900; }));
  // The HEADs add to the total but not to the bytes received, otherwise progress would pass 1 when
  // the bodies come.
  EXPECT_EQ(queue->bytesDownloadedSoFar(), 0u);
  gate.open();
  ASSERT_TRUE(drained());
  EXPECT_EQ(queue->totalBytesToDownload(), 900u);
  EXPECT_EQ(queue->bytesDownloadedSoFar(), 900u);
  ASSERT_FALSE(receiver.shown.empty());
  EXPECT_FLOAT_EQ(receiver.shown.back(), 1.0f);
}

TEST_F(NetworkQueue, WithoutAccurateProgressEachRequestCountsAsOneUnitAndNoHEADIsSent) {
  for (const char* path : {"/a", "/b", "/c"}) queue->addOperation(request(path));
  EXPECT_EQ(queue->operationCount(), 3u);
  // Without sizes a request adds 1 to both totals when it is added, so three requests make 3
  // before go().
  EXPECT_EQ(queue->totalBytesToDownload(), 3u);
  EXPECT_EQ(queue->totalBytesToUpload(), 3u);
  queue->go();
  ASSERT_TRUE(drained());
  // rfind with position 0 can match only at the start of the line, which makes it a test for the
  // prefix.
  for (const auto& line : seenRequests()) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
  EXPECT_EQ(delegate.finishedRequests.size(), 3u);
}

TEST_F(NetworkQueue, RequestAddedAfterGoGetsNoHEADRequest) {
  queue->setShowAccurateProgress(true);
  // Going first is the point: HEADs are made for requests added before go(), and this one comes
  // after, although accurate progress is on.
  queue->go();
  auto late = request("/late");
  queue->addOperation(late);
  EXPECT_TRUE(late->dependencies().empty());
  ASSERT_TRUE(drained());
  EXPECT_EQ(seenRequests(), std::vector<std::string>{"GET /late"});
}

TEST_F(NetworkQueue, OneFailureCancelsTheRestAndTheQueueFinishesOnce) {
  // Both "/held" requests wait at a gate that opens only in TearDown, so they cannot finish by
  // themselves and must end through the failure of the one between them.
  auto first = request("/held");
  auto broken = request("/broken");
  auto third = request("/held");
  for (const auto& each : {first, broken, third}) queue->addOperation(each);
  queue->go();
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.failures.size() == 3; }));
  // Extra time in which a fourth failure or a second end of the queue would show up.
  runMainLoopFor(0.2);
  ASSERT_EQ(delegate.failures.size(), 3u);
  EXPECT_EQ(std::count(delegate.failures.begin(), delegate.failures.end(), RQRequestCancelledErrorType), 2);
  // The connection failure must be reported first, as it is what sets off the two cancellations.
  EXPECT_EQ(delegate.failures.front(), RQConnectionFailureErrorType);
  EXPECT_EQ(delegate.queueFinished, 1);
  EXPECT_EQ(queue->requestsCount(), 0);
  EXPECT_TRUE(delegate.finishedRequests.empty());
}

TEST_F(NetworkQueue, FailureLeavesTheRestRunningWhenCancellingIsOff) {
  // The failed request now stays alone: one failure, two finished requests, and the queue still
  // reports its end.
  queue->setShouldCancelAllRequestsOnFailure(false);
  for (const char* path : {"/a", "/broken", "/c"}) queue->addOperation(request(path));
  queue->go();
  ASSERT_TRUE(drained());
  EXPECT_EQ(delegate.failures, std::vector<int>{RQConnectionFailureErrorType});
  EXPECT_EQ(delegate.finishedRequests.size(), 2u);
}

TEST_F(NetworkQueue, ResetOfARunningQueueCancelsWithoutTellingTheClearedDelegate) {
  // Declared before the requests, so it outlives the blocks that write to it by reference.
  std::vector<int> ownFailures;
  std::vector<std::shared_ptr<RQHTTPRequest>> requests = {request("/held"), request("/held")};
  for (const auto& each : requests) {
    // The block uses a bare pointer because a shared one would make the request own itself through
    // its own block.
    auto* raw = each.get();
    each->setFailedBlock([&ownFailures, raw] { ownFailures.push_back(raw->error()->code()); });
    queue->addOperation(each);
  }
  queue->go();
  // Both must be in flight before the reset, so that it meets running requests and not waiting
  // ones.
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.startedRequests.size() == 2; }));

  queue->reset();
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->delegate(), nullptr);
  // The requests' own blocks still report the cancellation. Only the queue's delegate, cleared by
  // the reset, hears nothing.
  ASSERT_TRUE(runMainLoopUntil([&] { return ownFailures.size() == 2; }));
  EXPECT_EQ(ownFailures, (std::vector<int>{RQRequestCancelledErrorType, RQRequestCancelledErrorType}));
  EXPECT_TRUE(delegate.failures.empty());
  EXPECT_EQ(delegate.queueFinished, 0);
  EXPECT_EQ(queue->requestsCount(), 0);
}

TEST_F(NetworkQueue, FailedHEADRequestFailsItsGETOnceWithoutSendingIt) {
  queue->setShowAccurateProgress(true);
  // With cancelling on, the GET could also end through the queue's cancellation. Off, its failure
  // can come only from its HEAD, and carries the same connection error.
  queue->setShouldCancelAllRequestsOnFailure(false);
  auto get = request("/broken");
  queue->addOperation(get);
  queue->go();
  ASSERT_TRUE(drained());
  runMainLoopUntil([&] { return get->isFinished(); });
  runMainLoopFor(0.2);
  EXPECT_EQ(delegate.failures, std::vector<int>{RQConnectionFailureErrorType});
  // Rules out a GET line without fixing how many HEAD lines there are.
  for (const auto& line : seenRequests()) EXPECT_EQ(line, "HEAD /broken");
  EXPECT_EQ(queue->requestsCount(), 0);
}

TEST_F(NetworkQueue, GETCancelledAloneOutlivesTheHEADRequestStillOut) {
  queue->setShowAccurateProgress(true);
  auto get = request("/held");
  // Watches the lifetime of the request without extending it.
  std::weak_ptr<RQHTTPRequest> gone = get;
  queue->addOperation(get);
  queue->go();
  // A line at the server means the HEAD is in flight and held there, with the GET still waiting
  // for it.
  ASSERT_TRUE(runMainLoopUntil([&] { return !seenRequests().empty(); }));
  get->cancel();
  get.reset();
  // One operation left is the HEAD: the cancelled GET has gone from the queue and been reported,
  // and the test has given up its own reference.
  ASSERT_TRUE(runMainLoopUntil([&] { return queue->operationCount() == 1 && !delegate.failures.empty(); }));
  EXPECT_EQ(delegate.failures, std::vector<int>{RQRequestCancelledErrorType});
  // The HEAD request will still write the size it learns into it.
  EXPECT_FALSE(gone.expired());

  gate.open();
  ASSERT_TRUE(runMainLoopUntil([&] { return queue->operationCount() == 0; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return gone.expired(); }));
}

TEST_F(NetworkQueue, HEADRequestFailingAfterItsGETWasCancelledReportsNothingMore) {
  queue->setShowAccurateProgress(true);
  auto get = request("/held-then-broken");
  queue->addOperation(get);
  queue->go();
  ASSERT_TRUE(runMainLoopUntil([&] { return !seenRequests().empty(); }));
  get->cancel();
  // The cancellation is reported before the gate opens, which fixes the order: first the GET ends,
  // then its HEAD fails.
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate.failures.empty(); }));

  gate.open();
  ASSERT_TRUE(runMainLoopUntil([&] { return queue->operationCount() == 0; }));
  runMainLoopFor(0.2);
  EXPECT_EQ(delegate.failures, std::vector<int>{RQRequestCancelledErrorType});
  EXPECT_EQ(queue->requestsCount(), 0);
  // The late connection failure must not replace the error the GET already has.
  EXPECT_EQ(get->error()->code(), RQRequestCancelledErrorType);
  for (const auto& line : seenRequests()) EXPECT_EQ(line, "HEAD /held-then-broken");
}

TEST_F(NetworkQueue, CancelEndsARequestWaitingForCredentials) {
  AuthenticationRoutes::Account account;
  account.username = "aladdin";
  account.password = "open sesame";
  AuthenticationRoutes::routeProtected(server, "/protected", account);
  AuthenticationRoutes::Account proxyAccount = account;
  proxyAccount.proxy = true;
  AuthenticationRoutes::routeProtected(server, "/proxied", proxyAccount);
  struct Case {
    const char* name;
    bool proxy;
  };
  const Case cases[] = {{"server asks", false}, {"proxy asks", true}};
  int ended = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name origin.invalid cannot resolve, as the domain "invalid" is reserved, so this request
    // reaches the server only by way of the proxy.
    auto waiting = c.proxy ? RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://origin.invalid/proxied"))
                           : request("/protected");
    if (c.proxy) {
      waiting->setProxyHost("127.0.0.1");
      waiting->setProxyPort(server.port());
    }
    SilentCredentialsDelegate silent;
    waiting->setDelegate(&silent);
    queue->addOperation(waiting);
    queue->go();
    // The request has now asked for credentials and got no answer. The short run after it leaves
    // the request in that state before it is cancelled.
    ASSERT_TRUE(runMainLoopUntil([&] { return silent.asked == 1; }));
    runMainLoopFor(0.1);

    waiting->cancel();
    // Both cases share one queue and one delegate, so their records add up: the queue has finished
    // once after the first round and twice after the second.
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate.queueFinished == ended + 1; }));
    ++ended;
    EXPECT_TRUE(runMainLoopUntil([&] { return waiting->isFinished(); }));
    EXPECT_TRUE(waiting->isCancelled());
    ASSERT_TRUE(waiting->error());
    EXPECT_EQ(waiting->error()->code(), RQRequestCancelledErrorType);
    // Parentheses select the constructor that repeats a value: one cancellation after the first
    // round, two after the second.
    EXPECT_EQ(delegate.failures, std::vector<int>(ended, RQRequestCancelledErrorType));
    EXPECT_EQ(queue->operationCount(), 0u);
    // The delegate lives for one round and is destroyed before the request, which must not keep
    // pointing to it.
    waiting->setDelegate(nullptr);
  }
}

TEST_F(NetworkQueue, RequestWhoseBodyCannotBeBuiltStillEndsTheBatch) {
  // Accurate progress has the body built when the request is added, so this failure can come
  // before go(). The queue must count it all the same, or the batch would not end.
  queue->setShowAccurateProgress(true);
  auto post = request("/a");
  post->setShouldStreamPostDataFromDisk(true);
  post->setPostBodyFilePath("/nonexistent-folder/for/the/body");
  post->appendPostData(*NSData::dataWithString("abc"));
  queue->addOperation(post);
  queue->go();
  ASSERT_TRUE(drained());
  EXPECT_EQ(delegate.failures, std::vector<int>{RQFileManagementError});
  EXPECT_EQ(queue->requestsCount(), 0);
}

TEST_F(NetworkQueue, ProgressSumsReachTheReceivers) {
  ProgressReceiver download;
  ProgressReceiver upload;
  queue->setDownloadProgressDelegate(&download);
  queue->setUploadProgressDelegate(&upload);
  // Setting a receiver shows it 0 at once, so this value leads both lists below.
  EXPECT_EQ(download.shown, std::vector<float>{0.0f});
  EXPECT_EQ(upload.shown, std::vector<float>{0.0f});

  auto any = request("/a");
  // The request is only an argument here and is not added. The sizes give 400 - 200 = 200, so two
  // lots of 50 bytes show 0.25 and 0.5, and 5 of 10 bytes sent show 0.5. Changes of size show
  // nothing themselves.
  queue->requestIncrementDownloadSizeBy(any.get(), 400);
  queue->requestIncrementDownloadSizeBy(any.get(), -200);
  queue->requestDidReceiveBytes(any.get(), 50);
  queue->requestDidReceiveBytes(any.get(), 50);
  queue->requestIncrementUploadSizeBy(any.get(), 10);
  queue->requestDidSendBytes(any.get(), 5);
  runMainLoopFor(0.05);
  EXPECT_EQ(queue->totalBytesToDownload(), 200u);
  EXPECT_EQ(queue->bytesDownloadedSoFar(), 100u);
  EXPECT_EQ(download.shown, (std::vector<float>{0.0f, 0.25f, 0.5f}));
  EXPECT_EQ(upload.shown, (std::vector<float>{0.0f, 0.5f}));

  // Cancelling clears both totals and both counts, so a later batch starts from zero.
  queue->cancelAllOperations();
  EXPECT_EQ(queue->totalBytesToDownload(), 0u);
  EXPECT_EQ(queue->bytesDownloadedSoFar(), 0u);
  EXPECT_EQ(queue->totalBytesToUpload(), 0u);
  EXPECT_EQ(queue->bytesUploadedSoFar(), 0u);
}

TEST_F(NetworkQueue, AddingARequestShowsTheReceiversZeroOnce) {
  ProgressReceiver download;
  ProgressReceiver upload;
  queue->setShowAccurateProgress(true);
  queue->setDownloadProgressDelegate(&download);
  queue->setUploadProgressDelegate(&upload);
  auto first = request("/a");
  auto second = request("/b");
  // Only the first request still asks for a reset of the progress. Hence two zeroes below: one
  // from setting the receiver, one from adding the first request.
  second->setShouldResetDownloadProgress(false);
  second->setShouldResetUploadProgress(false);
  queue->addOperation(first);
  queue->addOperation(second);
  EXPECT_EQ(download.shown, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(upload.shown, (std::vector<float>{0.0f, 0.0f}));
  // The queue has done the reset and switched the flags off on the request.
  EXPECT_FALSE(first->shouldResetDownloadProgress());
  EXPECT_FALSE(first->shouldResetUploadProgress());
  // Cancels the requests and clears the receivers. These are locals, gone by the time TearDown
  // calls go().
  queue->reset();
}

TEST_F(NetworkQueue, AccurateProgressCountsTheBodyToUpload) {
  queue->setShowAccurateProgress(true);
  auto post = request("/a");
  post->appendPostData(*NSData::dataWithString("0123456789"));
  queue->addOperation(post);
  // The ten characters of the body are counted as soon as the request is added, which is why the
  // body must be built by then.
  EXPECT_EQ(queue->totalBytesToUpload(), 10u);
  EXPECT_TRUE(post->haveBuiltPostBody());
  EXPECT_TRUE(post->showAccurateProgress());
  // A body turns the GET into a POST: no HEAD request for it.
  EXPECT_EQ(queue->operationCount(), 1u);
  queue->reset();
}

TEST_F(NetworkQueue, AnswersForItsDelegateWhereTheDelegateMustAct) {
  ActingDelegate credentials({RQHTTPRequestDelegate::kAuthenticationNeeded});
  ActingDelegate redirects({RQHTTPRequestDelegate::kWillRedirectToURL});
  auto redirectSelector =
      RQRedirectSelector::of("request:willRedirectToURL:", &RQHTTPRequestDelegate::requestWillRedirectToURL);
  struct Case {
    const char* what;
    NSObject* delegate;
    bool redirectSelectorSet;
    std::string selector;
    bool answers;
  } cases[] = {
      {"credentials, delegate answers", &credentials, false, RQHTTPRequestDelegate::kAuthenticationNeeded, true},
      {"credentials, delegate does not", &redirects, false, RQHTTPRequestDelegate::kAuthenticationNeeded, false},
      {"proxy credentials, delegate does not", &credentials, false, RQHTTPRequestDelegate::kProxyAuthenticationNeeded,
       false},
      {"credentials, no delegate", nullptr, false, RQHTTPRequestDelegate::kAuthenticationNeeded, false},
      {"redirect, selector and delegate", &redirects, true, RQHTTPRequestDelegate::kWillRedirectToURL, true},
      {"redirect, no selector", &redirects, false, RQHTTPRequestDelegate::kWillRedirectToURL, false},
      {"redirect, delegate does not answer", &credentials, true, RQHTTPRequestDelegate::kWillRedirectToURL, false},
      {"own operation", nullptr, false, RQHTTPRequestDelegate::kRequestFailed, true},
      {"progress of a request", nullptr, false, "request:didReceiveBytes:", true},
      {"body data is not taken", &credentials, false, RQHTTPRequestDelegate::kDidReceiveData, false},
      {"not a progress receiver itself", nullptr, false, "setProgress:", false},
  };
  for (const auto& c : cases) {
    // A new queue for each row, so that no delegate or selector is carried over from the row
    // before.
    auto subject = RQNetworkQueue::queue();
    subject->setDelegate(c.delegate);
    if (c.redirectSelectorSet) subject->setRequestWillRedirectSelector(redirectSelector);
    // For credentials the queue answers as its delegate does; for redirects it needs the selector
    // and a delegate that answers. Calls it handles itself are claimed without a delegate.
    EXPECT_EQ(subject->respondsToSelector(c.selector), c.answers) << c.what;
  }

  auto subject = RQNetworkQueue::queue();
  subject->setDelegate(&credentials);
  auto asking = request("/a");
  subject->authenticationNeededForRequest(asking.get());
  EXPECT_EQ(credentials.asked, 1);
}

TEST_F(NetworkQueue, CopyIsSuspendedAndEmptyWithTheSameConfiguration) {
  ProgressReceiver download;
  ProgressReceiver upload;
  queue->setDownloadProgressDelegate(&download);
  queue->setUploadProgressDelegate(&upload);
  queue->setShouldCancelAllRequestsOnFailure(false);
  queue->setShowAccurateProgress(true);
  auto info = NSMutableDictionary::dictionary();
  info->setObjectForKey(NSStr("v"), "k");
  queue->setUserInfo(info);
  queue->setRequestWillRedirectSelector(
      RQRedirectSelector::of("request:willRedirectToURL:", &RQHTTPRequestDelegate::requestWillRedirectToURL));
  // A batch is run first so that the original has sums and a history of its own, none of which may
  // appear in the copy.
  queue->addOperation(request("/a"));
  queue->go();
  ASSERT_TRUE(drained());

  auto copy = queue->copyWithZone();
  EXPECT_TRUE(copy->isSuspended());
  EXPECT_EQ(copy->maxConcurrentOperationCount(), 4);
  EXPECT_EQ(copy->operationCount(), 0u);
  EXPECT_EQ(copy->requestsCount(), 0);
  EXPECT_EQ(copy->totalBytesToDownload(), 0u);
  EXPECT_EQ(copy->delegate(), &delegate);
  EXPECT_EQ(copy->requestDidStartSelector().name(), "started:");
  EXPECT_EQ(copy->requestDidFinishSelector().name(), "finished:");
  EXPECT_EQ(copy->requestDidFailSelector().name(), "failed:");
  EXPECT_EQ(copy->queueDidFinishSelector().name(), "queueDone:");
  EXPECT_EQ(copy->requestWillRedirectSelector().name(), "request:willRedirectToURL:");
  EXPECT_EQ(copy->downloadProgressDelegate(), &download);
  EXPECT_EQ(copy->uploadProgressDelegate(), &upload);
  // The finished batch had moved this receiver on; taking it over in the copy shows it 0 again.
  EXPECT_EQ(download.shown.back(), 0.0f);
  EXPECT_FALSE(copy->shouldCancelAllRequestsOnFailure());
  EXPECT_TRUE(copy->showAccurateProgress());
  // Changing the original dictionary shows that the copy has a dictionary of its own and not a
  // shared one.
  info->setObjectForKey(NSStr("changed later"), "k");
  ASSERT_TRUE(copy->userInfo());
  EXPECT_EQ(copy->userInfo()->objectForKey("k")->description(), "v");

  // The copy runs a batch of its own.
  copy->addOperation(request("/b"));
  copy->go();
  // Both queues report to the same delegate, so the end of the copy's batch is the second one
  // counted.
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.queueFinished == 2; }));
}

TEST_F(NetworkQueue, ResetKeepsTheRedirectSelectorOnly) {
  queue->setRequestWillRedirectSelector(
      RQRedirectSelector::of("request:willRedirectToURL:", &RQHTTPRequestDelegate::requestWillRedirectToURL));
  ProgressReceiver download;
  queue->setDownloadProgressDelegate(&download);
  // The queue starts out suspended, so it must be set going for the check after the reset to mean
  // anything.
  queue->go();
  queue->reset();
  EXPECT_TRUE(queue->isSuspended());
  EXPECT_EQ(queue->delegate(), nullptr);
  EXPECT_EQ(queue->downloadProgressDelegate(), nullptr);
  EXPECT_FALSE(queue->requestDidStartSelector());
  EXPECT_FALSE(queue->requestDidFinishSelector());
  EXPECT_FALSE(queue->requestDidFailSelector());
  EXPECT_FALSE(queue->queueDidFinishSelector());
  EXPECT_TRUE(queue->requestWillRedirectSelector());
}
