#pragma once
// URL load responses as values: what the transport learnt about the body
// (MIME type, expected length, text encoding) and, for HTTP, the status and
// the header fields.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

inline constexpr long long NSURLResponseUnknownLength = -1;

class NSURLResponse : public NSObject {
 public:
  NSURLResponse(NSURLPtr url, std::string MIMEType, long long expectedContentLength, std::string textEncodingName)
      : url_(std::move(url)),
        mimeType_(std::move(MIMEType)),
        expectedContentLength_(expectedContentLength),
        textEncodingName_(std::move(textEncodingName)) {}

  NS_DECLARE_CLASS(NSURLResponse)
  std::string description() const override;

  const NSURLPtr& URL() const { return url_; }
  // Lower case without parameters ("text/html"); empty when unknown.
  const std::string& MIMEType() const { return mimeType_; }
  // NSURLResponseUnknownLength when unknown.
  long long expectedContentLength() const { return expectedContentLength_; }
  // The charset as the server named it; empty when none was named.
  const std::string& textEncodingName() const { return textEncodingName_; }
  // The file name a download would be saved under.
  virtual std::string suggestedFilename() const;

 protected:
  NSURLPtr url_;
  std::string mimeType_;
  long long expectedContentLength_;
  std::string textEncodingName_;
};

class NSHTTPURLResponse : public NSURLResponse {
 public:
  // The MIME type, encoding and expected length are read from the
  // Content-Type and Content-Length fields. Repeated fields are joined with ", ".
  NSHTTPURLResponse(NSURLPtr url, int statusCode, std::string HTTPVersion,
                    const std::vector<std::pair<std::string, std::string>>& headerFields);
  static std::shared_ptr<NSHTTPURLResponse> responseWithURL(NSURLPtr url, int statusCode,
                                                            const std::shared_ptr<NSDictionary>& headerFields,
                                                            std::string HTTPVersion = "HTTP/1.1");

  NS_DECLARE_CLASS(NSHTTPURLResponse)
  std::string description() const override;

  int statusCode() const { return statusCode_; }
  const std::string& HTTPVersion() const { return version_; }
  std::shared_ptr<NSDictionary> allHeaderFields() const { return headers_.dictionary(); }
  const HTTPHeaderFields& headerFields() const { return headers_; }
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const { return headers_.value(field); }
  std::string suggestedFilename() const override;

  // The platform's short lower-case text for a status code ("not found").
  static std::string localizedStringForStatusCode(int statusCode);

 private:
  int statusCode_;
  std::string version_;
  HTTPHeaderFields headers_;
};

// Splits a Content-Type value into its lower-cased MIME type and the charset
// parameter (quotes removed), either empty when absent.
std::pair<std::string, std::string> parseContentType(std::string_view contentType);
