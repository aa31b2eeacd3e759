/*
 * Cuts URL text into raw components, joins references to a base and answers questions about the
 * result. parseURLComponents checks and splits the text, resolve fills in from the base what a
 * reference lacks, and composeURL writes components back as text. An NSURL gets its absolute text
 * and the matching components at construction, and the methods here leave both unchanged.
 * Components stay percent-escaped so that they can be recomposed exactly; accessors such as path()
 * and host() decode on the way out.
 */
#include "platform/foundation/NSURL.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPercentEncoding.h"

namespace {
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isUnreservedOrSubDelim(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Whether every character may stand in this part: the part's own extra
// characters besides the unreserved and sub-delimiter ones, and "%" only as
// the start of a two-digit escape.
bool validPart(std::string_view part, std::string_view extra) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == '%') {
      // The bounds test comes first so that no character past the end is read: in "a%4" the "%" is
      // at 1, and 1 + 2 reaches the size 3, so the part is refused.
      if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
      i += 2;
    } else if (!isUnreservedOrSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// Splits "u:p@h:80" into user "u", password "p", host "h" and port "80". Fields are filled in as
// they are found, so after a false return `parts` may be half written and must be dropped, as
// parseURLComponents does.
bool parseAuthority(std::string_view authority, NSURL::Components& parts) {
  std::string_view hostPort = authority;
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userInfo = authority.substr(0, at);
    // The split was at the last "@", and "@" is not allowed here, so "a@b@h" is refused.
    if (!validPart(userInfo, ":")) return false;
    // The first colon separates the two, so "u:p:q" gives the password "p:q". Without a colon the
    // user takes the whole text and the password stays unset.
    std::size_t colon = userInfo.find(':');
    parts.user = std::string(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) parts.password = std::string(userInfo.substr(colon + 1));
    hostPort = authority.substr(at + 1);
  }
  std::string_view portText;
  bool hasPort = false;
  // A bracketed address is handled apart because its own colons do not start a port: "[::1]:80"
  // gives the host "::1" and the port text "80". After the bracket only a port may follow.
  if (!hostPort.empty() && hostPort.front() == '[') {
    std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view address = hostPort.substr(1, close - 1);
    if (address.empty()) return false;
    for (char c : address)
      if (!isHex(c) && c != ':' && c != '.' && c != 'v' && c != 'V' && !isUnreservedOrSubDelim(c)) return false;
    parts.host = std::string(address);
    std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    // Only the last colon can start the port. An earlier one stays in the host, where validPart
    // refuses it, so "a:b:80" is no URL.
    std::size_t colon = hostPort.rfind(':');
    std::string_view host = hostPort.substr(0, colon);
    if (!validPart(host, "")) return false;
    parts.host = std::string(host);
    if (colon != std::string_view::npos) {
      hasPort = true;
      portText = hostPort.substr(colon + 1);
    }
  }
  if (hasPort) {
    // At most nine digits, so the largest value, 999999999, fits the int that port() makes with
    // std::stoi.
    if (portText.size() > 9) return false;
    for (char c : portText)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // "h:" is accepted, but its empty port counts as no port; the authority text still keeps the
    // colon.
    if (!portText.empty()) parts.port = std::string(portText);
  }
  return true;
}

// Puts a relative path in place of the base's last segment: "/a/b" with "c" gives "/a/c". A base
// with an authority but no path needs the added "/", or the reference would run into the host
// name.
std::string mergePaths(const NSURL::Components& base, std::string_view reference) {
  if (base.authority && base.path.empty()) return "/" + std::string(reference);
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(reference);
  return base.path.substr(0, slash + 1) + std::string(reference);
}

NSURL::Components resolve(const NSURL::Components& base, const NSURL::Components& reference) {
  NSURL::Components target;
  if (reference.scheme) return reference;
  if (reference.authority) {
    target = reference;
    target.path = removeDotSegments(reference.path);
  } else {
    target = base;
    target.fragment.reset();
    // An empty path keeps the base's path, and its query too unless the reference has one. A lone
    // "?" counts as having one, since its query is set though empty.
    if (reference.path.empty()) {
      if (reference.query) target.query = reference.query;
    } else {
      // The merged path is a temporary seen through a view; it lives until this statement ends,
      // and removeDotSegments works on its own copy.
      target.path = removeDotSegments(reference.path.front() == '/' ? std::string_view(reference.path)
                                                                     : mergePaths(base, reference.path));
      // Assigned even when unset: a query of the base belongs to the base's path and must not
      // follow a new one.
      target.query = reference.query;
    }
  }
  target.scheme = base.scheme;
  target.fragment = reference.fragment;
  return target;
}

// Turns "/a/b;v=1" into "/a/b"; parameterString() returns what follows the same semicolon.
std::string_view pathWithoutParameters(std::string_view path) { return path.substr(0, path.find(';')); }

// The path characters, less ";" so that a file name keeps its semicolons.
const NSCharacterSet& filePathAllowed() {
  // Built once and kept, so the returned reference stays valid. "%", "?" and "#" are absent as
  // well, so in a file name they are escaped and not read as URL syntax.
  static auto set = NSCharacterSet::characterSetWithCharactersInString(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=:@/");
  return *set;
}
}  // namespace

// Cuts from the outside in: scheme, fragment, query, authority, and what is left is the path. Each
// cut relies on the earlier ones, so the order must stay. One invalid part refuses the whole text.
std::optional<NSURL::Components> parseURLComponents(std::string_view text) {
  NSURL::Components parts;
  std::string_view rest = text;

  // A colon ends a scheme only if it comes before any "/", "?" or "#": "a/b:c" is a relative path,
  // while "1a:b" is refused for its bad scheme.
  std::size_t delimiter = rest.find_first_of(":/?#");
  if (delimiter != std::string_view::npos && rest[delimiter] == ':') {
    std::string_view scheme = rest.substr(0, delimiter);
    if (!validScheme(scheme)) return std::nullopt;
    parts.scheme = std::string(scheme);
    rest.remove_prefix(delimiter + 1);
  }

  // The fragment goes before the query, because a "?" after "#" belongs to the fragment: "p#a?b"
  // has the fragment "a?b" and no query.
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (!validPart(fragment, ":@/?[]")) return std::nullopt;
    parts.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    std::string_view query = rest.substr(question + 1);
    if (!validPart(query, ":@/?[]")) return std::nullopt;
    parts.query = std::string(query);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (!parseAuthority(authority, parts)) return std::nullopt;
    parts.authority = std::string(authority);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!validPart(rest, ":@/")) return std::nullopt;
  parts.path = std::string(rest);
  return parts;
}

