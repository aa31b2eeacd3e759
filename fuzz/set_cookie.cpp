// "Set-Cookie" values, one cookie or several joined as repeated fields are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/NSString.h"
#include "platform/net/NSHTTPCookie.h"

// The same text is read twice, first as one cookie and then as a response's header field, and what
// either reader accepts goes on through the calls that use it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const NSURLPtr url = NSURL::URLWithString("https://localhost/catalogue/item");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto cookie = NSHTTPCookie::cookieFromSetCookieValue(text, url)) {
    cookie->description();
    cookie->matchesURL(*url);
    cookie->isExpired();
  }
  // The second reader takes header fields, so the text is wrapped under that name.
  auto fields = NSMutableDictionary::dictionary();
  fields->setObjectForKey(NSString::string(std::string(text)), "Set-Cookie");
  if (auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(*fields, url)) {
    NSHTTPCookie::requestHeaderFieldsWithCookies(*cookies);
  }
  return 0;
}
