/*
 * Describes a span by start and length, so location 2 with length 3 has end 5, just past the last
 * position.
 */
#pragma once
#include <cstddef>
#include <limits>

inline constexpr std::size_t NSNotFound = std::numeric_limits<long>::max();

struct NSRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(std::size_t location, std::size_t length) { return {location, length}; }
