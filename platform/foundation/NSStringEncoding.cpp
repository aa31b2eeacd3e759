/*
 * Translates between bytes in a character encoding and UTF-8 text, and between encoding numbers
 * and IANA names. The constant table kNames serves both: a name is matched against its rows, and a
 * number picks the first row that carries it, whose iconvName goes to GLib's converter. Decoding
 * runs from bytes through UTF-8 to an NSString, encoding from UTF-8 to an NSData. Failure is an
 * empty result, with no reason passed on. Non-lossy ASCII has no row and is handled as plain ASCII
 * by the two conversion functions.
 */
#include "platform/foundation/NSStringEncoding.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace {
// One accepted name of an encoding. An encoding with aliases fills several rows, which repeat the
// same iconvName, so a new alias must go below the preferred name.
struct EncodingName {
  NSStringEncoding encoding;
  const char* ianaName;    // the preferred name, first listed for the encoding
  const char* iconvName;   // the converter's name for it
};

// Aliases after the preferred name map to the same encoding. Names are
// compared without letter case.
const EncodingName kNames[] = {
    {NSUTF8StringEncoding, "utf-8", "UTF-8"},
    {NSUTF8StringEncoding, "utf8", "UTF-8"},
    {NSUTF8StringEncoding, "unicode-1-1-utf-8", "UTF-8"},
    {NSISOLatin1StringEncoding, "iso-8859-1", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "iso_8859-1", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "iso8859-1", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "latin1", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "l1", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "iso-ir-100", "ISO-8859-1"},
    {NSISOLatin1StringEncoding, "cp819", "ISO-8859-1"},
    {NSASCIIStringEncoding, "us-ascii", "ASCII"},
    {NSASCIIStringEncoding, "ascii", "ASCII"},
    {NSASCIIStringEncoding, "ansi_x3.4-1968", "ASCII"},
    {NSASCIIStringEncoding, "iso646-us", "ASCII"},
    {NSUTF16StringEncoding, "utf-16", "UTF-16"},
    {NSUTF16BigEndianStringEncoding, "utf-16be", "UTF-16BE"},
    {NSUTF16LittleEndianStringEncoding, "utf-16le", "UTF-16LE"},
    {NSUTF32StringEncoding, "utf-32", "UTF-32"},
    {NSUTF32BigEndianStringEncoding, "utf-32be", "UTF-32BE"},
    {NSUTF32LittleEndianStringEncoding, "utf-32le", "UTF-32LE"},
    {NSISOLatin2StringEncoding, "iso-8859-2", "ISO-8859-2"},
    {NSISOLatin2StringEncoding, "latin2", "ISO-8859-2"},
    {NSISOLatin9StringEncoding, "iso-8859-15", "ISO-8859-15"},
    {NSISOCyrillicStringEncoding, "iso-8859-5", "ISO-8859-5"},
    {NSWindowsCP1250StringEncoding, "windows-1250", "WINDOWS-1250"},
    {NSWindowsCP1251StringEncoding, "windows-1251", "WINDOWS-1251"},
    {NSWindowsCP1252StringEncoding, "windows-1252", "WINDOWS-1252"},
    {NSWindowsCP1253StringEncoding, "windows-1253", "WINDOWS-1253"},
    {NSWindowsCP1254StringEncoding, "windows-1254", "WINDOWS-1254"},
    {NSMacOSRomanStringEncoding, "macintosh", "MACINTOSH"},
    {NSMacOSRomanStringEncoding, "mac", "MACINTOSH"},
    {NSShiftJISStringEncoding, "shift_jis", "SHIFT_JIS"},
    {NSShiftJISStringEncoding, "sjis", "SHIFT_JIS"},
    {NSShiftJISStringEncoding, "x-sjis", "SHIFT_JIS"},
    {NSShiftJISStringEncoding, "ms_kanji", "SHIFT_JIS"},
    {NSJapaneseEUCStringEncoding, "euc-jp", "EUC-JP"},
    {NSISO2022JPStringEncoding, "iso-2022-jp", "ISO-2022-JP"},
    {NSChineseGB18030StringEncoding, "gb18030", "GB18030"},
    {NSChineseGBKStringEncoding, "gbk", "GBK"},
    {NSChineseGBKStringEncoding, "cp936", "GBK"},
    {NSChineseGB2312StringEncoding, "gb2312", "GB2312"},
    {NSChineseGB2312StringEncoding, "euc-cn", "GB2312"},
    {NSBig5StringEncoding, "big5", "BIG5"},
    {NSKoreanEUCStringEncoding, "euc-kr", "EUC-KR"},
    {NSKOI8RStringEncoding, "koi8-r", "KOI8-R"},
};

// Strips white space and both kinds of quote from the two ends in any mix, without pairing the
// quotes: ' "utf-8" ' becomes utf-8. The result points into the caller's characters; text made up
// of nothing else comes back empty and then matches no row.
std::string_view trimmed(std::string_view text) {
  // The cast matters because isspace is undefined for negative values, which a plain char above
  // 0x7F can be.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\''; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first match wins, which is what makes the first listed name the preferred one. The pointer
// is into the static table, so it stays valid and is not to be freed.
const EncodingName* entryFor(NSStringEncoding encoding) {
  for (const auto& entry : kNames) {
    if (entry.encoding == encoding) return &entry;
  }
  return nullptr;
}

bool isASCII(const unsigned char* bytes, std::size_t length) {
  return std::all_of(bytes, bytes + length, [](unsigned char c) { return c < 0x80; });
}

// Bytes to UTF-8 through the converter; nothing when the input is invalid.
std::optional<std::string> convert(const char* bytes, std::size_t length, const char* to, const char* from) {
  gsize written = 0;
  GError* error = nullptr;
  // With no place given for the count of bytes read, GLib reports a character cut off at the end
  // of the input as an error, so truncated text fails as a whole.
  gchar* out = g_convert(bytes, static_cast<gssize>(length), to, from, nullptr, &written, &error);
  if (!out) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // The length is passed because converted text may contain zero bytes: "A" in UTF-16BE is 00 41,
  // which would look empty as a C string.
  std::string result(out, written);
  g_free(out);
  return result;
}
}  // namespace

