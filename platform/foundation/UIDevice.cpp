/*
 * Answers questions about the device from fixed values, the host name and the kernel's uname
 * record, and keeps its orientation. One mutex guards both the orientation and the count of
 * notification requests, so setOrientation() stores the value and decides whether to announce it
 * in a single step. The begin and end calls only move that count.
 */
#include "platform/foundation/UIDevice.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/internal/DeviceIdiom.h"

const char* const UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
  // The shared pointer is never deleted, so the device stays usable while other static objects are
  // destroyed at exit.
  static auto* device = new std::shared_ptr<UIDevice>(std::make_shared<UIDevice>());
  return *device;
}

std::string UIDevice::name() const {
  char host[256] = {};
  // One byte is held back because gethostname() need not terminate a truncated name; the
  // zero-filled buffer then still ends the string.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return model();
  return host;
}

std::string UIDevice::model() const { return "iPhone"; }

std::string UIDevice::systemName() const { return "iOS"; }

std::string UIDevice::systemVersion() const { return "7.1"; }

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const { return DeviceIdiom::current(); }

std::string UIDevice::machine() {
  struct utsname record {};
  if (uname(&record) != 0) return {};
  return record.machine;
}

UIDeviceOrientation UIDevice::orientation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return orientation_;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
  bool announce;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (orientation_ == orientation) return;
    orientation_ = orientation;
    announce = orientationNotificationRequests_ > 0;
  }
  // Posted outside the lock: observers read the orientation back.
  if (announce) {
    NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification,
                                                                shared_from_this());
  }
}

void UIDevice::beginGeneratingDeviceOrientationNotifications() {
  std::lock_guard<std::mutex> guard(lock_);
  ++orientationNotificationRequests_;
}

void UIDevice::endGeneratingDeviceOrientationNotifications() {
  std::lock_guard<std::mutex> guard(lock_);
  // A surplus end call leaves the count at zero, so the next begin call still turns notifications
  // on.
  if (orientationNotificationRequests_ > 0) --orientationNotificationRequests_;
}

bool UIDevice::isGeneratingDeviceOrientationNotifications() const {
  std::lock_guard<std::mutex> guard(lock_);
  return orientationNotificationRequests_ > 0;
}
