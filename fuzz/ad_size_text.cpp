// Ad sizes as the ad server names them in text ("320x50").

#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/slot/ORVAdSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CGSize read = ORVAdSizeFromString(std::string(reinterpret_cast<const char*>(data), size));
  const ORVAdSize adSize = ORVAdSizeFromCGSize(read);
  ORVAdSizeIsValid(adSize);
  ORVAdSizeDescription(adSize);
  return 0;
}