std::optional<NSStringEncoding> encodingForIANACharSetName(std::string_view name) {
  name = trimmed(name);
  for (const auto& entry : kNames) {
    // The lengths first: a received name may hold NUL bytes, and the known
    // name must not be read past its end.
    const std::string_view known(entry.ianaName);
    // The g_ascii comparison folds ASCII letters alone, so the outcome does not vary with the
    // process's locale.
    if (known.size() == name.size() && g_ascii_strncasecmp(known.data(), name.data(), name.size()) == 0) {
      return entry.encoding;
    }
  }
  return std::nullopt;
}

std::optional<std::string> IANACharSetNameForEncoding(NSStringEncoding encoding) {
  if (const auto* entry = entryFor(encoding)) return std::string(entry->ianaName);
  return std::nullopt;
}

std::shared_ptr<NSString> stringWithBytes(const void* bytes, std::size_t length, NSStringEncoding encoding) {
  if (length == 0) {
    // No bytes are the empty text in every known encoding; they need no
    // conversion (and an empty buffer may have no storage to convert).
    bool known = entryFor(encoding) || encoding == NSNonLossyASCIIStringEncoding;
    // An encoding that cannot be converted is refused even for empty input, so the caller gets the
    // same answer whatever the length.
    return known ? NSString::string("") : nullptr;
  }
  const auto* data = static_cast<const unsigned char*>(bytes);
  switch (encoding) {
    case NSUTF8StringEncoding:
      if (!g_utf8_validate(reinterpret_cast<const char*>(data), static_cast<gssize>(length), nullptr)) return nullptr;
      return NSString::string(std::string(reinterpret_cast<const char*>(data), length));
    case NSASCIIStringEncoding:
    case NSNonLossyASCIIStringEncoding:
      // ASCII bytes are already valid UTF-8, so this check is the whole conversion; a single byte
      // such as 0xE9 refuses the entire input.
      if (!isASCII(data, length)) return nullptr;
      return NSString::string(std::string(reinterpret_cast<const char*>(data), length));
    default:
      break;
  }
  const auto* entry = entryFor(encoding);
  // Some declared encodings, such as NSSymbolStringEncoding, have a number but no row and end
  // here.
  if (!entry) return nullptr;
  // For example, the Latin-1 byte E9 comes back as the two UTF-8 bytes C3 A9.
  auto text = convert(reinterpret_cast<const char*>(data), length, "UTF-8", entry->iconvName);
  if (!text) return nullptr;
  // The converter leaves a byte-order mark it was given in place.
  if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
  return NSString::string(std::move(*text));
}

std::shared_ptr<NSString> stringWithData(const NSData& data, NSStringEncoding encoding) {
  return stringWithBytes(data.bytes(), data.length(), encoding);
}

std::shared_ptr<NSData> dataUsingEncoding(std::string_view utf8, NSStringEncoding encoding, bool allowLossy) {
  if (encoding == NSUTF8StringEncoding) return NSData::dataWithString(utf8);
  const auto* entry = entryFor(encoding);
  // This has to come before the null check, since the lookup above finds no row for non-lossy
  // ASCII.
  if (encoding == NSNonLossyASCIIStringEncoding) entry = entryFor(NSASCIIStringEncoding);
  if (!entry) return nullptr;
  const char* target = entry->iconvName;
  // UTF-16 and UTF-32 without an order are written big-endian with a mark.
  std::string prefix;
  // Naming the byte order makes the output the same on every host and keeps the converter from
  // adding a mark of its own, so the prefix is the only one: "A" becomes FE FF 00 41.
  if (encoding == NSUTF16StringEncoding) {
    target = "UTF-16BE";
    prefix = "\xFE\xFF";
  } else if (encoding == NSUTF32StringEncoding) {
    target = "UTF-32BE";
    // The explicit length of 4 is needed because the mark begins with zero bytes, at which a plain
    // C string would end.
    prefix = std::string("\0\0\xFE\xFF", 4);
  }
  std::string out;
  if (allowLossy) {
    gsize written = 0;
    // The "?" replaces characters the target lacks, so "é" in ASCII becomes "?". Malformed UTF-8
    // input is not repaired and still gives nullptr.
    gchar* converted = g_convert_with_fallback(utf8.data(), static_cast<gssize>(utf8.size()), target, "UTF-8", "?",
                                               nullptr, &written, nullptr);
    if (!converted) return nullptr;
    out.assign(converted, written);
    g_free(converted);
  } else {
    auto converted = convert(utf8.data(), utf8.size(), target, "UTF-8");
    if (!converted) return nullptr;
    out = std::move(*converted);
  }
  // The prefix is empty except for UTF-16 and UTF-32 without a stated order.
  return NSData::dataWithString(prefix + out);
}