std::string composeURL(const NSURL::Components& parts) {
  std::string text;
  if (parts.scheme) text += *parts.scheme + ":";
  if (parts.authority) text += "//" + *parts.authority;
  text += parts.path;
  if (parts.query) text += "?" + *parts.query;
  if (parts.fragment) text += "#" + *parts.fragment;
  return text;
}

// Moves segments from `in` to `out`, taking back the last one at each "..": for "/a/b/../c", `out`
// grows to "/a/b", shrinks to "/a" and ends as "/a/c".
std::string removeDotSegments(std::string_view input) {
  std::string in(input);
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.erase(0, 3);
    } else if (in.starts_with("./")) {
      in.erase(0, 2);
    } else if (in.starts_with("/./")) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // With nothing left to take back, `out` just stays empty, so "/../a" becomes "/a" and never
      // climbs above the root.
      std::size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // The search skips a leading slash so that the segment moves together with it. At least one
      // character moves each time, which lets the loop end.
      std::size_t next = in.find('/', in.front() == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

NSURLPtr NSURL::URLWithString(std::string_view text) { return URLWithString(text, nullptr); }

NSURLPtr NSURL::URLWithString(std::string_view text, const NSURLPtr& baseURL) {
  auto reference = parseURLComponents(text);
  if (!reference) return nullptr;
  if (!baseURL) return std::make_shared<NSURL>(std::string(text), nullptr, std::string(text), *reference);
  // A reference with its own scheme is already absolute; the base is remembered but adds nothing.
  if (reference->scheme) return std::make_shared<NSURL>(std::string(text), baseURL, std::string(text), *reference);
  Components target = resolve(baseURL->parts_, *reference);
  // std::move is only a cast at this point; `target` is emptied in the constructor, after
  // composeURL has read it.
  return std::make_shared<NSURL>(std::string(text), baseURL, composeURL(target), std::move(target));
}

NSURLPtr NSURL::fileURLWithPath(std::string_view path) {
  std::string absolute = isAbsolutePath(path) ? stringByExpandingTildeInPath(path)
                                              : stringByAppendingPathComponent(std::filesystem::current_path().string(), path);
  // The error_code form reports a missing or unreachable path as no folder instead of throwing.
  std::error_code error;
  return fileURLWithPath(absolute, std::filesystem::is_directory(absolute, error));
}

NSURLPtr NSURL::fileURLWithPath(std::string_view path, bool isDirectory) {
  std::string absolute = isAbsolutePath(path) ? stringByExpandingTildeInPath(path)
                                              : stringByAppendingPathComponent(std::filesystem::current_path().string(), path);
  std::string escaped = stringByAddingPercentEncodingWithAllowedCharacters(absolute, filePathAllowed());
  if (isDirectory && !escaped.ends_with('/')) escaped += '/';
  return URLWithString("file://" + escaped);
}

// Only the absolute text counts, letter for letter, not how the URL was given or its base. hash()
// uses the same text, so equal URLs hash alike.
bool NSURL::isEqual(const NSObject* other) const {
  auto* url = dynamic_cast<const NSURL*>(other);
  return url && url->absoluteString_ == absoluteString_;
}

std::size_t NSURL::hash() const { return std::hash<std::string>()(absoluteString_); }

NSURLPtr NSURL::absoluteURL() const {
  // Without a base the URL is its own absolute form, so the same object is returned; it must be
  // owned by a shared_ptr.
  if (!baseURL_) return std::static_pointer_cast<NSURL>(std::const_pointer_cast<NSObject>(shared_from_this()));
  return std::make_shared<NSURL>(absoluteString_, nullptr, absoluteString_, parts_);
}

std::optional<std::string> NSURL::host() const {
  if (parts_.host.empty()) return std::nullopt;
  return stringByReplacingPercentEscapes(parts_.host).value_or(parts_.host);
}

std::optional<int> NSURL::port() const {
  if (!parts_.port) return std::nullopt;
  return std::stoi(*parts_.port);
}

std::optional<std::string> NSURL::user() const {
  if (!parts_.user) return std::nullopt;
  return stringByReplacingPercentEscapes(*parts_.user).value_or(*parts_.user);
}

std::optional<std::string> NSURL::password() const {
  if (!parts_.password) return std::nullopt;
  return stringByReplacingPercentEscapes(*parts_.password).value_or(*parts_.password);
}

std::string NSURL::absoluteStringWithoutUserInfo() const {
  if (!parts_.user && !parts_.password) return absoluteString_;
  Components parts = parts_;
  // Without an "@", rfind gives npos, and adding 1 wraps to 0, which keeps the whole authority.
  // Otherwise "u:p@h:80" becomes "h:80".
  if (parts.authority) parts.authority = parts.authority->substr(parts.authority->rfind('@') + 1);
  parts.user.reset();
  parts.password.reset();
  return composeURL(parts);
}

std::string NSURL::path() const {
  // Parameters and trailing slashes are cut before decoding, so escaped ones stay part of the
  // name: "/a%3Bb/" gives "/a;b".
  std::string_view raw = pathWithoutParameters(parts_.path);
  while (raw.size() > 1 && raw.back() == '/') raw.remove_suffix(1);
  return stringByReplacingPercentEscapes(raw).value_or(std::string(raw));
}

std::optional<std::string> NSURL::parameterString() const {
  std::size_t semicolon = parts_.path.find(';');
  if (semicolon == std::string::npos) return std::nullopt;
  return parts_.path.substr(semicolon + 1);
}

std::string NSURL::resourceSpecifier() const {
  if (!parts_.scheme) return absoluteString_;
  // The absolute text begins with the scheme, and the 1 skips its colon.
  return absoluteString_.substr(parts_.scheme->size() + 1);
}

std::vector<std::string> NSURL::pathComponents() const {
  std::string_view raw = pathWithoutParameters(parts_.path);
  auto decoded = stringByReplacingPercentEscapes(raw);
  // The "::" picks the free function; the bare name would find this member.
  return ::pathComponents(decoded.value_or(std::string(raw)));
}

std::string NSURL::lastPathComponent() const { return ::lastPathComponent(path()); }

std::string NSURL::pathExtension() const { return ::pathExtension(path()); }

bool NSURL::isFileURL() const {
  if (!parts_.scheme || parts_.scheme->size() != 4) return false;
  return asciiLowercased(*parts_.scheme) == "file";
}

NSURLPtr NSURL::URLByAppendingPathComponent(std::string_view component) const {
  Components parts = parts_;
  if (parts.path.empty() || parts.path.back() != '/') parts.path += '/';
  parts.path += stringByAddingPercentEncodingWithAllowedCharacters(component, filePathAllowed());
  return URLWithString(composeURL(parts));
}

NSURLPtr NSURL::standardizedURL() const {
  Components parts = parts_;
  parts.path = removeDotSegments(parts.path);
  std::string text = composeURL(parts);
  return std::make_shared<NSURL>(text, nullptr, text, std::move(parts));
}
