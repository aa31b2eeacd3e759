#pragma once
// Header fields whose value is a comma-separated list ("Cache-Control",
// "Vary", "Content-Encoding"): the list, not the whole value, is what a
// client reads.

#include <string>
#include <string_view>
#include <vector>

// The elements of the list: split at commas outside quoted strings, blanks
// around each removed, empty elements left out.
std::vector<std::string> HTTPFieldListElements(std::string_view value);
// The name of an element of the form name[=argument], in lower case.
std::string HTTPFieldListElementName(std::string_view element);
