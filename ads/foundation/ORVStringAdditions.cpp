/*
 * Works on UTF-8 text for ad URLs, mostly by building a new string. Literal at signs are doubled
 * by escaping, macros are then replaced by a regular expression that respects the doubling, and
 * unescaping comes last.
 */
#include "ads/foundation/ORVStringAdditions.h"

#include <glib.h>

#include <cstdio>

#include "platform/foundation/NSPercentEncoding.h"
#include "platform/foundation/POSIXNumbers.h"

std::string orv_stringByEscapingAsURLParameter(std::string_view text) {
  return stringByAddingPercentEscapes(text, "!*'();:@&=+$,/?%#[]");
}

std::string orv_stripTrailingSlash(std::string_view text) {
  // Takes off one slash only: "a//" becomes "a/".
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

bool orv_isEquivalentToURLString(std::string_view text, std::string_view other) {
  return orv_stripTrailingSlash(text) == orv_stripTrailingSlash(other);
}

std::string orv_escapeAts(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

void orv_unescapeAts(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Skips the second sign of a pair, so "@@@" becomes "@@"; a single sign is kept.
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '@') ++i;
  }
  text = std::move(out);
}

namespace {

struct Replacement {
  std::string_view text;
};

gboolean appendMacroReplacement(const GMatchInfo* match, GString* result, gpointer data) {
  const auto* replacement = static_cast<const Replacement*>(data);
  // Groups 1 and 2 are the escaped pairs caught beside the macro's two signs, and go back around
  // the replacement.
  gchar* before = g_match_info_fetch(match, 1);
  gchar* after = g_match_info_fetch(match, 2);
  g_string_append(result, before ? before : "");
  // Appended as plain text, so a backslash or "\1" in it has no special meaning.
  g_string_append_len(result, replacement->text.data(), static_cast<gssize>(replacement->text.size()));
  g_string_append(result, after ? after : "");
  g_free(before);
  g_free(after);
  return FALSE;
}

}  // namespace

void orv_replaceAtQuotedKeywordPattern(std::string& text, std::string_view keywordPattern,
                                       std::string_view replacement) {
  // The opening sign must follow an even number of signs. With keyword "k" and replacement "x",
  // "@@@k@" gives "@@x", while "@@k@@" is left alone.
  std::string pattern = "(?<!@)((?:@@)*)@";
  // Inserted as it is, so a capturing group in it would shift group 2, and a bare "|" would split
  // the whole expression; wrap alternatives in "(?:...)".
  pattern.append(keywordPattern);
  pattern += "(?<!@)((?:@@)*)@";
  GError* error = nullptr;
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(0),
                              static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    g_clear_error(&error);
    return;
  }
  Replacement data{replacement};
  gchar* replaced = g_regex_replace_eval(regex, text.c_str(), static_cast<gssize>(text.size()), 0,
                                         static_cast<GRegexMatchFlags>(0), appendMacroReplacement, &data, &error);
  // GLib returns null on failure, and the text then stays unchanged.
  if (replaced) {
    text = replaced;
    g_free(replaced);
  }
  g_clear_error(&error);
  g_regex_unref(regex);
}

void orv_removeAtQuotedKeywords(std::string& text) { orv_replaceAtQuotedKeywordPattern(text, "[^@]+", ""); }

std::string orv_shortStringWithCGFloat(double value) {
  std::string text = formatDoublePOSIX("%f", value);
  // "inf" and "nan" have no point and are left alone. The point stops the trimming, so 100.000000
  // gives "100" and 2.500000 gives "2.5".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::string orv_stringWithMD5Bytes(const std::array<std::uint8_t, 16>& bytes) {
  std::string out;
  // Two digits and the terminating null.
  char hex[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}
