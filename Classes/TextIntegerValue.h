#pragma once
// The integer value of a text as the platform's strings read it: leading
// white space skipped, an optional sign, then decimal digits up to the first
// other character; no digits give 0, and values beyond 32 bits are clamped.

#include <string_view>

int textIntegerValue(std::string_view text);
