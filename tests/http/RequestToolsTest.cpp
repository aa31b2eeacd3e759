/*
 * Checks the request class's static helpers for base64, expiry dates, date parsing and content
 * types, with no request started and no network used. Most cases are tables of input and expected
 * output; the expiry tests instead need response headers, which a small subclass puts into a
 * request at construction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "http/RQHTTPRequest.h"

namespace {

// A request whose response carried the given header fields.
class RespondedRequest : public RQHTTPRequest {
 public:
  // The address is a placeholder for the base constructor, as nothing here connects to it.
  explicit RespondedRequest(std::shared_ptr<NSDictionary> headers)
      : RQHTTPRequest(NSURL::URLWithString("http://127.0.0.1/")) {
    setResponseHeaders(std::move(headers));
  }
};

}  // namespace

TEST(RequestTools, Base64PadsToWholeQuads) {
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}};
  // Three bytes make four characters, and a shorter rest is filled with "=": "abcd" gives "YWJj"
  // and then "ZA==" for the single "d".
  for (const auto& c : cases) EXPECT_EQ(RQHTTPRequest::base64forData(*NSData::dataWithString(c.input)), c.output);
}

TEST(RequestTools, ExpiryComesFromMaxAgeThenExpires) {
  auto maxAge = std::make_shared<RespondedRequest>(NSDictionary::withStringKeys(
      {{"Cache-Control", NSStr("public, Max-Age=60")}, {"Expires", NSStr("Sun, 06 Nov 1994 08:49:37 GMT")}}));
  auto expiry = RQHTTPRequest::expiryDateForRequest(maxAge.get(), 0);
  ASSERT_TRUE(expiry);
  // The expiry is counted from the current time, so two seconds of slack are allowed.
  EXPECT_NEAR(expiry->timeIntervalSinceNow(), 60, 2);

  auto zeroAge = std::make_shared<RespondedRequest>(NSDictionary::withStringKeys(
      {{"Cache-Control", NSStr("max-age=0")}, {"Expires", NSStr("Sun, 06 Nov 1994 08:49:37 GMT")}}));
  expiry = RQHTTPRequest::expiryDateForRequest(zeroAge.get(), 0);
  ASSERT_TRUE(expiry);
  // An age of 0 does not mean "now": the Expires date is used, although it is long past.
  EXPECT_EQ(expiry->timeIntervalSince1970(), 784111777);

  auto given = std::make_shared<RespondedRequest>(NSDictionary::withStringKeys({{"Cache-Control", NSStr("max-age=5")}}));
  // A non-zero second argument wins over the header's 5 seconds.
  EXPECT_NEAR(RQHTTPRequest::expiryDateForRequest(given.get(), 300)->timeIntervalSinceNow(), 300, 2);

  auto none = std::make_shared<RespondedRequest>(NSDictionary::dictionary());
  EXPECT_FALSE(RQHTTPRequest::expiryDateForRequest(none.get(), 0));
}

TEST(RequestTools, RFC1123DatesWithAndWithoutWeekdayAndSeconds) {
  auto full = RQHTTPRequest::dateFromRFC1123String("Sun, 06 Nov 1994 08:49:37 GMT");
  auto shortForm = RQHTTPRequest::dateFromRFC1123String("06 Nov 1994 08:49 GMT");
  ASSERT_TRUE(full);
  ASSERT_TRUE(shortForm);
  EXPECT_EQ(full->timeIntervalSince1970(), 784111777);
  // 37 less than the full form, as missing seconds count as 0.
  EXPECT_EQ(shortForm->timeIntervalSince1970(), 784111740);
  EXPECT_FALSE(RQHTTPRequest::dateFromRFC1123String("yesterday"));
}

TEST(RequestTools, ContentTypeGivesMimeTypeAndEncoding) {
  struct Case {
    const char* contentType;
    const char* mimeType;
    NSStringEncoding encoding;
  } cases[] = {
      {"text/html; charset=utf-8", "text/html", NSUTF8StringEncoding},
      {"text/plain", "text/plain", NSISOLatin1StringEncoding},
      {"  application/json  ", "application/json", NSISOLatin1StringEncoding},
      {"text/html; charset=shift_jis; q=1", "text/html", NSShiftJISStringEncoding},
      {"text/html; charset=no-such-set", "text/html", NSISOLatin1StringEncoding},
      {"text/html; charset=", "text/html", NSISOLatin1StringEncoding},
      {"text/html; level=1", "text/html", NSISOLatin1StringEncoding},
  };
  for (const auto& c : cases) {
    std::string mimeType;
    // Missing, empty and unknown charsets must all end up with this default.
    NSStringEncoding encoding = NSISOLatin1StringEncoding;
    RQHTTPRequest::parseMimeTypeAndResponseEncoding(&mimeType, &encoding, c.contentType);
    EXPECT_EQ(mimeType, c.mimeType) << c.contentType;
    EXPECT_EQ(encoding, c.encoding) << c.contentType;
  }
}
