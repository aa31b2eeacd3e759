#pragma once
// How much one page message may ask of the application. A real ad's
// messages stay far below these bounds; a message beyond them is refused
// with a log line before it is parsed, and nothing of it is done.

#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t kORVLongestBridgeMessage = 64 * 1024;
inline constexpr std::size_t kORVMostBridgeMessageParameters = 100;
// Addresses one "canOpenURLs" message may ask about.
inline constexpr std::size_t kORVMostAddressesAskedAbout = 100;

// Why a "omsg" URL's message is refused, as the log line says it; nothing
// when it is within the bounds.
std::optional<std::string> ORVBridgeMessageRefusal(const std::string& url);
