#pragma once
// String encodings with the platform's numbering, their IANA character-set
// names, and conversion of bytes to and from text in an encoding.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"

using NSStringEncoding = unsigned long;

enum : NSStringEncoding {
  NSASCIIStringEncoding = 1,
  NSNEXTSTEPStringEncoding = 2,
  NSJapaneseEUCStringEncoding = 3,
  NSUTF8StringEncoding = 4,
  NSISOLatin1StringEncoding = 5,
  NSSymbolStringEncoding = 6,
  NSNonLossyASCIIStringEncoding = 7,
  NSShiftJISStringEncoding = 8,
  NSISOLatin2StringEncoding = 9,
  NSUnicodeStringEncoding = 10,
  NSWindowsCP1251StringEncoding = 11,
  NSWindowsCP1252StringEncoding = 12,
  NSWindowsCP1253StringEncoding = 13,
  NSWindowsCP1254StringEncoding = 14,
  NSWindowsCP1250StringEncoding = 15,
  NSISO2022JPStringEncoding = 21,
  NSMacOSRomanStringEncoding = 30,
  NSUTF16StringEncoding = NSUnicodeStringEncoding,
  NSUTF16BigEndianStringEncoding = 0x90000100,
  NSUTF16LittleEndianStringEncoding = 0x94000100,
  NSUTF32StringEncoding = 0x8c000100,
  NSUTF32BigEndianStringEncoding = 0x98000100,
  NSUTF32LittleEndianStringEncoding = 0x9c000100,
  // Encodings reached only through their IANA names.
  NSChineseGB18030StringEncoding = 0x80000632,
  NSChineseGBKStringEncoding = 0x80000631,
  NSChineseGB2312StringEncoding = 0x80000930,
  NSBig5StringEncoding = 0x80000a03,
  NSKoreanEUCStringEncoding = 0x80000940,
  NSKOI8RStringEncoding = 0x80000a02,
  NSISOLatin9StringEncoding = 0x8000020f,
  NSISOCyrillicStringEncoding = 0x80000205,
};

// The encoding of an IANA character-set name or alias ("utf-8", "UTF8",
// "latin1", "iso-8859-1", "shift_jis", "gb2312" ...), letter case ignored;
// nothing for an unknown name.
std::optional<NSStringEncoding> encodingForIANACharSetName(std::string_view name);
// The preferred IANA name of the encoding ("utf-8"); nothing when unknown.
std::optional<std::string> IANACharSetNameForEncoding(NSStringEncoding encoding);

// Text of the bytes in the encoding; nothing when the bytes are not valid in
// it (or the encoding is unknown). UTF-16 and UTF-32 without an order honour
// a byte-order mark and are big-endian without one.
std::shared_ptr<NSString> stringWithBytes(const void* bytes, std::size_t length, NSStringEncoding encoding);
std::shared_ptr<NSString> stringWithData(const NSData& data, NSStringEncoding encoding);
// The text's bytes in the encoding; nothing when a character cannot be
// written in it, unless `allowLossy`, which writes "?" in its place.
std::shared_ptr<NSData> dataUsingEncoding(std::string_view utf8, NSStringEncoding encoding, bool allowLossy = false);
