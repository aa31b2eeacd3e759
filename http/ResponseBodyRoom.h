#pragma once
// Room for a response body kept in memory. A large body is backed by huge
// pages where the system offers them: touching megabytes of fresh memory one
// small page at a time costs more than receiving the bytes.

#include <cstddef>
#include <cstdint>

class NSMutableData;

// Reserves room for a body the server announced: its whole length up to a
// gibibyte, else only a bounded head start, since the announced length is
// only the server's word.
void reserveForBody(NSMutableData& body, std::uint64_t announcedLength);
// Appends received bytes, growing the room geometrically as they arrive.
void appendToBody(NSMutableData& body, const std::uint8_t* bytes, std::size_t length);
