// Dates in HTTP header fields and cookies, in every form servers write.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/net/HTTPDate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto date = dateFromHTTPDateString(std::string_view(reinterpret_cast<const char*>(data), size))) {
    HTTPDateString(*date);
  }
  return 0;
}
