#pragma once
// Reading of ".strings" files: lines of "key" = "value"; with C-style
// comments, backslash escapes (\n, \t, \", \\, \Uxxxx) and unquoted words.
// The text may be UTF-8 or UTF-16 with a byte-order mark.

#include <memory>
#include <string_view>

class NSDictionary;

// Nothing when the text is malformed.
std::shared_ptr<NSDictionary> parseStringsFile(std::string_view bytes);
