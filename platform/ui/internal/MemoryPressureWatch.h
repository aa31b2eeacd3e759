#pragma once
// Hands the desktop's reports of memory pressure (GIO's memory monitor, fed
// by the system's low-memory service) to an application as memory warnings,
// on the main thread. Without such a service nothing is ever reported.

#include <memory>

class UIApplication;

class MemoryPressureWatch {
 public:
  // Watches until destroyed; main thread.
  explicit MemoryPressureWatch(std::weak_ptr<UIApplication> application);
  ~MemoryPressureWatch();
  MemoryPressureWatch(const MemoryPressureWatch&) = delete;
  MemoryPressureWatch& operator=(const MemoryPressureWatch&) = delete;

 private:
  static void warned(void* monitor, int level, void* self);

  std::weak_ptr<UIApplication> application_;
  void* monitor_ = nullptr;
  unsigned long handler_ = 0;
};
