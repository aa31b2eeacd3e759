#pragma once
// URLs after RFC 3986: parsing of absolute and relative references,
// resolution against a base URL and access to the components. Text that is
// not a valid URL (blanks, non-ASCII, stray "%", misplaced brackets, a bad
// port) gives no URL, as the platform refuses it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSURL;
using NSURLPtr = std::shared_ptr<NSURL>;

class NSURL : public NSObject {
 public:
  // The parsed components of a URL's text, raw as written.
  struct Components {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;  // between "//" and the path
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;  // without the brackets of an IPv6 address
    std::optional<std::string> port;
    std::string path;  // including a ";parameter" part
    std::optional<std::string> query;
    std::optional<std::string> fragment;
  };

  static NSURLPtr URLWithString(std::string_view text);
  static NSURLPtr URLWithString(std::string_view text, const NSURLPtr& baseURL);
  // A "file://" URL for a local path; a relative path is taken from the
  // current folder. A path naming a folder (or `isDirectory`) ends in "/".
  static NSURLPtr fileURLWithPath(std::string_view path);
  static NSURLPtr fileURLWithPath(std::string_view path, bool isDirectory);

  NS_DECLARE_CLASS(NSURL)
  std::string description() const override { return absoluteString_; }
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  const std::string& absoluteString() const { return absoluteString_; }
  // The absolute URL without its user name and password: the URL as it may
  // be sent or shown anywhere the credentials must not go.
  std::string absoluteStringWithoutUserInfo() const;
  // The text as given (relative to the base URL when there is one).
  const std::string& relativeString() const { return relativeString_; }
  const NSURLPtr& baseURL() const { return baseURL_; }
  NSURLPtr absoluteURL() const;

  // The components of the absolute URL; nothing where the URL has none.
  std::optional<std::string> scheme() const { return parts_.scheme; }
  std::optional<std::string> host() const;
  std::optional<int> port() const;
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  // Percent-decoded, without the ";parameter" part and without a trailing
  // slash (except for "/"); empty when the URL has no path.
  std::string path() const;
  // The ";parameter" part of the path, raw; nothing when absent.
  std::optional<std::string> parameterString() const;
  // Raw, still percent-escaped.
  std::optional<std::string> query() const { return parts_.query; }
  std::optional<std::string> fragment() const { return parts_.fragment; }
  // Everything after "scheme:".
  std::string resourceSpecifier() const;
  const Components& components() const { return parts_; }

  std::vector<std::string> pathComponents() const;
  std::string lastPathComponent() const;
  std::string pathExtension() const;
  bool isFileURL() const;
  // A new URL with the component (escaped) added to the path, "/" between.
  NSURLPtr URLByAppendingPathComponent(std::string_view component) const;
  // The absolute URL with "." and ".." segments removed from its path.
  NSURLPtr standardizedURL() const;

  NSURL(std::string relativeString, NSURLPtr baseURL, std::string absoluteString, Components parts)
      : relativeString_(std::move(relativeString)),
        baseURL_(std::move(baseURL)),
        absoluteString_(std::move(absoluteString)),
        parts_(std::move(parts)) {}

 private:
  std::string relativeString_;
  NSURLPtr baseURL_;
  std::string absoluteString_;
  Components parts_;
};

// Parses URL text into its components; nothing when it is not a valid URL.
std::optional<NSURL::Components> parseURLComponents(std::string_view text);
// Puts components back together as URL text.
std::string composeURL(const NSURL::Components& parts);
// RFC 3986 "remove_dot_segments" over a path.
std::string removeDotSegments(std::string_view path);
