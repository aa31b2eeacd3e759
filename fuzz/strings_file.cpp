// ".strings" files of the bundle's localisations.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/internal/StringsFile.h"

// Description runs only on what the parser accepted; text it refuses ends the run with the same 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto strings = parseStringsFile(std::string_view(reinterpret_cast<const char*>(data), size))) {
    strings->description();
  }
  return 0;
}
