#include "platform/web/internal/URLProtocolRegistrationFlag.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLProtocol.h"

namespace {

class RegistrationFlag {
 public:
  RegistrationFlag() {
    file_ = memfd_create("url-protocols-registered", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file_ < 0) return;
    void* mapped = ftruncate(file_, sizeof(std::uint32_t)) == 0
                       ? mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, file_, 0)
                       : MAP_FAILED;
    // A web process can then neither resize the file under this mapping nor
    // map it for writing.
    if (mapped == MAP_FAILED ||
        fcntl(file_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0) {
      if (mapped != MAP_FAILED) munmap(mapped, sizeof(std::uint32_t));
      close(file_);
      file_ = -1;
      return;
    }
    flag_ = static_cast<std::uint32_t*>(mapped);
    NSNotificationCenter::defaultCenter()->addObserverForName(
        NSURLProtocolRegisteredClassesDidChangeNotification, nullptr, [this](const NSNotificationPtr&) { update(); });
    update();
  }

  int file() const { return file_; }

 private:
  // Read and written under one lock: of two changes made on two threads,
  // the flag ends with the registry's state after both.
  void update() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::atomic_ref<std::uint32_t>(*flag_).store(NSURLProtocol::hasRegisteredClasses() ? 1 : 0,
                                                 std::memory_order_release);
  }

  std::mutex mutex_;
  int file_ = -1;
  std::uint32_t* flag_ = nullptr;
};

}  // namespace

int urlProtocolRegistrationFlagFile() {
  static RegistrationFlag* flag = new RegistrationFlag;  // observed for the life of the process
  return flag->file();
}
