/*
 * Checks property lists read and written as XML, and read in binary form. Several XML tests write
 * a tree and read it back, which holds writer and reader against each other, while others feed
 * literal text through parsePlist. The binary tests use the bytes in kBinary, whole or damaged, or
 * small lists assembled by binaryPropertyList. A refusal shows as an empty result, with
 * NSPropertyListReadCorruptError from the reader and NSPropertyListWriteInvalidError from the
 * writer where the error is looked at. The file test writes into NSTemporaryDirectory(), so it
 * needs a usable application home.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {
// Reads text as a property list and gives an empty id when it is refused. The format is not asked
// for, and the error is optional.
id parsePlist(std::string_view text, unsigned options = NSPropertyListImmutable, NSErrorPtr* error = nullptr) {
  return NSPropertyListSerialization::propertyListWithData(*NSData::dataWithString(text), options, nullptr, error);
}

// Builds a fresh tree on each call, so comparing a result with another sample() tests equality of
// values, not of pointers. The values sit at awkward spots: text that needs escaping, multi-byte
// characters, empty containers, an integer above the signed 64-bit range and a fraction with no
// exact binary form.
std::shared_ptr<NSDictionary> sample() {
  auto list = NSMutableArray::array();
  list->addObject(NSStr("a <&> b"));
  list->addObject(NSStr("\xe4\xb8\xad\xe6\x96\x87"));
  list->addObject(NSArray::array());
  return NSDictionary::withStringKeys({
      {"name", NSStr("Quorlin")},
      {"count", NSNumber::numberWithInt(42)},
      {"negative", NSNumber::numberWithLongLong(-7)},
      {"huge", NSNumber::numberWithUnsignedLongLong(18446744073709551615ull)},
      {"ratio", NSNumber::numberWithDouble(0.1)},
      {"on", NSNumber::numberWithBool(true)},
      {"off", NSNumber::numberWithBool(false)},
      {"when", std::make_shared<NSDate>(97445.0)},
      {"blob", std::make_shared<NSData>(std::vector<std::uint8_t>{0, 1, 255})},
      {"list", list},
      {"nested", NSDictionary::withStringKeys({{"k", NSStr("v")}})},
      {"empty", NSDictionary::dictionary()},
  });
}

TEST(PropertyList, XMLRoundTrip) {
  auto original = sample();
  NSErrorPtr error;
  auto data = NSPropertyListSerialization::dataWithPropertyList(original.get(), NSPropertyListXMLFormat_v1_0, 0, &error);
  ASSERT_TRUE(data) << (error ? error->description() : "");
  EXPECT_NE(data->toString().find("<string>a &lt;&amp;&gt; b</string>"), std::string::npos);
  // 97445 seconds after the start of 2001 are one day (86400), three hours (10800), four minutes
  // (240) and five seconds.
  EXPECT_NE(data->toString().find("<date>2001-01-02T03:04:05Z</date>"), std::string::npos);
  // The bytes 0, 1, 255 split into the six-bit groups 0, 0, 7 and 63, which base64 writes as A, A,
  // H and /.
  EXPECT_NE(data->toString().find("<data>AAH/</data>"), std::string::npos);

  NSPropertyListFormat format{};
  auto back = as<NSDictionary>(NSPropertyListSerialization::propertyListWithData(*data, 0, &format, &error));
  ASSERT_TRUE(back);
  EXPECT_EQ(format, NSPropertyListXMLFormat_v1_0);
  EXPECT_TRUE(back->isEqual(original.get())) << back->description();
  // The kind is checked on its own because a boolean must not come back as the integer 1.
  EXPECT_EQ(as<NSNumber>(back->objectForKey("on"))->kind(), NSNumber::Kind::Bool);
  EXPECT_EQ(as<NSNumber>(back->objectForKey("huge"))->unsignedLongLongValue(), 18446744073709551615ull);
  // An exact comparison: the writer must put out enough digits for the reader to land on the same
  // double.
  EXPECT_EQ(as<NSNumber>(back->objectForKey("ratio"))->doubleValue(), 0.1);
  // Keys keep their order through writing and reading, which equality of dictionaries need not
  // show.
  EXPECT_EQ(back->allKeys()->componentsJoinedByString(","), original->allKeys()->componentsJoinedByString(","));
  EXPECT_FALSE(isKindOf<NSMutableDictionary>(back));
}

TEST(PropertyList, ReadsHandWrittenXML) {
  // Gathers forms that a person may type: a comment, an empty element, a pair of tags around
  // nothing for true, blanks around a number, a plus sign, and base64 broken over lines.
  auto value = parsePlist(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "http://example.com/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- the configuration -->
<dict>
  <key>dbname</key><string>content.sqlite</string>
  <key>escaped</key><string>&#x4E2D;&#20013;&quot;<![CDATA[<raw>&]]></string>
  <key>empty</key><string/>
  <key>flag</key><true></true>
  <key>real</key><real> -1.5e3 </real>
  <key>int</key><integer>+12</integer>
  <key>data</key><data>
    Zm9v
    YmFy
  </data>
</dict>
</plist>)",
                     NSPropertyListMutableContainersAndLeaves);
  auto dictionary = as<NSMutableDictionary>(value);
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(dictionary->objectForKey("dbname")->description(), "content.sqlite");
  // Hex 4E2D and decimal 20013 are the same character, so it appears twice. Inside CDATA the
  // markup characters are taken as they stand.
  EXPECT_EQ(dictionary->objectForKey("escaped")->description(), "\xe4\xb8\xad\xe4\xb8\xad\"<raw>&");
  EXPECT_EQ(dictionary->objectForKey("empty")->description(), "");
  // The option reaches the leaves too, so even an empty string element becomes a mutable string.
  EXPECT_TRUE(isKindOf<NSMutableString>(dictionary->objectForKey("empty")));
  EXPECT_TRUE(as<NSNumber>(dictionary->objectForKey("flag"))->boolValue());
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("real"))->doubleValue(), -1500.0);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("int"))->longLongValue(), 12);
  EXPECT_EQ(as<NSData>(dictionary->objectForKey("data"))->toString(), "foobar");
}

TEST(PropertyList, MalformedInputGivesNothing) {
  // Each text breaks one rule, among them a key without a value, a value without a key, an integer
  // too large for 64 bits, a thirteenth month, an unknown entity, a second root, text after the
  // end, and input that stops in the middle of a construct.
  for (const char* text : {
           "",
           "not xml",
           "<plist version=\"1.0\"><dict><key>a</key></dict></plist>",
           "<plist version=\"1.0\"><dict><string>a</string></dict></plist>",
           "<plist version=\"1.0\"><array><string>a</array></plist>",
           "<plist version=\"1.0\"><integer>12x</integer></plist>",
           "<plist version=\"1.0\"><integer>99999999999999999999999</integer></plist>",
           "<plist version=\"1.0\"><real>abc</real></plist>",
           "<plist version=\"1.0\"><date>2001-13-01T00:00:00Z</date></plist>",
           "<plist version=\"1.0\"><date>yesterday</date></plist>",
           "<plist version=\"1.0\"><string>&bogus;</string></plist>",
           "<plist version=\"1.0\"><string>&#0;</string></plist>",
           "<plist version=\"1.0\"><string>\xff</string></plist>",
           "<plist version=\"1.0\"><unknown/></plist>",
           "<plist version=\"1.0\"><string>a</string><string>b</string></plist>",
           "<plist version=\"1.0\"><string>a</string>",
           "<plist version=\"1.0\"><string>a</string></plist> trailing",
           "<plist version=\"1.0\"><dict><key>a</key><string>x</string>",
           "<plist version=\"1.0\"><!-- open comment",
           "<plist version=\"1.0\"><data>@@@",
       }) {
    NSErrorPtr error;
    EXPECT_FALSE(parsePlist(text, 0, &error)) << text;
    // The reader must say why it gave nothing, and the line below would follow a null pointer
    // otherwise.
    ASSERT_TRUE(error) << text;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
  }
  // A reader that calls itself for each level would run out of stack on 100000 open arrays, so the
  // depth has to be bounded and the text refused in the ordinary way.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  EXPECT_FALSE(parsePlist("<plist version=\"1.0\">" + deep));
}

TEST(PropertyList, WriterRefusesNonPropertyListValues) {
  NSErrorPtr error;
  auto withNull = NSDictionary::withStringKeys({{"x", NSNull::null()}});
  EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(withNull.get(), NSPropertyListXMLFormat_v1_0, 0, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
  // Keys in a property list are strings, so a number as a key is refused although both key and
  // value could stand as values.
  auto numberKey = std::make_shared<NSDictionary>(
      std::initializer_list<std::pair<id, id>>{{NSNumber::numberWithInt(1), NSStr("v")}});
  EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(numberKey.get()));
  EXPECT_FALSE(isPropertyListValue(numberKey.get()));
  EXPECT_TRUE(isPropertyListValue(sample().get()));
  // The same tree that can be written as XML is refused in binary form, which is only read.
  EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(sample().get(), NSPropertyListBinaryFormat_v1_0));
}

// What the writer writes, its reader reads: bytes that are not UTF-8, in a
// string or in a key, are written as U+FFFD.
TEST(PropertyList, WriterReplacesBytesThatAreNotUTF8) {
  // 0x80 is a continuation byte with nothing before it, and 0xC3 announces a second byte that
  // never comes. Each gives one U+FFFD, and the space after 0xC3 is kept. The angle brackets show
  // that escaping still works around replaced bytes.
  auto original = NSDictionary::withStringKeys({{"bad", NSStr("cafe\x80")}, {"k\xfe", NSStr("a\xc3 <\xff>")}});
  auto data = NSPropertyListSerialization::dataWithPropertyList(original.get());
  ASSERT_TRUE(data);
  auto back = as<NSDictionary>(NSPropertyListSerialization::propertyListWithData(*data));
  ASSERT_TRUE(back) << data->toString();
  EXPECT_EQ(back->objectForKey("bad")->description(), "cafe\xef\xbf\xbd");
  // The entry is now found under the replaced key, not under the original bytes.
  ASSERT_TRUE(back->objectForKey("k\xef\xbf\xbd"));
  EXPECT_EQ(back->objectForKey("k\xef\xbf\xbd")->description(), "a\xef\xbf\xbd <\xef\xbf\xbd>");
}

// Written by a standard property list library, in binary form.
const unsigned char kBinary[] = {
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xda, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x17, 0x54, 0x6e, 0x61, 0x6d, 0x65, 0x55, 0x63, 0x6f, 0x75,
    0x6e, 0x74, 0x53, 0x62, 0x69, 0x67, 0x55, 0x72, 0x61, 0x74, 0x69, 0x6f, 0x52, 0x6f, 0x6e, 0x53, 0x6f, 0x66, 0x66,
    0x54, 0x77, 0x68, 0x65, 0x6e, 0x54, 0x62, 0x6c, 0x6f, 0x62, 0x54, 0x6c, 0x69, 0x73, 0x74, 0x56, 0x6e, 0x65, 0x73,
    0x74, 0x65, 0x64, 0x57, 0x51, 0x75, 0x6f, 0x72, 0x6c, 0x69, 0x6e, 0x10, 0x2a, 0x13, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xf9, 0x23, 0x40, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x08, 0x33, 0x40, 0xf7, 0xca, 0x50,
    0x00, 0x00, 0x00, 0x00, 0x43, 0x00, 0x01, 0xff, 0xa3, 0x14, 0x15, 0x16, 0x51, 0x61, 0x62, 0x4e, 0x2d, 0x65, 0x87,
    0xa0, 0xd1, 0x18, 0x19, 0x51, 0x6b, 0x51, 0x76, 0x08, 0x1d, 0x22, 0x28, 0x2c, 0x32, 0x35, 0x39, 0x3e, 0x43, 0x48,
    0x4f, 0x57, 0x59, 0x62, 0x6b, 0x6c, 0x6d, 0x76, 0x7a, 0x7e, 0x80, 0x85, 0x86, 0x89, 0x8b, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8d};

TEST(PropertyList, XMLDatesHaveYearsOneTo9999) {
  auto read = [](const std::string& text) {
    return as<NSDate>(parsePlist("<plist version=\"1.0\"><date>" + text + "</date></plist>"));
  };
  auto first = read("0001-01-01T00:00:00Z");
  ASSERT_TRUE(first);
  // The first second the format can name, counted back from 1970;
  // WriterRefusesDatesOutsideTheYearsItCanWrite uses the same two limits.
  EXPECT_EQ(first->timeIntervalSince1970(), -62135596800.0);
  auto last = read("9999-12-31T23:59:59Z");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->timeIntervalSince1970(), 253402300799.0);
  // Year zero and a five-digit year lie just outside; the other two are the extremes of a 32-bit
  // int, where year arithmetic could overflow.
  for (const char* text : {"0000-01-01T00:00:00Z", "10000-01-01T00:00:00Z", "-2147483648-01-01T00:00:00Z",
                           "2147483647-01-01T00:00:00Z"}) {
    EXPECT_FALSE(read(text)) << text;
  }
}

// A date the calendar does not have is refused, not moved to another day.
TEST(PropertyList, ImpossibleXMLDatesAreRefused) {
  auto read = [](const std::string& text) {
    return as<NSDate>(parsePlist("<plist version=\"1.0\"><date>" + text + "</date></plist>"));
  };
  // 1900 is no leap year, being divisible by 100 but not by 400. Signs and blanks inside a field,
  // a 60th second and trailing text are refused as well, so a field has to be plain digits.
  for (const char* text : {"2001-02-30T00:00:00Z", "2001-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
                           "2001-04-31T12:00:00Z", "2001-01-00T00:00:00Z", "2001-01-01T-5:00:00Z",
                           "2001-01-01T24:00:00Z", "2001-01-01T23:60:00Z", "2001-01-01T23:59:60Z",
                           "2001-+1-01T00:00:00Z", "2001-01-01T 1:00:00Z", "2001-01-01T00:00:00Zjunk"}) {
    EXPECT_FALSE(read(text)) << text;
  }
  struct Case {
    const char* text;
    double seconds;
  };
  // Near neighbours of the refused dates that do exist: 2000 is divisible by 400 and therefore has
  // a 29 February. The seconds show that the day was not shifted.
  for (const Case& each : {Case{"2000-02-29T00:00:00Z", 951782400.0}, Case{"2004-02-29T23:59:59Z", 1078099199.0},
                           Case{"2001-04-30T12:00:00Z", 988632000.0}}) {
    auto date = read(each.text);
    ASSERT_TRUE(date) << each.text;
    EXPECT_EQ(date->timeIntervalSince1970(), each.seconds) << each.text;
  }
}

// The writer's limits match the reader's, so a date that is written can be read again. One second
// beyond either end is refused. Converting 1e300, an infinity or NaN to an integer is undefined in
// C++, so such values have to be caught before that step, and NaN compares false with both limits.
TEST(PropertyList, WriterRefusesDatesOutsideTheYearsItCanWrite) {
  struct Case {
    double secondsSince1970;
    const char* written;  // nothing when refused
  } cases[] = {
      {-62135596800.0, "<date>0001-01-01T00:00:00Z</date>"},
      {253402300799.0, "<date>9999-12-31T23:59:59Z</date>"},
      {-62135596801.0, nullptr},
      {253402300800.0, nullptr},
      {1e300, nullptr},
      {-1e300, nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
      {std::numeric_limits<double>::quiet_NaN(), nullptr},
  };
  for (const auto& c : cases) {
    auto plist = NSArray::arrayWithObjects({NSDate::dateWithTimeIntervalSince1970(c.secondsSince1970)});
    NSErrorPtr error;
    auto data = NSPropertyListSerialization::dataWithPropertyList(plist.get(), NSPropertyListXMLFormat_v1_0, 0, &error);
    if (c.written) {
      ASSERT_TRUE(data) << c.secondsSince1970;
      EXPECT_NE(data->toString().find(c.written), std::string::npos) << data->toString();
    } else {
      // The streamed text is evaluated only when the check fails, and then data is not null.
      EXPECT_FALSE(data) << c.secondsSince1970 << ": " << data->toString();
      ASSERT_TRUE(error) << c.secondsSince1970;
      EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
    }
  }
}

TEST(PropertyList, ReadsBinary) {
  NSPropertyListFormat format{};
  // The caller does not say which form the bytes have; the reader finds out and reports it through
  // format.
  auto value = NSPropertyListSerialization::propertyListWithData(NSData(kBinary, sizeof kBinary), 0, &format);
  auto dictionary = as<NSDictionary>(value);
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  // The keys come out in the order they have in the file.
  EXPECT_EQ(dictionary->allKeys()->componentsJoinedByString(","), "name,count,big,ratio,on,off,when,blob,list,nested");
  EXPECT_EQ(dictionary->objectForKey("name")->description(), "Quorlin");
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("count"))->longLongValue(), 42);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("big"))->longLongValue(), -7);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("ratio"))->doubleValue(), 2.5);
  EXPECT_TRUE(as<NSNumber>(dictionary->objectForKey("on"))->boolValue());
  EXPECT_FALSE(as<NSNumber>(dictionary->objectForKey("off"))->boolValue());
  EXPECT_EQ(as<NSDate>(dictionary->objectForKey("when"))->timeIntervalSinceReferenceDate(), 97445.0);
  EXPECT_EQ(as<NSData>(dictionary->objectForKey("blob"))->length(), 3u);
  auto list = as<NSArray>(dictionary->objectForKey("list"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->objectAtIndex(1)->description(), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(as<NSDictionary>(dictionary->objectForKey("nested"))->objectForKey("k")->description(), "v");
}

TEST(PropertyList, DamagedBinaryGivesNothing) {
  // Kept as a vector so that each damaged variant can start from an intact copy.
  std::vector<unsigned char> bytes(kBinary, kBinary + sizeof kBinary);
  // Every truncation and every single-byte change must be refused or read,
  // never crash.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(NSData(bytes.data(), cut))) << cut;
  // Starts behind the eight bytes of the signature, so each variant still goes to the binary
  // reader.
  for (std::size_t at = 8; at < bytes.size(); ++at) {
    for (unsigned char value : {0x00, 0x0f, 0xff, 0xdf, 0x5f}) {
      auto changed = bytes;
      changed[at] = value;
      // The result is ignored on purpose: a change inside a string may still give a readable list,
      // and what counts is that the call returns.
      NSPropertyListSerialization::propertyListWithData(NSData(changed.data(), changed.size()));
    }
  }
  // A dictionary whose first value refers back to the dictionary itself.
  auto looped = bytes;
  // Eight bytes of signature, one marker byte and ten key references of one byte each put the
  // first value reference at index 19, which is 0x13. Reference 0 is the root, so following it
  // without a check would never end.
  looped[0x13] = 0x00;
  EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(NSData(looped.data(), looped.size())));
}

// A binary property list of the given objects (already encoded, references
// one byte wide) with the first as its root.
std::vector<unsigned char> binaryPropertyList(const std::vector<std::vector<unsigned char>>& objects) {
  std::vector<unsigned char> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::size_t> offsets;
  for (const auto& object : objects) {
    // Offsets count from the start of the file, so the first object is at 8. For the three objects
    // of BinaryObjectsSharedByReference, of 5, 2 and 2 bytes, they are 8, 13 and 15, and the table
    // begins at 17.
    offsets.push_back(bytes.size());
    bytes.insert(bytes.end(), object.begin(), object.end());
  }
  const std::size_t table = bytes.size();
  // Every object lies before the table, so if the table's own position fits in one byte, each
  // offset does too. Two bytes are the most this helper writes, so the objects must end below
  // 65536.
  const unsigned offsetSize = table < 256 ? 1 : 2;
  for (std::size_t offset : offsets) {
    if (offsetSize == 2) bytes.push_back(static_cast<unsigned char>(offset >> 8));
    bytes.push_back(static_cast<unsigned char>(offset));
  }
  auto append64 = [&](std::uint64_t value) {
    // Most significant byte first, as the format stores its numbers.
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
  };
  // The trailer is 32 bytes long: six unused, the offset width, the reference width, then the
  // object count, the root's index and the table's position in eight bytes each. The reader finds
  // everything else from here, so the order is fixed.
  bytes.insert(bytes.end(), 6, 0);
  bytes.push_back(static_cast<unsigned char>(offsetSize));
  bytes.push_back(1);
  append64(objects.size());
  append64(0);
  append64(table);
  return bytes;
}

// Forty arrays, each holding the next one twice: a small file that stands
// for a tree of 2^40 leaves.
std::vector<unsigned char> arraysSharingArrays() {
  std::vector<std::vector<unsigned char>> objects;
  // 0xA2 marks an array of two, and both references name the following object. Objects 0 to 39 are
  // arrays, and the last of them points at object 40, the integer added below. With 122 bytes of
  // objects the table begins at 130, so one-byte offsets still do.
  for (unsigned char next = 1; next <= 40; ++next) objects.push_back({0xA2, next, next});
  objects.push_back({0x10, 0x01});
  return binaryPropertyList(objects);
}

TEST(PropertyList, BinaryObjectsSharedByReference) {
  // Three references to one string, and to one array.
  const auto shared = binaryPropertyList({{0xA4, 1, 1, 2, 2}, {0x51, 'k'}, {0xA1, 1}});
  const NSData data(shared.data(), shared.size());
  for (unsigned options : {NSPropertyListImmutable, NSPropertyListMutableContainersAndLeaves}) {
    auto array = as<NSArray>(NSPropertyListSerialization::propertyListWithData(data, options));
    ASSERT_TRUE(array) << options;
    ASSERT_EQ(array->count(), 4u);
    EXPECT_EQ(array->objectAtIndex(1)->description(), "k");
    auto inner = as<NSArray>(array->objectAtIndex(3));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->objectAtIndex(0)->description(), "k");
  }
  // Mutable results are each their own object.
  auto array = as<NSArray>(NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainersAndLeaves));
  ASSERT_TRUE(array);
  // Compares pointers: if both places held one mutable string, a change at one index would show at
  // the other.
  EXPECT_NE(array->objectAtIndex(0), array->objectAtIndex(1));
  EXPECT_NE(array->objectAtIndex(2), array->objectAtIndex(3));

  // Containers that share containers: a tree far larger than the file is
  // refused, however it is read.
  const auto exploding = arraysSharingArrays();
  const NSData explodingData(exploding.data(), exploding.size());
  // Immutable results could share one object for each repeat and stay small in memory, but whoever
  // walks the tree would still meet 2^40 leaves, so both options must refuse it.
  for (unsigned options : {NSPropertyListImmutable, NSPropertyListMutableContainersAndLeaves}) {
    NSErrorPtr error;
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(explodingData, options, nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
  }
}

TEST(PropertyList, Files) {
  // No slash is added, as NSTemporaryDirectory() ends with one.
  std::string path = NSTemporaryDirectory() + "sample.plist";
  EXPECT_TRUE(writePropertyListToFile(*sample(), path, true));
  auto back = dictionaryWithContentsOfFile(path);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isEqual(sample().get()));
  EXPECT_FALSE(arrayWithContentsOfFile(path)) << "the root is a dictionary";
  EXPECT_FALSE(dictionaryWithContentsOfFile(path + ".missing"));

  auto array = NSArray::arrayWithObjects({NSDictionary::withStringKeys({{"sql", NSStr("CREATE TABLE t(x)")}})});
  EXPECT_TRUE(writePropertyListToFile(*array, path, false));
  // The second write replaces the dictionary at the same path, so the kind of root that each
  // reader accepts is now the other way round.
  EXPECT_TRUE(arrayWithContentsOfFile(path)->isEqual(array.get()));
  EXPECT_FALSE(dictionaryWithContentsOfFile(path));
  // NSNull has no property list form, so the write fails while the path still holds the array from
  // above.
  EXPECT_FALSE(writePropertyListToFile(*NSArray::arrayWithObjects({NSNull::null()}), path, true));
  EXPECT_TRUE(arrayWithContentsOfFile(path)) << "a refused write leaves the file alone";
}
}  // namespace
