// "omsg" URLs that ad pages load to send the client a message.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ads/foundation/ORVNotification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto url = NSURL::URLWithString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto message = ORVNotification::notificationFromURL(url)) message->description();
  return 0;
}
