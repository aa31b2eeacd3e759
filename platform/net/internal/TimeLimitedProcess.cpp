/*
 * Runs a program with the given input and collects its output and error output within limits of
 * time and size. One poll loop serves all three pipes, so neither side gets stuck on a full pipe
 * while the other waits. The loop ends when both outputs close, the deadline passes or an output
 * grows too large; afterwards the program is killed if needed and reaped.
 */
#include "platform/net/internal/TimeLimitedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  // Close-on-exec keeps the original descriptors out of the program; the copies made by dup2 lose
  // the flag. Otherwise the program would hold the write end of its own input and never see it
  // end.
  bool open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  // The -1 makes a second close do nothing and lets poll skip the entry.
  static void closeEnd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  ~Pipe() {
    closeEnd(&read);
    closeEnd(&write);
  }
};

// The program needs a path, as PATH is not searched. It becomes argv[0] and inherits this
// process's environment.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments, Pipe& in, Pipe& out,
                           Pipe& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return std::nullopt;
  return pid;
}

}  // namespace

TimeLimitedProcessResult runTimeLimitedProcess(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::string& input, double timeLimitSeconds,
                                               std::size_t outputLimit) {
  TimeLimitedProcessResult result;
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) return result;
  auto pid = spawn(program, arguments, in, out, err);
  // With the program's ends still open here, the reads below would never report the end of its
  // output.
  Pipe::closeEnd(&in.read);
  Pipe::closeEnd(&out.write);
  Pipe::closeEnd(&err.write);
  if (!pid) return result;
  // A program that stops reading must not block the writer.
  fcntl(in.write, F_SETFL, O_NONBLOCK);
  // Writing to a program that has ended must not end this process.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // The program is already started, so it does not inherit this blocked signal.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimitSeconds);
  std::size_t written = 0;
  // Closing at once shows the program an empty input instead of leaving it waiting.
  if (input.empty()) Pipe::closeEnd(&in.write);
  while (out.read >= 0 || err.read >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast cuts off fractions, so less than a millisecond left counts as expired.
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (fds[2].revents) {
      // A write may take only part: if the pipe accepts 65536 of 100000 bytes, the other 34464
      // follow in later rounds.
      long count = ::write(in.write, input.data() + written, input.size() - written);
      if (count > 0) written += static_cast<std::size_t>(count);
      // After an error such as EPIPE the rest counts as written, so the next line closes the pipe
      // while the output is still collected.
      if (count < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size()) Pipe::closeEnd(&in.write);
    }
    for (int index = 0; index < 2; ++index) {
      // Any event counts, not just POLLIN: a hang-up is followed by reading what remains until
      // read returns 0.
      if (!fds[index].revents) continue;
      int* fd = index == 0 ? &out.read : &err.read;
      std::string& collected = index == 0 ? result.output : result.errorOutput;
      char buffer[4096];
      long count = ::read(*fd, buffer, sizeof buffer);
      if (count > 0) collected.append(buffer, static_cast<std::size_t>(count));
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) Pipe::closeEnd(fd);
    }
    // Checked after the reads, so an output can exceed the limit by up to one buffer: with a limit
    // of 10000, full reads stop at 12288. This is reported as timedOut too.
    if (result.output.size() > outputLimit || result.errorOutput.size() > outputLimit) {
      result.timedOut = true;
      break;
    }
  }
  // Drain a pending SIGPIPE raised while it was blocked, then restore.
  timespec noWait{0, 0};
  // Must come before the mask is restored, or the pending signal would be delivered at that
  // moment.
  sigtimedwait(&pipeSignal, nullptr, &noWait);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  // The process has not been waited for yet, so its id cannot belong to another one.
  if (result.timedOut) kill(*pid, SIGKILL);
  int status = 0;
  while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a kill from here neither exitStatus nor signal is filled in; timedOut alone tells the
  // outcome.
  if (!result.timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (!result.timedOut && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
