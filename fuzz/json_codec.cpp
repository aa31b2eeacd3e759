// JSON text as the catalogue's content files and the ad servers bring it,
// through the codec's parser and, for what it accepts, back through its
// writer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "json/JSONCategories.h"
#include "json/VJJSON.h"
#include "platform/foundation/LogCapture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The categories log every failure's trace; kept quiet, it is still written.
  const LogCapture quiet;
  const NSString text(std::string(reinterpret_cast<const char*>(data), size));
  VJJSON json;
  NSErrorPtr error;
  if (id value = json.fragmentWithString(&text, &error)) {
    json.stringWithFragment(value.get(), &error);
    json.setHumanReadable(true);
    json.setSortKeys(true);
    json.stringWithFragment(value.get(), &error);
  }
  json.objectWithString(&text, &error);
  JSONValue(text);
  // Without the nesting limit, as deep as the input goes.
  json.setMaxDepth(0);
  json.setHumanReadable(false);
  if (id value = json.fragmentWithString(&text, &error)) json.stringWithFragment(value.get(), &error);
  return 0;
}
