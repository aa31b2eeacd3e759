// 2,000 asynchronous requests through the HTTP client's shared operation
// queue (each request is the queue's operation), against a loopback server
// that spoils one request in ten: a reset before the answer or during the
// body, a chunked body cut short, a stall past the time-out, a garbage
// status line, and bodies longer or shorter than their Content-Length.
//
// Prints, with the goal of each figure:
//   - requests that ended exactly once (all),
//   - wrong successes: a spoilt request reported as finished, or a body that
//     is not the one the server sent for that request (none),
//   - file descriptors, threads, heap in use and resident memory at start,
//     after a warm-up that starts the network thread, and after the run
//     (back to the warm-up figures), each taken once idle kept-alive
//     connections have expired and the allocator has given its free pages
//     back, so that what stays is what the process still holds.
// The server runs in a child process, so its sockets and threads stay out
// of the figures. Run from build/bench/: ./HTTPFaultLoadBenchmark

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/MainLoop.h"
#include "bench/support/LoopbackSockets.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kFaultEvery = 10;
constexpr int kWarmUpRequests = 20;
constexpr double kTimeOutSeconds = 1.0;
constexpr int kStallMilliseconds = 2500;
// After the last request ends: long enough for a stalled exchange to hit
// its time-out again and for a late second ending to show.
constexpr double kSettleSeconds = 3.0;
constexpr double kRunDeadlineSeconds = 300.0;
// Idle kept-alive connections go after this; the figures are taken once
// they have, so a connection kept for reuse does not count as a leak.
constexpr double kKeepAliveSeconds = 0.5;

enum class Fault {
  None,
  ResetBeforeAnswer,
  ResetDuringBody,
  ChunkedBodyCutShort,
  StallPastTimeOut,
  GarbageStatusLine,
  BodyLongerThanClaimed,
  BodyShorterThanClaimed,
};
constexpr std::array kFaults = {Fault::ResetBeforeAnswer,   Fault::ResetDuringBody,   Fault::ChunkedBodyCutShort,
                                Fault::StallPastTimeOut,    Fault::GarbageStatusLine, Fault::BodyLongerThanClaimed,
                                Fault::BodyShorterThanClaimed};

const char* nameOf(Fault fault) {
  switch (fault) {
    case Fault::None: return "none";
    case Fault::ResetBeforeAnswer: return "reset before the answer";
    case Fault::ResetDuringBody: return "reset during the body";
    case Fault::ChunkedBodyCutShort: return "chunked body cut short";
    case Fault::StallPastTimeOut: return "stall past the time-out";
    case Fault::GarbageStatusLine: return "garbage status line";
    case Fault::BodyLongerThanClaimed: return "body longer than claimed";
    case Fault::BodyShorterThanClaimed: return "body shorter than claimed";
  }
  return "?";
}

Fault faultOf(int number) {
  if (number % kFaultEvery != kFaultEvery - 1) return Fault::None;
  return kFaults[static_cast<std::size_t>(number / kFaultEvery) % kFaults.size()];
}

// What the server means as the body of request `number`.
std::string bodyOf(int number) {
  std::string body = "body of request " + std::to_string(number) + ":";
  while (body.size() < 512) body += static_cast<char>('a' + (body.size() + number) % 26);
  return body;
}

// The one body a request with this fault may succeed with; none when it
// must fail. A body longer than its Content-Length is whole at the claimed
// length: the rest is junk after the message.
std::optional<std::string> acceptableBodyOf(int number) {
  switch (faultOf(number)) {
    case Fault::None: return bodyOf(number);
    case Fault::BodyLongerThanClaimed: return bodyOf(number).substr(0, 100);
    default: return std::nullopt;
  }
}

// --- the spoiling server, in its own process ---

// Closing with a zero linger sends a reset instead of an orderly end.
void resetConnection(int fd) {
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

std::string head(const std::string& status, const std::string& fields) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\n" + fields + "\r\n";
}

