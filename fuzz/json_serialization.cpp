// JSON bytes through the platform's JSON serialization, in every reading
// mode, and what it accepts back to text.

#include <cstddef>
#include <cstdint>

#include "platform/foundation/NSJSONSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const NSData bytes(data, size);
  for (unsigned options : {0u, NSJSONReadingAllowFragments | NSJSONReadingMutableContainers | NSJSONReadingMutableLeaves}) {
    NSErrorPtr error;
    id value = NSJSONSerialization::JSONObjectWithData(bytes, options, &error);
    if (value && NSJSONSerialization::isValidJSONObject(value.get())) {
      NSJSONSerialization::dataWithJSONObject(value.get(), NSJSONWritingPrettyPrinted | NSJSONWritingSortedKeys, &error);
    }
  }
  return 0;
}
