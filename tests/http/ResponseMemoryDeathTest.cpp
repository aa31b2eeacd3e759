// A response header alone must not decide how much memory the process
// takes: the tests run in a child process whose address space is limited,
// so a large reservation is refused there instead of merely promised.

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

std::uint64_t addressSpaceInUse() {
  std::uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Leaves room for the threads and buffers of a few requests, far less than
// the lengths the server announces.
void limitAddressSpace() {
  const rlim_t limit = addressSpaceInUse() + 384 * kMiB;
  rlimit bounds{limit, limit};
  ::setrlimit(RLIMIT_AS, &bounds);
}

// The announced length, whatever the body; the connection closes after it.
Response announcing(const std::string& length, std::string body) {
  auto response = Response::text(std::move(body));
  response.headers.push_back({"Content-Length", length});
  response.closeAfter = true;
  return response;
}

// Exits 0 once every request reported its end; a refused reservation on
// the network thread ends the process before that.
[[noreturn]] void requestEveryAnnouncement() {
  // New threads share the one allocation arena instead of reserving their own.
  ::mallopt(M_ARENA_MAX, 1);
  HTTPTestServer server;
  const std::string gibibyte = std::to_string(1024 * kMiB);
  server.route("/head", [&](const Request&) { return announcing(gibibyte, ""); });
  server.route("/cut-short", [&](const Request&) { return announcing(gibibyte, "the first bytes"); });
  server.route("/warm-up", [](const Request&) { return Response::text("ready"); });

  auto warmUp = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/warm-up")));
  if (!runUntilReported(warmUp)) std::_Exit(2);
  limitAddressSpace();

  struct Case {
    const char* path;
    const char* method;
  } cases[] = {{"/head", "HEAD"}, {"/cut-short", "GET"}};
  for (const auto& c : cases) {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(c.path)));
    request->setRequestMethod(c.method);
    if (!runUntilReported(request)) std::_Exit(3);
  }
  std::_Exit(0);
}

}  // namespace

TEST(ResponseMemoryDeathTest, AnnouncedLengthDoesNotReserveTheProcessMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(requestEveryAnnouncement(), ::testing::ExitedWithCode(0), "");
}
