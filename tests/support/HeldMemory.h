#pragma once
// What the process's own code holds in memory now, in megabytes, for tests
// that bound how memory grows: its live heap. The resident size would count
// what the program gave back as well: the address sanitizer keeps freed
// memory resident on purpose (to catch late uses), malloc keeps freed pages
// for later, and the web engine's own allocator, which maps its memory
// apart from malloc, returns the memory its pages' messages took at its own
// pace (the same page in a bare web view grows it as much).

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; not every compiler ships its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

inline long heldMegabytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / (1024 * 1024));
#else
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<long>((heap.uordblks + heap.hblkhd) / (1024 * 1024));
#endif
}
