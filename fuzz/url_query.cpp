// URLs that ad pages and ad responses name, through the ads client's query
// and comparison utilities.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSString.h"

// The text plays three parts: a list of URLs, one URL to take apart, and a raw value to append to
// that URL's query.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ORVURLsFromWhitespaceSeparatedString(text);
  auto url = NSURL::URLWithString(text);
  // Without a URL there is nothing for the remaining calls to work on, so such text exercises the
  // list reader alone.
  if (!url) return 0;
  orv_parameterValueForKey(*url, "adurl");
  orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url, true);
  orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url, false);
  orv_impressionTicket(*url);
  orv_absoluteStringWithoutFragmentComponent(*url);
  orv_isHostEqualToString(*url, "localhost", false);
  orv_isSchemeEqualToString(*url, "omsg", false);
  orv_lowercaseScheme(*url);
  orv_isMediationURL(*url);
  orv_isSDKJavaScriptURL(*url);
  orv_isXFPURL(*url);
  auto parameters = NSMutableDictionary::dictionary();
  // The unprocessed text serves as a value, so characters with a meaning in queries, such as "&",
  // reach both appending calls.
  parameters->setObjectForKey(NSString::string(std::string(text)), "q");
  orv_appendQueryParameters(*url, *parameters);
  orv_appendQueryValue(*url, std::string(text), "v");
  return 0;
}
