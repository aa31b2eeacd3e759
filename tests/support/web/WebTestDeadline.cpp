/*
 * Waits for a condition in short slices of the main loop, charging each slice to the deadline or
 * to a separate start allowance. Which one depends on comparing the web processes found with the
 * query connections they have made.
 */
#include "tests/support/web/WebTestDeadline.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/MainContextSpin.h"
#include "platform/web/internal/URLProtocolQueryServer.h"
#include "tests/support/CoreShare.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/web/WebProcessEnding.h"

namespace {

// The program's end of each connection that a web process's extension made
// to the program's query socket, as the kernel lists the machine's UNIX
// sockets: an accepted connection bears the listener's name ("@" for the
// abstract namespace) and the connected state, 03.
std::size_t connectedWebExtensions() {
  const std::string name = "@" + urlProtocolQuerySocketName();
  std::ifstream sockets("/proc/net/unix");
  std::size_t connected = 0;
  for (std::string line; std::getline(sockets, line);) {
    std::istringstream fields(line);
    std::string slot, references, protocol, flags, type, state, inode, path;
    // Sockets without a name have no last field, so the extraction fails and they are skipped.
    if ((fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path) && path == name &&
        state == "03") {
      ++connected;
    }
  }
  return connected;
}

using MainLoopWait = std::function<bool(const std::function<bool()>&, double)>;

bool waitInTime(const std::function<bool()>& condition, double deadlineSeconds, const MainLoopWait& wait) {
  using Clock = std::chrono::steady_clock;
  constexpr double kSliceSeconds = 0.1;
  // Both totals are scaled by the core share: at a share of 0.5, a 0.1 second slice adds 0.05, so
  // a 20 second deadline lasts about 40 seconds on the clock.
  std::chrono::duration<double> counted{0};
  std::chrono::duration<double> starting{0};
  while (counted.count() < deadlineSeconds) {
    const auto began = Clock::now();
    // Sampled before the slice, so the slice in which the last process finishes starting is still
    // not charged to the deadline.
    const bool started = starting.count() >= kWebProcessStartLimitSeconds || everyWebProcessHasStarted();
    if (wait(condition, kSliceSeconds)) return true;
    (started ? counted : starting) += (Clock::now() - began) * shareOfACoreNow();
  }
  // One last look; with a deadline of zero or less this is the sole check, and the loop never
  // runs.
  return condition();
}

}  // namespace

bool everyWebProcessHasStarted() {
  const std::size_t processes = webProcessIds().size();
  return processes == 0 || connectedWebExtensions() >= processes;
}

bool runMainLoopUntilInTime(const std::function<bool()>& condition, double deadlineSeconds) {
  return waitInTime(condition, deadlineSeconds,
                    [](const std::function<bool()>& done, double seconds) { return runMainLoopUntil(done, seconds); });
}

bool spinMainContextUntilInTime(const std::function<bool()>& condition, double deadlineSeconds) {
  return waitInTime(condition, deadlineSeconds, spinMainContextUntil);
}
