// A response header as an HTTP server sends it, through everything the HTTP
// client reads from it: the status line and fields, Content-Type and its
// charset, Content-Length, cookies, dates, caching and keep-alive.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/ReceivedResponse.h"
#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPDate.h"
#include "platform/net/NSHTTPCookie.h"

namespace {
// A request that has received the header, as the client's transfer hands it over.
class ReceivedRequest : public RQHTTPRequest {
 public:
  using RQHTTPRequest::RQHTTPRequest;
  using RQHTTPRequest::setResponseHeaders;
};

std::string fieldText(const NSDictionary& fields, const char* name) {
  auto value = fields.objectForKey(name);
  return value ? value->description() : std::string();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const NSURLPtr url = NSURL::URLWithString("http://127.0.0.1/list/page.html");
  auto response = receivedHTTPResponse(data, size, url);
  if (!response) return 0;
  response->suggestedFilename();
  response->description();
  auto fields = response->allHeaderFields();

  std::string mimeType;
  NSStringEncoding encoding = 0;
  RQHTTPRequest::parseMimeTypeAndResponseEncoding(&mimeType, &encoding, fieldText(*fields, "Content-Type"));
  parseContentType(fieldText(*fields, "Content-Type"));

  if (auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(*fields, url)) {
    NSHTTPCookie::requestHeaderFieldsWithCookies(*cookies);
  }
  for (const char* name : {"Date", "Expires", "Last-Modified"}) {
    if (auto date = dateFromHTTPDateString(fieldText(*fields, name))) HTTPDateString(*date);
  }

  auto request = std::make_shared<ReceivedRequest>(url);
  request->setResponseHeaders(fields);
  RQHTTPRequest::expiryDateForRequest(request.get(), 0);
  return 0;
}
