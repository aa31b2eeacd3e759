#pragma once
#include <string>
#include <string_view>

// The text in lower case, as names are compared without regard to case.
std::string lowercased(std::string_view text);
