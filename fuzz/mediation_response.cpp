// A mediation response, the JSON body of an ad whose headers name it, as
// the slot reads it into the waterfall's configuration.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/foundation/ORVMacros.h"
#include "ads/mediation/ORVMConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto dictionary = ORVMacros::readJsonIntoDictionary(std::string(reinterpret_cast<const char*>(data), size));
  if (!dictionary) return 0;
  NSErrorPtr error;
  if (auto config = ORVMConfig::initWithAppKeyConfigDictError("ov-app-pub-0000000000000000/0000000000", dictionary,
                                                             &error)) {
    config->description();
    for (const id& network : *config->adNetworkConfigs()) network->description();
  }
  return 0;
}
