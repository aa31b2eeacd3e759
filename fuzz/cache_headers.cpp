// The caching header fields of an ad server's response (Date, Expires,
// Cache-Control, Pragma), as the ads client's URL cache reads them.

#include <cstddef>
#include <cstdint>

#include "ads/foundation/ORVHeaderParser.h"
#include "fuzz/support/ReceivedResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const NSURLPtr url = NSURL::URLWithString("http://127.0.0.1/ad");
  if (auto response = receivedHTTPResponse(data, size, url)) orv_expirationDate(*response);
  return 0;
}
