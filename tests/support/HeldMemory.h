#pragma once
// What the process holds in memory now, in megabytes, for tests that bound
// how memory grows. Under the address sanitizer that is its live heap: the
// sanitizer keeps freed memory resident on purpose (to catch late uses),
// so the resident size there counts what the program gave back.

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; not every compiler ships its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

inline long heldMegabytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / (1024 * 1024));
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
#endif
}
