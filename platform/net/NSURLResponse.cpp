/*
 * Turns raw header fields into the values a response offers: MIME type, charset, expected length
 * and a file name for saving. The HTTP constructor parses the type and length once and stores
 * them, while file names are worked out at each call from the header, the URL and the stored type.
 * Values that cannot be used fall back to defaults instead of failing.
 */
#include "platform/net/NSURLResponse.h"

#include <cctype>
#include <charconv>
#include <map>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSFormat.h"

namespace {
// Returns a view into the caller's text, which must outlive it. The cast to unsigned char is
// needed because isspace is undefined for negative values.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string unquoted(std::string_view text) {
  text = trim(text);
  // The size check keeps a lone quote from counting as both the opening and closing one. Backslash
  // escapes inside the quotes are left as they are.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

std::string filenameFromURL(const NSURLPtr& url) {
  std::string last = url ? url->lastPathComponent() : "";
  // A null URL, an empty last component and a bare "/" all give "Unknown".
  return last.empty() || last == "/" ? "Unknown" : last;
}
}  // namespace

std::pair<std::string, std::string> parseContentType(std::string_view contentType) {
  std::size_t semicolon = contentType.find(';');
  std::string mime = asciiLowercased(trim(contentType.substr(0, semicolon)));
  std::string charset;
  // Each pass reads the text between one semicolon and the next. For `Text/HTML; Charset="UTF-8"`
  // the type becomes "text/html", the parameter name matches once trimmed and lower-cased, and the
  // charset is "UTF-8" with its case kept. Without a semicolon the loop does not run; if charset
  // is repeated, the last one wins.
  for (std::size_t start = semicolon; start != std::string_view::npos;) {
    std::size_t next = contentType.find(';', start + 1);
    std::string_view parameter =
        contentType.substr(start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1);
    std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && asciiLowercased(trim(parameter.substr(0, equals))) == "charset")
      charset = unquoted(parameter.substr(equals + 1));
    start = next;
  }
  return {mime, charset};
}

std::string NSURLResponse::description() const {
  return stringWithFormat("<%s: %p> { URL: %@ }", className(), static_cast<const void*>(this), url_);
}

std::string NSURLResponse::suggestedFilename() const { return filenameFromURL(url_); }

NSHTTPURLResponse::NSHTTPURLResponse(NSURLPtr url, int statusCode, std::string HTTPVersion,
                                     const std::vector<std::pair<std::string, std::string>>& headerFields)
    : NSURLResponse(std::move(url), "", NSURLResponseUnknownLength, ""),
      statusCode_(statusCode),
      version_(std::move(HTTPVersion)) {
  // Fields are added before any are looked up, since the type and length below are read from the
  // joined values.
  for (const auto& [name, value] : headerFields) headers_.add(name, value);
  if (auto type = headers_.value("Content-Type")) std::tie(mimeType_, textEncodingName_) = parseContentType(*type);
  if (auto length = headers_.value("Content-Length")) {
    std::string_view digits = trim(*length);
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be a non-negative number that fits. "120" is taken, while "12x",
    // "-5", "5, 5" or an overflowing number leaves the length at NSURLResponseUnknownLength.
    if (ec == std::errc() && end == digits.data() + digits.size() && value >= 0) expectedContentLength_ = value;
  }
}

std::shared_ptr<NSHTTPURLResponse> NSHTTPURLResponse::responseWithURL(NSURLPtr url, int statusCode,
                                                                      const std::shared_ptr<NSDictionary>& headerFields,
                                                                      std::string HTTPVersion) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (headerFields)
    for (const auto& entry : *headerFields)
      if (entry.key && entry.value) fields.emplace_back(entry.key->description(), entry.value->description());
  return std::make_shared<NSHTTPURLResponse>(std::move(url), statusCode, std::move(HTTPVersion), fields);
}

std::string NSHTTPURLResponse::description() const {
  return stringWithFormat("<%s: %p> { URL: %@ } { status code: %d }", className(), static_cast<const void*>(this), url_,
                          statusCode_);
}

std::string NSHTTPURLResponse::suggestedFilename() const {
  if (auto disposition = headers_.value("Content-Disposition")) {
    std::string_view text = *disposition;
    // Only the search uses the lower-cased copy; the name is cut from the original text at the
    // same position, so its letter case survives.
    std::size_t at = asciiLowercased(text).find("filename=");
    if (at != std::string::npos) {
      // 9 is the length of "filename=". From `attachment; filename="a/b.pdf"` the unquoted name is
      // "a/b.pdf", and the cut after the last slash or backslash leaves "b.pdf". A name ending in
      // a slash becomes empty and falls through to the URL.
      std::string_view rest = text.substr(at + 9);
      std::string name = unquoted(rest.substr(0, rest.find(';')));
      std::size_t slash = name.find_last_of("/\\");
      if (slash != std::string::npos) name = name.substr(slash + 1);
      if (!name.empty()) return name;
    }
  }
  std::string name = filenameFromURL(url_);
  // Applies only to names taken from the URL: an HTML page at ".../news" is suggested as
  // "news.html", while a name that already has a dot is kept.
  if (name.find('.') == std::string::npos && mimeType_ == "text/html") name += ".html";
  return name;
}

std::string NSHTTPURLResponse::localizedStringForStatusCode(int statusCode) {
  static const std::map<int, const char*> kTexts = {
      {100, "continue"},
      {101, "switching protocols"},
      {200, "no error"},
      {201, "created"},
      {202, "accepted"},
      {203, "non-authoritative information"},
      {204, "no content"},
      {205, "reset content"},
      {206, "partial content"},
      {300, "multiple choices"},
      {301, "moved permanently"},
      {302, "found"},
      {303, "see other"},
      {304, "not modified"},
      {305, "use proxy"},
      {307, "temporarily redirected"},
      {308, "permanently redirected"},
      {400, "bad request"},
      {401, "unauthorized"},
      {402, "payment required"},
      {403, "forbidden"},
      {404, "not found"},
      {405, "method not allowed"},
      {406, "unacceptable"},
      {407, "proxy authentication required"},
      {408, "request timed out"},
      {409, "conflict"},
      {410, "no longer exists"},
      {411, "length required"},
      {412, "precondition failed"},
      {413, "request too large"},
      {414, "requested URL too long"},
      {415, "unsupported media type"},
      {416, "requested range not satisfiable"},
      {417, "expectation failed"},
      {429, "too many requests"},
      {500, "internal server error"},
      {501, "unimplemented"},
      {502, "bad gateway"},
      {503, "service unavailable"},
      {504, "gateway timed out"},
      {505, "unsupported version"},
  };
  if (auto it = kTexts.find(statusCode); it != kTexts.end()) return it->second;
  // Codes not in the table get the text of their hundred: 418 / 100 is 4, so "client error". The
  // default takes in 5xx and everything outside 1xx to 4xx.
  switch (statusCode / 100) {
    case 1: return "informational";
    case 2: return "success";
    case 3: return "redirected";
    case 4: return "client error";
    default: return "server error";
  }
}
