#pragma once
// Text operations of the ads client: parameter escaping, URL-text
// comparison, the at-quoted macros of URL templates, short numbers and MD5.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Escapes what may not stand in a URL plus each of "!*'();:@&=+$,/?%#[]".
std::string orv_stringByEscapingAsURLParameter(std::string_view text);
// Without one trailing "/".
std::string orv_stripTrailingSlash(std::string_view text);
bool orv_isEquivalentToURLString(std::string_view text, std::string_view other);

// Every "@" doubled.
std::string orv_escapeAts(std::string_view text);
// Every "@@" (left to right, no overlap) becomes "@".
void orv_unescapeAts(std::string& text);
// Replaces each "@keyword@" macro whose keyword matches the regular
// expression by the literal replacement; escaped "@@" runs around it stay.
// A pattern that is no valid regular expression changes nothing.
void orv_replaceAtQuotedKeywordPattern(std::string& text, std::string_view keywordPattern,
                                       std::string_view replacement);
void orv_removeAtQuotedKeywords(std::string& text);

// "%f" without trailing zeros of the fraction (and without a bare point).
std::string orv_shortStringWithCGFloat(double value);
// 16 bytes as 32 lower-case hexadecimal digits.
std::string orv_stringWithMD5Bytes(const std::array<std::uint8_t, 16>& bytes);
