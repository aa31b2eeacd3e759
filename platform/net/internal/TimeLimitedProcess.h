#pragma once
// Runs a program with an input text and collects what it writes, within a
// time limit: a program still running when the limit comes is killed and
// reaped, so nothing of it is left behind.

#include <optional>
#include <string>
#include <vector>

struct TimeLimitedProcessResult {
  bool timedOut = false;
  // The exit status of a program that exited; none when it could not be
  // started, was killed or died of a signal.
  std::optional<int> exitStatus;
  // The signal that ended a program that was not stopped for its time.
  std::optional<int> signal;
  std::string output;
  std::string errorOutput;
};

// At most `outputLimit` bytes of each output are kept; a program writing
// more is ended as if it had run out of time.
TimeLimitedProcessResult runTimeLimitedProcess(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::string& input, double timeLimitSeconds,
                                               std::size_t outputLimit);
