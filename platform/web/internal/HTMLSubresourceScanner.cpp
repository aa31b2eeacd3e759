/*
 * Walks an HTML text once from left to right, without building a tree, and copies it into a new
 * string with some attribute values swapped. For each start tag it collects the attributes as
 * offsets into the text, resolves the address that counts against the current base and asks the
 * callback about it. Working with offsets lets everything outside a replaced value through byte
 * for byte. Markup that is cut off ends the scan, and the rest is copied as it stands.
 */
#include "platform/web/internal/HTMLSubresourceScanner.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lowercase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// Only the haystack is folded, so the needle must already be lower case. A start past the end is
// clamped and finds nothing.
std::size_t findIgnoringCase(const std::string& haystack, std::string_view needle, std::size_t from) {
  auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(std::min(from, haystack.size())),
                        haystack.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it == haystack.end() ? std::string::npos : static_cast<std::size_t>(it - haystack.begin());
}

// One pass, so decoded text is not decoded again: "&amp;quot;" gives "&quot;", not a quote mark.
// Other entities stay as written.
std::string decodeBasicEntities(std::string_view value) {
  std::string result;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value.substr(i, 5) == "&amp;") {
      result += '&';
      i += 4;
    } else if (value.substr(i, 6) == "&quot;") {
      result += '"';
      i += 5;
    } else if (value.substr(i, 5) == "&#39;") {
      result += '\'';
      i += 4;
    } else {
      result += value[i];
    }
  }
  return result;
}

struct Attribute {
  std::string name;
  std::size_t valueStart = 0;  // offset of the value text, quotes excluded
  std::size_t valueEnd = 0;
  bool hasValue = false;
};

// Reads the attributes of a start tag from `pos` (just after the tag name)
// to its ">"; answers the offset after the ">".
std::size_t readAttributes(const std::string& html, std::size_t pos, std::vector<Attribute>& attributes) {
  const std::size_t n = html.size();
  while (pos < n) {
    while (pos < n && (isSpace(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= n) return n;
    // Reached only between attributes; a ">" inside a quoted value is consumed below and does not
    // end the tag.
    if (html[pos] == '>') return pos + 1;
    Attribute attribute;
    std::size_t nameStart = pos;
    while (pos < n && !isSpace(html[pos]) && html[pos] != '=' && html[pos] != '>' && html[pos] != '/') ++pos;
    // The name is empty when a stray "=" comes first; the "=" is then consumed below, so each
    // round still moves forward.
    attribute.name = lowercase(std::string_view(html).substr(nameStart, pos - nameStart));
    while (pos < n && isSpace(html[pos])) ++pos;
    if (pos < n && html[pos] == '=') {
      ++pos;
      while (pos < n && isSpace(html[pos])) ++pos;
      attribute.hasValue = true;
      if (pos < n && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos++];
        attribute.valueStart = pos;
        while (pos < n && html[pos] != quote) ++pos;
        attribute.valueEnd = pos;
        if (pos < n) ++pos;
      } else {
        // Unlike in a name, "/" does not end an unquoted value, so src=a/b.js stays whole.
        attribute.valueStart = pos;
        while (pos < n && !isSpace(html[pos]) && html[pos] != '>') ++pos;
        attribute.valueEnd = pos;
      }
    }
    attributes.push_back(std::move(attribute));
  }
  return n;
}

bool isRawTextElement(const std::string& tag) {
  return tag == "script" || tag == "style" || tag == "textarea" || tag == "title";
}

}  // namespace

std::string resolveURLReference(const std::string& baseURL, const std::string& reference) {
  GError* error = nullptr;
  gchar* resolved = g_uri_resolve_relative(baseURL.c_str(), reference.c_str(), G_URI_FLAGS_NONE, &error);
  if (!resolved) {
    g_error_free(error);
    return reference;
  }
  std::string result = resolved;
  g_free(resolved);
  return result;
}

std::string replaceSubresourceAddresses(
    const std::string& html, const std::string& baseURL,
    const std::function<std::optional<std::string>(const std::string& resolvedURL)>& replacement) {
  std::string output;
  output.reserve(html.size());
  std::string base = baseURL;
  std::size_t copied = 0;  // html[0, copied) is already in output
  std::size_t pos = 0;
  const std::size_t n = html.size();
  while (pos < n) {
    std::size_t open = html.find('<', pos);
    if (open == std::string::npos || open + 1 >= n) break;
    if (html.compare(open, 4, "<!--") == 0) {
      std::size_t close = html.find("-->", open + 4);
      pos = close == std::string::npos ? n : close + 3;
      continue;
    }
    // End tags and "<!DOCTYPE" land here, as does a "<" in plain text: step past the "<" and
    // search on.
    if (!std::isalpha(static_cast<unsigned char>(html[open + 1]))) {
      pos = open + 1;
      continue;
    }
    std::size_t nameEnd = open + 1;
    while (nameEnd < n && !isSpace(html[nameEnd]) && html[nameEnd] != '>' && html[nameEnd] != '/') ++nameEnd;
    const std::string tag = lowercase(std::string_view(html).substr(open + 1, nameEnd - open - 1));
    std::vector<Attribute> attributes;
    pos = readAttributes(html, nameEnd, attributes);

    const char* addressAttribute = tag == "link" || tag == "base" ? "href" : "src";
    const bool isNavigation = tag == "iframe" || tag == "frame";
    for (const Attribute& attribute : attributes) {
      // The first match that has a value settles the tag, since each path below leaves the loop;
      // later duplicates are ignored.
      if (attribute.name != addressAttribute || !attribute.hasValue) continue;
      const std::string reference =
          decodeBasicEntities(std::string_view(html).substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
      const std::string resolved = resolveURLReference(base, reference);
      if (tag == "base") {
        base = resolved;
        break;
      }
      if (isNavigation) break;
      if (std::optional<std::string> replaced = replacement(resolved)) {
        // In <img src="a.png"> the value spans offsets 10 to 15: html[0, 10) is copied, then the
        // replacement, and copying resumes at 15, the closing quote. The replacement goes in
        // unescaped, so it must suit an attribute value.
        output.append(html, copied, attribute.valueStart - copied);
        output += *replaced;
        copied = attribute.valueEnd;
      }
      break;
    }
    if (isRawTextElement(tag)) {
      std::size_t close = findIgnoringCase(html, "</" + tag, pos);
      // Stops at the "</" itself, which the next round skips as no start tag. Without an end tag,
      // the rest counts as raw text.
      pos = close == std::string::npos ? n : close;
    }
  }
  output.append(html, copied, std::string::npos);
  return output;
}
