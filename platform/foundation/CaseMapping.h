#pragma once
// Case mapping that does not follow the process's locale. Protocol tokens
// (schemes, hosts, header names, keys) compare and lower-case in ASCII: under
// a Turkish locale the C library leaves 'I' as it is and GLib turns it into a
// dotless 'ı', and neither is what a peer means.

#include <string>
#include <string_view>

char asciiLowercase(char c);
char asciiUppercase(char c);
std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);
bool asciiCaseInsensitiveEquals(std::string_view a, std::string_view b);

// Every character lower- or upper-cased by its own Unicode mapping, with no
// language's special cases; text that is not UTF-8 is mapped in ASCII only.
std::string unicodeLowercased(std::string_view text);
std::string unicodeUppercased(std::string_view text);