// Answers one request; false when the connection is finished with.
bool answer(int fd, int number) {
  const std::string body = bodyOf(number);
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  switch (faultOf(number)) {
    case Fault::None: return sendAll(fd, head("200 OK", length) + body);
    case Fault::ResetBeforeAnswer: resetConnection(fd); return false;
    case Fault::ResetDuringBody:
      sendAll(fd, head("200 OK", length) + body.substr(0, body.size() / 2));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      resetConnection(fd);
      return false;
    case Fault::ChunkedBodyCutShort: {
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", body.size());
      sendAll(fd, head("200 OK", "Transfer-Encoding: chunked\r\n") + size + body.substr(0, body.size() / 2));
      ::close(fd);
      return false;
    }
    case Fault::StallPastTimeOut:
      std::this_thread::sleep_for(std::chrono::milliseconds(kStallMilliseconds));
      ::close(fd);
      return false;
    case Fault::GarbageStatusLine:
      sendAll(fd, "HTXP/9.9 two hundred-ish\r\n" + length + "\r\n" + body);
      ::close(fd);
      return false;
    case Fault::BodyLongerThanClaimed:
      sendAll(fd, head("200 OK", "Content-Length: 100\r\n") + body);
      ::close(fd);
      return false;
    case Fault::BodyShorterThanClaimed:
      sendAll(fd, head("200 OK", "Content-Length: " + std::to_string(body.size() * 2) + "\r\n") + body);
      ::close(fd);
      return false;
  }
  return false;
}

// Serves one connection: requests for "/r/<number>", kept alive until a
// fault ends it.
void serve(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count <= 0) {
        ::close(fd);
        return;
      }
      pending.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t at = pending.find("/r/");
    const int number = at < end ? std::atoi(pending.c_str() + at + 3) : 0;
    pending.erase(0, end + 4);
    if (!answer(fd, number)) return;
  }
}

[[noreturn]] void runServer(int listener) {
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::thread(serve, fd).detach();
  }
}

// Listens on a loopback port and forks the server; answers the port.
std::uint16_t startServerProcess(pid_t& child) {
  std::uint16_t port = 0;
  const int listener = openLoopbackListener(512, port);
  child = ::fork();
  if (child == 0) runServer(listener);
  ::close(listener);
  return port;
}

// --- the process's own figures ---

struct Footprint {
  int fileDescriptors = 0;
  int threads = 0;
  long heapKiB = 0;
  long residentKiB = 0;
};

Footprint footprint() {
  RQHTTPRequest::expirePersistentConnections();
  ::malloc_trim(0);
  Footprint figures;
  const struct mallinfo2 heap = ::mallinfo2();
  figures.heapKiB = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] != '.') ++figures.fileDescriptors;
    }
    ::closedir(fds);
    --figures.fileDescriptors;  // the listing's own
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) figures.threads = std::stoi(line.substr(8));
    if (line.rfind("VmRSS:", 0) == 0) figures.residentKiB = std::stol(line.substr(6));
  }
  return figures;
}

// --- the run ---

struct Outcome {
  int endings = 0;
  bool succeeded = false;
  // Judged as the request ends rather than kept, so that the figures taken
  // after the run count what the client holds, not the bodies it delivered.
  bool bodyAcceptable = false;
};

// Starts requests first..first+count-1; each ending is written down.
std::vector<std::shared_ptr<RQHTTPRequest>> startRequests(std::uint16_t port, int first, int count,
                                                          std::vector<Outcome>& outcomes) {
  std::vector<std::shared_ptr<RQHTTPRequest>> requests;
  for (int number = first; number < first + count; ++number) {
    auto request = RQHTTPRequest::requestWithURL(
        NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/r/" + std::to_string(number)));
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setPersistentConnectionTimeoutSeconds(kKeepAliveSeconds);
    RQHTTPRequest* raw = request.get();
    Outcome* outcome = &outcomes[static_cast<std::size_t>(number)];
    request->setCompletionBlock([raw, outcome, number] {
      ++outcome->endings;
      outcome->succeeded = true;
      auto data = raw->responseData();
      const std::string body = data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "";
      const auto acceptable = acceptableBodyOf(number);
      outcome->bodyAcceptable = acceptable && body == *acceptable;
    });
    request->setFailedBlock([outcome] { ++outcome->endings; });
    request->startAsynchronous();
    requests.push_back(std::move(request));
  }
  return requests;
}

int ended(const std::vector<Outcome>& outcomes, int first, int count) {
  int total = 0;
  for (int i = first; i < first + count; ++i) total += outcomes[static_cast<std::size_t>(i)].endings > 0;
  return total;
}

void printFootprintLine(const char* what, int start, int warm, int end, const char* unit = "") {
  std::printf("  %-18s at start %6d%s   after warm-up %6d%s   after the run %6d%s   (%+d; goal: +0)\n", what, start,
              unit, warm, unit, end, unit, end - warm);
}

}  // namespace

