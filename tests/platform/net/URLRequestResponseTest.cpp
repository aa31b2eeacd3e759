/*
 * Checks how requests and responses handle HTTP header fields and the values worked out from them.
 * The request test takes one mutable request through its defaults, header edits, a copy and a
 * reset, so each step relies on the state the earlier ones left. The response tests build objects
 * from a URL, a status and headers, read back type, encoding, length and file name, and then try
 * the status texts and the content type parser on their own.
 */
#include <gtest/gtest.h>

#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

namespace {
TEST(URLRequest, DefaultsAndHeaders) {
  auto url = NSURL::URLWithString("http://127.0.0.1/list.php?start=0");
  // The explicit timeout of 10 differs from the 60 expected below of a request made from the URL
  // alone, which tells a passed value from the default.
  auto request = NSMutableURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, 10);
  EXPECT_EQ(request->HTTPMethod(), "GET");
  EXPECT_EQ(request->URL(), url);
  EXPECT_EQ(request->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
  EXPECT_EQ(request->timeoutInterval(), 10);
  EXPECT_TRUE(request->HTTPShouldHandleCookies());
  EXPECT_FALSE(request->HTTPBody());
  EXPECT_EQ(NSURLRequest::requestWithURL(url)->timeoutInterval(), 60);

  request->setValueForHTTPHeaderField("application/json", "Content-Type");
  request->setValueForHTTPHeaderField("text/plain", "content-type");  // same field, another spelling
  // Adding joins the new value to the old one with a comma and a space, where setting replaces it.
  request->addValueForHTTPHeaderField("gzip", "Accept-Encoding");
  request->addValueForHTTPHeaderField("deflate", "accept-encoding");
  EXPECT_EQ(request->valueForHTTPHeaderField("CONTENT-TYPE").value_or(""), "text/plain");
  EXPECT_EQ(request->valueForHTTPHeaderField("Accept-Encoding").value_or(""), "gzip, deflate");
  // A field keeps the spelling it was first given: the later "content-type" changed the value but
  // not the name.
  auto all = request->allHTTPHeaderFields();
  EXPECT_EQ(all->allKeys()->componentsJoinedByString(","), "Content-Type,Accept-Encoding");
  // Setting nullopt removes the field. Accept-Encoding has to survive this, because the copy below
  // is checked for it.
  request->setValueForHTTPHeaderField(std::nullopt, "content-TYPE");
  EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));

  request->setHTTPMethod("POST");
  request->setHTTPBody(NSData::dataWithString("a=1"));
  request->setHTTPShouldHandleCookies(false);
  request->setMainDocumentURL(url);
  // The copy must come before the edits that follow. Its POST and its headers still being there
  // afterwards shows that it shares neither with the request.
  auto frozen = request->copy();
  request->setHTTPMethod("PUT");
  request->setAllHTTPHeaderFields(nullptr);
  EXPECT_EQ(frozen->HTTPMethod(), "POST");
  EXPECT_EQ(frozen->HTTPBody()->toString(), "a=1");
  EXPECT_FALSE(frozen->HTTPShouldHandleCookies());
  EXPECT_EQ(frozen->mainDocumentURL(), url);
  EXPECT_EQ(frozen->valueForHTTPHeaderField("accept-encoding").value_or(""), "gzip, deflate");
  EXPECT_TRUE(request->headerFields().empty());
  EXPECT_NE(frozen->description().find("http://127.0.0.1/list.php?start=0"), std::string::npos);

  request->setAllHTTPHeaderFields(NSDictionary::withStringKeys({{"X-A", NSStr("1")}}));
  EXPECT_EQ(request->valueForHTTPHeaderField("x-a").value_or(""), "1");
}

TEST(URLResponse, HTTPFieldsAndDerivedValues) {
  auto url = NSURL::URLWithString("http://127.0.0.1/apps/detail.php?listid=3");
  // The two cookie fields differ only in case and must merge into one. The length has to lose its
  // spaces, the MIME type its capitals, and the charset its quotes but not its case.
  NSHTTPURLResponse response(url, 404, "HTTP/1.1",
                             {{"Content-Type", "Text/HTML; Charset=\"GBK\""},
                              {"Content-Length", " 120 "},
                              {"Set-Cookie", "a=1"},
                              {"set-cookie", "b=2"},
                              {"X-Orma-Refresh", "30"}});
  EXPECT_EQ(response.statusCode(), 404);
  EXPECT_EQ(response.MIMEType(), "text/html");
  EXPECT_EQ(response.textEncodingName(), "GBK");
  EXPECT_EQ(response.expectedContentLength(), 120);
  EXPECT_EQ(response.valueForHTTPHeaderField("SET-COOKIE").value_or(""), "a=1, b=2");
  EXPECT_EQ(response.valueForHTTPHeaderField("x-orma-refresh").value_or(""), "30");
  EXPECT_EQ(response.allHeaderFields()->objectForKey("X-Orma-Refresh")->description(), "30");
  // Taken from the last path component, with the query left out.
  EXPECT_EQ(response.suggestedFilename(), "detail.php");
  EXPECT_NE(response.description().find("status code: 404"), std::string::npos);

  auto bare = NSHTTPURLResponse::responseWithURL(NSURL::URLWithString("http://h/"), 200, nullptr);
  // Without headers there is no type and no length, and the path "/" offers no name, so the fixed
  // fallback is used.
  EXPECT_EQ(bare->MIMEType(), "");
  EXPECT_EQ(bare->expectedContentLength(), NSURLResponseUnknownLength);
  EXPECT_EQ(bare->suggestedFilename(), "Unknown");

  // The name in Content-Disposition wins over "get" from the URL, and its directory part is
  // dropped. A negative length counts as unknown.
  auto download = NSHTTPURLResponse::responseWithURL(
      NSURL::URLWithString("http://h/get"), 200,
      NSDictionary::withStringKeys({{"Content-Disposition", NSStr("attachment; filename=\"../photo.jpg\"")},
                                    {"Content-Length", NSStr("-5")}}));
  EXPECT_EQ(download->suggestedFilename(), "photo.jpg");
  EXPECT_EQ(download->expectedContentLength(), NSURLResponseUnknownLength);

  NSURLResponse plain(url, "image/png", 10, "");
  EXPECT_EQ(plain.suggestedFilename(), "detail.php");
}

TEST(URLResponse, StatusTextsAndContentTypes) {
  EXPECT_EQ(NSHTTPURLResponse::localizedStringForStatusCode(200), "no error");
  EXPECT_EQ(NSHTTPURLResponse::localizedStringForStatusCode(404), "not found");
  // 299 and 599 are answered with the general text of their class, 2xx and 5xx.
  EXPECT_EQ(NSHTTPURLResponse::localizedStringForStatusCode(299), "success");
  EXPECT_EQ(NSHTTPURLResponse::localizedStringForStatusCode(599), "server error");
  EXPECT_EQ(parseContentType("application/json"), (std::pair<std::string, std::string>{"application/json", ""}));
  // The charset is found although another parameter comes first, and the spaces around the parts
  // are dropped.
  EXPECT_EQ(parseContentType(" text/plain ; format=flowed; charset=utf-8 "),
            (std::pair<std::string, std::string>{"text/plain", "utf-8"}));
  EXPECT_EQ(parseContentType(""), (std::pair<std::string, std::string>{"", ""}));
}
}  // namespace
