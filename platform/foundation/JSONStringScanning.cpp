#include "platform/foundation/JSONStringScanning.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/foundation/NSString.h"

namespace {

constexpr std::array<bool, 256> stopBytes(bool solidus) {
  std::array<bool, 256> table{};
  table['"'] = true;
  table['\\'] = true;
  table['/'] = solidus;
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = true;
  return table;
}

std::uint32_t littleEndian(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(word);
  return word;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

#if defined(__SSE2__)
// Judges the text 16 bytes at a time, for as long as 17 are left (the byte
// after each block is read too); answers where the byte-wise check is to go
// on, at the start of a sequence, or nothing when the text is ill-formed.
const unsigned char* skipWellFormedBlocks(const unsigned char* p, const unsigned char* e) {
  auto maskOf = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
  auto splat = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
  // Continuations that the last sequence of the block before still needs.
  unsigned carried = 0;
  const unsigned char* sequenceStart = p;
  for (; e - p > 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned high = maskOf(bytes);
    if ((high | carried) == 0) continue;
    // Bytes from 0x80 on are continuations (10xxxxxx) or leads (11xxxxxx) of
    // two, three or four bytes; each lead needs its continuations right
    // after it, and a continuation stands nowhere else.
    auto withTopBits = [&](unsigned char topBits) {
      return maskOf(_mm_cmpeq_epi8(_mm_and_si128(bytes, splat(topBits)), splat(topBits)));
    };
    unsigned leads = withTopBits(0xC0);
    unsigned needed = carried | (leads << 1) | (withTopBits(0xE0) << 2) | (withTopBits(0xF0) << 3);
    if ((needed & 0xFFFF) != (high & ~leads)) return nullptr;
    // Leads that are never well-formed: C0 and C1 (overlong), F5 and above
    // (beyond U+10FFFF, or no lead at all); and those that are only with a
    // narrower second byte: E0 (overlong), ED (surrogates), F0 (overlong),
    // F4 (beyond U+10FFFF). Most text has none of them.
    auto equal = [&](unsigned char byte) { return _mm_cmpeq_epi8(bytes, splat(byte)); };
    const __m128i overlongTwo = _mm_cmpeq_epi8(_mm_and_si128(bytes, splat(0xFE)), splat(0xC0));
    const __m128i fromF0 = _mm_cmpeq_epi8(_mm_max_epu8(bytes, splat(0xF0)), bytes);
    if (maskOf(_mm_or_si128(_mm_or_si128(overlongTwo, fromF0), _mm_or_si128(equal(0xE0), equal(0xED))))) {
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      auto secondBelow = [&](unsigned char byte) {
        return _mm_cmpeq_epi8(_mm_max_epu8(second, splat(byte - 1)), splat(byte - 1));
      };
      auto secondAbove = [&](unsigned char byte) {
        return _mm_cmpeq_epi8(_mm_min_epu8(second, splat(byte + 1)), splat(byte + 1));
      };
      __m128i broken = _mm_or_si128(overlongTwo, _mm_cmpeq_epi8(_mm_max_epu8(bytes, splat(0xF5)), bytes));
      broken = _mm_or_si128(broken, _mm_and_si128(equal(0xE0), secondBelow(0xA0)));
      broken = _mm_or_si128(broken, _mm_and_si128(equal(0xED), secondAbove(0x9F)));
      broken = _mm_or_si128(broken, _mm_and_si128(equal(0xF0), secondBelow(0x90)));
      broken = _mm_or_si128(broken, _mm_and_si128(equal(0xF4), secondAbove(0x8F)));
      if (maskOf(broken)) return nullptr;
    }
    carried = needed >> 16;
    if (carried) sequenceStart = p + 31 - __builtin_clz(leads);
  }
  return carried ? sequenceStart : p;
}
#endif

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
  auto* p = reinterpret_cast<const unsigned char*>(text.data());
  auto* e = p + text.size();
#if defined(__SSE2__)
  p = skipWellFormedBlocks(p, e);
  if (!p) return false;
#endif
  while (p < e) {
    if (e - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    if (e - p >= 4) {
      // Most text outside ASCII is in the three-byte range, as CJK is: one
      // masked comparison takes a whole character unless its lead byte is one
      // of the two whose second byte has a narrower range.
      std::uint32_t word;
      std::memcpy(&word, p, sizeof word);
      word = littleEndian(word);
      std::uint32_t lead3 = word & 0xFF;
      if ((word & 0xC0C0F0u) == 0x8080E0u && lead3 != 0xE0 && lead3 != 0xED) {
        p += 3;
        continue;
      }
    }
    unsigned char lead = *p;
    std::ptrdiff_t left = e - p;
    if (lead < 0x80) {
      ++p;
    } else if (lead < 0xC2) {
      return false;
    } else if (lead < 0xE0) {
      if (left < 2 || !isContinuation(p[1])) return false;
      p += 2;
    } else if (lead < 0xF0) {
      if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return false;
      if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F)) return false;
      p += 3;
    } else if (lead < 0xF5) {
      if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return false;
      if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// The first stop byte at or after `p`, the solidus one too with
// `kStopsAtSolidus`; with `kSeesNonAscii`, also gathers in `nonAscii` the top
// bits of the bytes before it.
template <bool kSeesNonAscii, bool kStopsAtSolidus = false>
const char* findStop(const char* p, const char* end, unsigned& nonAscii) {
  static constexpr std::array<bool, 256> kStopBytes = stopBytes(kStopsAtSolidus);
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
    if constexpr (kStopsAtSolidus) stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    unsigned before = mask ? static_cast<unsigned>(__builtin_ctz(mask)) : 16;
    if constexpr (kSeesNonAscii) nonAscii |= static_cast<unsigned>(_mm_movemask_epi8(bytes)) & ((1u << before) - 1);
    if (mask) return p + before;
    p += 16;
  }
#endif
  for (; p < end && !kStopBytes[static_cast<unsigned char>(*p)]; ++p) {
    if constexpr (kSeesNonAscii) nonAscii |= static_cast<unsigned char>(*p) & 0x80u;
  }
  return p;
}

}  // namespace

const char* findJsonStringStop(const char* p, const char* end) {
  unsigned unused = 0;
  return findStop<false>(p, end, unused);
}

const char* findJsonWritingStop(const char* p, const char* end, unsigned& nonAscii) {
  return findStop<true, true>(p, end, nonAscii);
}

const char* appendJsonStringRun(std::string& out, const char* p, const char* end) {
  // ASCII, as keys mostly are, needs no check of its UTF-8.
  unsigned nonAscii = 0;
  const char* stop = findStop<true>(p, end, nonAscii);
  if (nonAscii) {
    appendUtf8Run(out, p, static_cast<std::size_t>(stop - p));
  } else {
    out.append(p, stop);
  }
  return stop;
}

void appendUtf8Run(std::string& out, const char* bytes, std::size_t count) {
  if (isWellFormedUtf8(std::string_view(bytes, count))) {
    out.append(bytes, count);
  } else {
    out += utf16ToUtf8(utf8ToUtf16(std::string_view(bytes, count)));
  }
}
