/*
 * Plays the web process's part against the server that answers whether a registered NSURLProtocol
 * class claims a request. A connection goes to a Unix socket and first receives a file holding a
 * flag, which tells whether classes are registered; after that, questions and answers travel over
 * the socket as lists of string fields. A claimed request is answered with an internal address,
 * which takeClaim() turns back into the request and its class, and an unclaimed one with an empty
 * string. Test and server share one process and its class registry, so the classes registered here
 * record what they were asked, and the fixture unregisters them after each test.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/NSURLProtocol.h"
#include "platform/web/internal/ClaimedSubresources.h"
#include "platform/web/internal/URLProtocolQueryServer.h"
#include "platform/web/internal/URLProtocolQueryWire.h"

namespace {

// Registering a class takes a factory for its instances, so there has to be one, but deciding on a
// claim must not start a load; if one starts, the test fails.
class NeverStarted : public NSURLProtocol {
 public:
  using NSURLProtocol::NSURLProtocol;
  void startLoading() override { ADD_FAILURE() << "a claim was loaded"; }
};

// Claims the addresses whose path ends in the suffix and remembers the requests it
// was asked about.
struct SuffixClass {
  std::string identity;
  std::string suffix;
  // The record and its mutex are shared with the registered closure, which copies the pointers, so
  // questions() sees what the class was asked later. The lock is needed because the test's thread
  // is blocked in ask() while the server puts the question from another one.
  std::shared_ptr<std::vector<std::shared_ptr<NSURLRequest>>> asked =
      std::make_shared<std::vector<std::shared_ptr<NSURLRequest>>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

  void registerIt() const {
    NSURLProtocol::registerClass(NSURLProtocol::Class{
        identity,
        [suffix = suffix, asked = asked, mutex = mutex](const std::shared_ptr<NSURLRequest>& request) {
          std::lock_guard<std::mutex> lock(*mutex);
          asked->push_back(request);
          const std::string path = request->URL()->path();
          // The length is checked first because the subtraction is unsigned: a path of 5
          // characters less a suffix of 9 would wrap round and make compare throw. For
          // /ad/sub/mraid.js, 16 characters long, the comparison starts at 7. The query is not
          // part of the path, so ?v=2 does not matter.
          return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
        },
        &NSURLProtocol::canonicalRequestForRequest,
        [](std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client) {
          return std::static_pointer_cast<NSURLProtocol>(
              std::make_shared<NeverStarted>(std::move(request), std::move(client)));
        }});
  }
  std::vector<std::shared_ptr<NSURLRequest>> questions() const {
    std::lock_guard<std::mutex> lock(*mutex);
    return *asked;
  }
};

// The web process's side of the socket.
class WebProcessConnection {
 public:
  WebProcessConnection() {
    const std::string& name = urlProtocolQuerySocketName();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name goes in after a leading zero byte, which puts the socket in Linux's abstract
    // namespace, with no file on disk.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Abstract names are told apart by their exact length, so the trailing zeros of sun_path must
    // not be counted.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // The flag file is read before a question is asked. If connecting fails, the descriptor stays
    // -1, which the tests check for.
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      flagFile_ = receiveRegistrationFlagFile(socket_);
    }
  }
  ~WebProcessConnection() {
    if (flagFile_ >= 0) close(flagFile_);
    close(socket_);
  }

  int socket() const { return socket_; }
  int flagFile() const { return flagFile_; }

  // Returns nullopt when the exchange itself breaks down or the answer is not exactly one field.
  // An empty string is a proper answer: no class claims the request.
  std::optional<std::string> ask(const URLProtocolQuestion& question) {
    if (!writeURLProtocolFields(socket_, fieldsOfQuestion(question))) return std::nullopt;
    std::optional<std::vector<std::string>> answer = readURLProtocolFields(socket_);
    if (!answer || answer->size() != 1) return std::nullopt;
    return answer->front();
  }

 private:
  int socket_ = -1;
  int flagFile_ = -1;
};

// Closed, or reset when the server left what was sent unread.
bool endedByServer(int socket) {
  char byte = 0;
  // Blocks until something happens: 0 is an orderly close and -1 a reset, while a byte of an
  // answer gives 1 and so counts as still open.
  return recv(socket, &byte, 1, 0) <= 0;
}

std::uint32_t flagValue(int file) {
  std::uint32_t value = 0;
  // Reads at offset 0 without moving the file position, so the same descriptor can be read again
  // after each change.
  EXPECT_EQ(pread(file, &value, sizeof value, 0), static_cast<ssize_t>(sizeof value));
  return value;
}

class URLProtocolQueryServerTest : public testing::Test {
 protected:
  void TearDown() override {
    NSURLProtocol::unregisterClass(scripts.identity);
    NSURLProtocol::unregisterClass(styles.identity);
  }

  SuffixClass scripts{"Scripts", "/mraid.js"};
  SuffixClass styles{"Styles", ".css"};
};

TEST_F(URLProtocolQueryServerTest, ConnectionCarriesAFlagThatFollowsTheRegistry) {
  WebProcessConnection connection;
  ASSERT_GE(connection.flagFile(), 0);
  EXPECT_EQ(flagValue(connection.flagFile()), 0u);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint32_t flag;
  };
  // The flag is a yes or no, not a count: it stays 1 with two classes and with the one that
  // remains, and drops to 0 once both are gone.
  const std::vector<Step> steps = {
      {"one class registered", [&] { scripts.registerIt(); }, 1},
      {"two classes registered", [&] { styles.registerIt(); }, 1},
      {"the first unregistered", [&] { NSURLProtocol::unregisterClass(scripts.identity); }, 1},
      {"registered again", [&] { scripts.registerIt(); }, 1},
      {"both unregistered", [&] {
         NSURLProtocol::unregisterClass(scripts.identity);
         NSURLProtocol::unregisterClass(styles.identity);
       }, 0},
  };
  for (const Step& step : steps) {
    step.change();
    // Read without waiting, so the flag has to be up to date by the time the registry call
    // returns.
    EXPECT_EQ(flagValue(connection.flagFile()), step.flag) << step.what;
  }
}

// The file is shared with another process: it can neither write the flag
// nor shrink the file under the application's own mapping.
TEST_F(URLProtocolQueryServerTest, WebProcessCanOnlyReadTheFlag) {
  WebProcessConnection connection;
  ASSERT_GE(connection.flagFile(), 0);
  const int file = connection.flagFile();

  void* writable = mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  EXPECT_EQ(writable, MAP_FAILED);
  if (writable != MAP_FAILED) munmap(writable, sizeof(std::uint32_t));
  const std::uint32_t one = 1;
  EXPECT_LT(pwrite(file, &one, sizeof one, 0), 0);
  EXPECT_NE(ftruncate(file, 0), 0);
  void* readable = mmap(nullptr, sizeof(std::uint32_t), PROT_READ, MAP_SHARED, file, 0);
  EXPECT_NE(readable, MAP_FAILED);
  if (readable != MAP_FAILED) munmap(readable, sizeof(std::uint32_t));
}

TEST_F(URLProtocolQueryServerTest, ClaimedRequestIsAnsweredWithAnInternalAddressThatLoadsItOnce) {
  scripts.registerIt();
  WebProcessConnection connection;
  const URLProtocolQuestion question{"GET", "http://127.0.0.1:1/ad/sub/mraid.js?v=2",
                                     "http://127.0.0.1:1/ad/page.html", "http://127.0.0.1:1/ad/page.html"};

  std::optional<std::string> answer = connection.ask(question);

  ASSERT_TRUE(answer);
  const std::string prefix = std::string(kSubresourceInterceptionScheme) + "://load/";
  EXPECT_EQ(answer->compare(0, prefix.size(), prefix), 0) << *answer;
  // The last 9 characters are /mraid.js, so the internal address ends in the script's file name,
  // without the query.
  EXPECT_EQ(answer->substr(answer->size() - 9), "/mraid.js") << *answer;
  std::vector<std::shared_ptr<NSURLRequest>> asked = scripts.questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]->URL()->absoluteString(), question.url);
  EXPECT_EQ(asked[0]->HTTPMethod(), "GET");
  EXPECT_EQ(asked[0]->valueForHTTPHeaderField("Referer"), question.referer);
  EXPECT_EQ(asked[0]->mainDocumentURL()->absoluteString(), question.pageURL);

  std::optional<ClaimedSubresource> claim = takeClaim(*answer);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->request->URL()->absoluteString(), question.url);
  EXPECT_EQ(claim->protocolClass->identity, scripts.identity);
  // Taking a claim uses it up, so the same address yields nothing the second time.
  EXPECT_FALSE(takeClaim(*answer));
}

TEST_F(URLProtocolQueryServerTest, UnclaimedRequestsAreAnsweredWithNothing) {
  scripts.registerIt();
  WebProcessConnection connection;
  // The second path contains mraid.js but ends in .map, so the suffix does not match; the third
  // address does not parse.
  const std::vector<URLProtocolQuestion> questions = {
      {"GET", "http://127.0.0.1:1/ad/sub/other.js", "http://127.0.0.1:1/ad/page.html", "http://127.0.0.1:1/ad/page.html"},
      {"POST", "http://127.0.0.1:1/ad/mraid.js.map", "", ""},
      {"GET", "http://[not a url/mraid.js", "", ""},
  };
  for (const URLProtocolQuestion& question : questions) {
    EXPECT_EQ(connection.ask(question), std::optional<std::string>("")) << question.url;
  }
  // An address that is no URL is not put to the classes.
  EXPECT_EQ(scripts.questions().size(), questions.size() - 1);
}

TEST_F(URLProtocolQueryServerTest, MalformedQuestionEndsTheConnection) {
  // With a class registered that would claim this address, the empty record at the end shows that
  // the malformed questions were dropped before reaching it.
  scripts.registerIt();
  const std::vector<std::vector<std::string>> malformed = {
      {"GET", "http://127.0.0.1:1/mraid.js"},
      {"GET", "http://127.0.0.1:1/mraid.js", "", "", "", "", "", "", "", "extra"},
  };
  for (const auto& fields : malformed) {
    // Each message needs a fresh connection, since the server ends the one it refuses.
    WebProcessConnection connection;
    ASSERT_TRUE(writeURLProtocolFields(connection.socket(), fields));
    EXPECT_TRUE(endedByServer(connection.socket())) << fields.size() << " fields";
  }
  EXPECT_TRUE(scripts.questions().empty());
}

TEST_F(URLProtocolQueryServerTest, OversizedMessageIsRefusedBeforeItIsRead) {
  WebProcessConnection connection;
  // Just these eight bytes are sent. A server that waited for more would leave the recv below
  // blocked, so the connection has to be ended on the header alone.
  const std::uint32_t header[] = {1, 0xFFFFFFF0u};
  ASSERT_EQ(send(connection.socket(), header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
  EXPECT_TRUE(endedByServer(connection.socket()));
}

}  // namespace
