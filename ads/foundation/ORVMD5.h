#pragma once
#include <string>
#include <string_view>

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string orv_MD5String(std::string_view text);
