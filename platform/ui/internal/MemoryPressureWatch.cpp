#include "platform/ui/internal/MemoryPressureWatch.h"

#include <gio/gio.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"

MemoryPressureWatch::MemoryPressureWatch(std::weak_ptr<UIApplication> application)
    : application_(std::move(application)), monitor_(g_memory_monitor_dup_default()) {
  if (monitor_) handler_ = g_signal_connect(monitor_, "low-memory-warning", G_CALLBACK(&warned), this);
}

MemoryPressureWatch::~MemoryPressureWatch() {
  if (!monitor_) return;
  g_signal_handler_disconnect(monitor_, handler_);
  g_object_unref(monitor_);
}

void MemoryPressureWatch::warned(void*, int, void* self) {
  // Every level asks for the same: caches that can be filled again let go.
  // The monitor may speak on another thread's context; warnings are the
  // main thread's.
  std::weak_ptr<UIApplication> application = static_cast<MemoryPressureWatch*>(self)->application_;
  NSRunLoop::mainRunLoop()->performBlock([application] {
    if (auto alive = application.lock()) alive->receiveMemoryWarning();
  });
}
