#pragma once
// This program's web processes, and their end as a crash or the system's
// memory killer would bring it.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The running web processes that this program started.
inline std::vector<pid_t> webProcessIds() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, not ')'.
    const auto nameStart = line.find('(');
    const auto nameEnd = line.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos) continue;
    const std::string name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
    char state = 0;
    long parent = 0;
    std::sscanf(line.c_str() + nameEnd + 1, " %c %ld", &state, &parent);
    if (parent == getpid() && state != 'Z' && name.starts_with("WebKitWebProc")) {
      found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
  }
  return found;
}

// A web process still starting holds open the socket named by its last
// argument until it has told the engine who it is. Once it has, the number
// is free and soon names something else of the process's, a socket too at
// times; what the process opens itself is closed on exec, while the socket
// it was started with cannot be, so only an inherited socket there means
// it is still starting.
inline bool webProcessIsStarting(pid_t process) {
  const std::string folder = "/proc/" + std::to_string(process);
  std::ifstream commandLine(folder + "/cmdline");
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(commandLine, argument, '\0');) arguments.push_back(argument);
  if (arguments.size() < 4) return false;
  std::error_code ignored;
  const auto handshake = std::filesystem::read_symlink(folder + "/fd/" + arguments.back(), ignored);
  if (!handshake.native().starts_with("socket:")) return false;
  constexpr unsigned long kClosedOnExec = 02000000;  // O_CLOEXEC, as fdinfo writes it (octal)
  std::ifstream details(folder + "/fdinfo/" + arguments.back());
  for (std::string line; std::getline(details, line);) {
    if (line.rfind("flags:", 0) == 0) return (std::stoul(line.substr(6), nullptr, 8) & kClosedOnExec) == 0;
  }
  return false;
}

// Ends every one of them at once, without warning; answers how many. It
// first waits, for a while at most, until none is still starting: the
// engine ends the whole program when one ends before it has told who it is.
inline std::size_t killWebProcesses() {
  const auto startedBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<pid_t> running = webProcessIds();
  while (std::chrono::steady_clock::now() < startedBy &&
         std::any_of(running.begin(), running.end(), webProcessIsStarting)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running = webProcessIds();
  }
  for (pid_t process : running) kill(process, SIGKILL);
  return running.size();
}