int main() {
  pid_t server = 0;
  const std::uint16_t port = startServerProcess(server);
  const Footprint start = footprint();

  // Warm-up requests are clean ones with numbers beyond the run's.
  std::vector<Outcome> outcomes(kRequests + kWarmUpRequests);
  auto warmUp = startRequests(port, kRequests, kWarmUpRequests, outcomes);
  runMainLoopUntil([&] { return ended(outcomes, kRequests, kWarmUpRequests) == kWarmUpRequests; }, 30);
  warmUp.clear();
  runMainLoopUntil([] { return false; }, kKeepAliveSeconds * 3);
  const Footprint warm = footprint();

  const auto began = std::chrono::steady_clock::now();
  auto requests = startRequests(port, 0, kRequests, outcomes);
  runMainLoopUntil([&] { return ended(outcomes, 0, kRequests) == kRequests; }, kRunDeadlineSeconds);
  const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  requests.clear();
  runMainLoopUntil([] { return false; }, kSettleSeconds);
  const Footprint end = footprint();

  int endedOnce = 0, neverEnded = 0, endedMoreThanOnce = 0, wrongSuccesses = 0, cleanFailures = 0;
  std::map<Fault, std::array<int, 3>> byFault;  // failed, succeeded rightly, succeeded wrongly
  for (int number = 0; number < kRequests; ++number) {
    const Outcome& outcome = outcomes[static_cast<std::size_t>(number)];
    if (outcome.endings == 1) ++endedOnce;
    if (outcome.endings == 0) ++neverEnded;
    if (outcome.endings > 1) ++endedMoreThanOnce;
    const Fault fault = faultOf(number);
    const bool wrong = outcome.succeeded && !outcome.bodyAcceptable;
    wrongSuccesses += wrong;
    if (fault == Fault::None && !outcome.succeeded) ++cleanFailures;
    byFault[fault][outcome.succeeded ? (wrong ? 2 : 1) : 0]++;
  }

  std::printf("HTTP client under faults: %d requests through the shared request queue in %.1f s, "
              "one in %d spoilt (time-out %.1f s)\n",
              kRequests, runSeconds, kFaultEvery, kTimeOutSeconds);
  std::printf("  ended exactly once: %d of %d (goal: all)   never ended: %d   ended more than once: %d\n", endedOnce,
              kRequests, neverEnded, endedMoreThanOnce);
  std::printf("  wrong successes: %d (goal: none)\n", wrongSuccesses);
  std::printf("  clean requests that failed: %d\n", cleanFailures);
  std::printf("  %-26s %8s %18s %18s\n", "by fault", "failed", "succeeded rightly", "succeeded wrongly");
  for (const auto& [fault, counts] : byFault) {
    std::printf("  %-26s %8d %18d %18d\n", nameOf(fault), counts[0], counts[1], counts[2]);
  }
  printFootprintLine("file descriptors", start.fileDescriptors, warm.fileDescriptors, end.fileDescriptors);
  printFootprintLine("threads", start.threads, warm.threads, end.threads);
  printFootprintLine("heap in use", static_cast<int>(start.heapKiB), static_cast<int>(warm.heapKiB),
                     static_cast<int>(end.heapKiB), " KiB");
  printFootprintLine("resident memory", static_cast<int>(start.residentKiB), static_cast<int>(warm.residentKiB),
                     static_cast<int>(end.residentKiB), " KiB");

  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  // The request figures are the result; the exit status says whether the
  // goals were met.
  const bool met = endedOnce == kRequests && wrongSuccesses == 0 && end.fileDescriptors == warm.fileDescriptors &&
                   end.threads == warm.threads;
  std::fflush(stdout);
  std::_Exit(met ? 0 : 1);
}
