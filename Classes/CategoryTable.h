#pragma once
// The fifteen category titles shared by the article list and the category
// picker. A category index always selects its group in "list.txt" through
// this title, never through the group's position in the file.

#include <array>
#include <cstddef>
#include <string>

inline constexpr std::size_t kCategoryCount = 15;

const std::array<std::string, kCategoryCount>& categoryTitles();

// The title at the index, or empty text outside 0...14.
std::string categoryTitleAtIndex(long long index);
