// The "X-Orma-" header fields of an ad server's response, which configure
// the ad: the fetcher applies them to an ad that came with its HTML, so no
// network is involved, and the slot then reads the announced size.

#include <cstddef>
#include <cstdint>

#include "ads/slot/ORVAdFetcher.h"
#include "ads/slot/ORVAdSize.h"
#include "fuzz/support/ReceivedResponse.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const NSURLPtr url = NSURL::URLWithString("http://127.0.0.1/ad");
  auto response = receivedHTTPResponse(data, size, url);
  if (!response) return 0;
  auto ad = std::make_shared<ORVAd>();
  ad->setAdHTML("<html></html>");
  auto fetcher = ORVAdFetcher::init();
  NSErrorPtr error;
  fetcher->fetchRemainingContentForAdHeadersDelegateRequestError(ad, response->allHeaderFields(), nullptr,
                                                                 ORVRequest::request(), &error);
  if (ad->customAdSizeString()) ORVAdSizeFromString(*ad->customAdSizeString());
  // The fetcher reports its outcome from the main loop.
  NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, NSDate::date());
  return 0;
}
