/*
 * Pins down the value classes: strings counted in UTF-16 units, decimals and numbers, ordered
 * dictionaries, ownership in collections, descriptions, formatting, logging and key-value
 * observation. The tests build their objects in memory and compare exact results, often from a
 * table of cases run through one loop. Strings hold UTF-8 but are indexed and compared as UTF-16,
 * which is why many inputs are spelled out as bytes. chainedErrors supplies the nested errors for
 * the description tests, and Recorder turns change callbacks into a list that can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSDecimalNumber.h"

TEST(NSStringTest, CountsUtf16Units) {
  // Units are neither bytes nor characters: C3 A9 is two bytes and one unit, the six bytes of the
  // fourth case are two units, and the single character F0 9F 98 80 lies above U+FFFF and so takes
  // a surrogate pair, two units.
  struct Case {
    const char* text;
    std::size_t units;
  } cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9", 1}, {"\xE7\x99\xBE\xE7\xA7\x91", 2}, {"\xF0\x9F\x98\x80", 2}};
  for (const auto& c : cases) EXPECT_EQ(NSString(c.text).length(), c.units) << c.text;
}

TEST(NSStringTest, SubstringsAndSearchUseUtf16Indexes) {
  // The literal is split because "\x80bc" would be read as one long hexadecimal escape. In units,
  // a is 0, the emoji 1 and 2, b is 3 and c is 4.
  NSString s("a\xF0\x9F\x98\x80" "bc");
  EXPECT_EQ(s.substringFromIndex(3)->str(), "bc");
  EXPECT_EQ(s.substringWithRange({1, 2})->str(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(s.rangeOfString("bc"), NSMakeRange(3, 2));
  EXPECT_EQ(s.rangeOfString("zz").location, NSNotFound);
  EXPECT_EQ(NSString("ABC").rangeOfString("b", NSCaseInsensitiveSearch), NSMakeRange(1, 1));
}

TEST(NSStringTest, CompareFollowsUtf16Order) {
  // U+FF01 sorts after a supplementary character in UTF-8 but before it in UTF-16.
  NSString fullwidth("\xEF\xBC\x81"), emoji("\xF0\x9F\x98\x80");
  // In UTF-16 the emoji starts with the surrogate 0xD83D, which is below 0xFF01; in UTF-8 it
  // starts with 0xF0, which is above 0xEF. Comparing bytes would turn this result round.
  EXPECT_EQ(emoji.compare(fullwidth), NSOrderedAscending);
  EXPECT_EQ(NSString("a").compare(NSString("b")), NSOrderedAscending);
  EXPECT_EQ(NSString("b").compare(NSString("b")), NSOrderedSame);
}

TEST(NSStringTest, MalformedUtf8BecomesReplacementCharacter) {
  NSMutableString s;
  // The 3 is the length in bytes: a, the invalid 0xFF and b.
  s.appendUTF8Bytes("a\xFF" "b", 3);
  EXPECT_EQ(s.str(), "a\xEF\xBF\xBD" "b");
  s.appendCharacter(0xD800);
  // Three units were there, and the lone high surrogate, half of a pair, adds one more.
  EXPECT_EQ(s.length(), 4u);
}

TEST(NSDecimalNumberTest, KeepsTextAndComparesExactly) {
  struct Case {
    const char* text;
    const char* description;
  } cases[] = {{"-0", "-0"}, {"0.5", "0.5"}, {"1E+2", "1E+2"}, {"123456789012345678901234567890", "123456789012345678901234567890"}};
  for (const auto& c : cases) {
    auto n = NSDecimalNumber::decimalNumberWithString(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->description(), c.description);
    EXPECT_STREQ(n->objCType(), "d");
  }
  // Equality goes by value although the texts differ and each number keeps its own spelling.
  EXPECT_TRUE(NSDecimalNumber::decimalNumberWithString("1E+2")->isEqual(NSDecimalNumber::decimalNumberWithString("100.0").get()));
  // Both have 38 digits and differ only in the last. A double carries about 17, so a comparison
  // through doubles would call them equal.
  auto a = NSDecimalNumber::decimalNumberWithString("12345678901234567890123456789012345678");
  auto b = NSDecimalNumber::decimalNumberWithString("12345678901234567890123456789012345679");
  EXPECT_EQ(a->compare(*b), NSOrderedAscending);
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("-2")->compare(*NSNumber::numberWithInt(1)), NSOrderedAscending);
}

TEST(NSDecimalNumberTest, RoundsBeyondThirtyEightDigitsAndRefusesBadText) {
  auto n = NSDecimalNumber::decimalNumberWithString("1234567890123456789012345678901234567895");
  ASSERT_TRUE(n);
  // Of the 40 digits 38 are kept: the last two, 95, round the 38th from 8 up to 9 and zeros fill
  // their places, so ...567895 becomes ...567900.
  EXPECT_EQ(n->stringValue(), "1234567890123456789012345678901234567900");
  // Bad text gives null, not zero. That covers a sign or an exponent mark with no digits after it,
  // and 1e999, which is well formed but too large.
  for (const char* bad : {"", "-", "abc", "1e", "1e999", "1.2.3"})
    EXPECT_FALSE(NSDecimalNumber::decimalNumberWithString(bad)) << bad;
}

TEST(NSNumberTest, BooleansHaveTypeCodeC) {
  EXPECT_STREQ(NSNumber::numberWithBool(true)->objCType(), "c");
  EXPECT_STREQ(NSNumber::numberWithInt(3)->objCType(), "i");
  EXPECT_EQ(NSNumber::numberWithDouble(0.5)->stringValue(), "0.5");
  // Equality compares the numeric value, not the type the number was made from.
  EXPECT_TRUE(NSNumber::numberWithInt(1)->isEqual(NSNumber::numberWithDouble(1.0).get()));
}

TEST(NSNumberTest, FloatingPointValuesBeyondIntegerRangeSaturate) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  constexpr unsigned long long kUnsignedMax = std::numeric_limits<unsigned long long>::max();
  // Values out of range stop at the nearest limit: 2^63 is one above the signed maximum but still
  // fits unsigned, 2^64 is one above the unsigned maximum, and negatives give 0 unsigned.
  // Fractions are cut toward zero, so -2.5 gives -2. Infinities and NaN give 0 and do not go to a
  // limit.
  struct Case {
    double value;
    long long integer;
    unsigned long long unsignedInteger;
  } cases[] = {
      {1.74043e+188, kMax, kUnsignedMax},
      {0x1p63, kMax, 1ull << 63},
      {0x1p64, kMax, kUnsignedMax},
      {-1e30, kMin, 0},
      {-2.5, -2, 0},
      {std::numeric_limits<double>::infinity(), 0, 0},
      {-std::numeric_limits<double>::infinity(), 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    auto number = NSNumber::numberWithDouble(c.value);
    EXPECT_EQ(number->longLongValue(), c.integer) << c.value;
    EXPECT_EQ(number->unsignedLongLongValue(), c.unsignedInteger) << c.value;
    // NaN is unequal even to itself, so the comparison would fail for it.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(number->doubleValue(), c.value) << "the value itself is kept";
    }
    // 1.74043e+188 is beyond a float and would turn into infinity, for which 0 is expected and not
    // the maximum. Values that were infinite from the start stay in; NaN is left out.
    if (std::isfinite(static_cast<float>(c.value)) || std::isinf(c.value)) {
      EXPECT_EQ(NSNumber::numberWithFloat(static_cast<float>(c.value))->longLongValue(), c.integer) << c.value;
    }
  }
}

TEST(NSDictionaryTest, KeepsInsertionOrderAndReplacesInPlace) {
  auto d = NSMutableDictionary::dictionary();
  for (int i = 0; i < 40; ++i) d->setObjectForKey(NSNumber::numberWithInt(i), "k" + std::to_string(i));
  d->setObjectForKey(NSNumber::numberWithInt(99), "k3");
  ASSERT_EQ(d->count(), 40u);
  // Replacing a value keeps the key's place: k3 is still at index 3 and the count still 40.
  EXPECT_EQ(as<NSString>(d->allKeys()->objectAtIndex(3))->str(), "k3");
  EXPECT_EQ(as<NSNumber>(d->objectForKey("k3"))->intValue(), 99);
  d->removeObjectForKey("k0");
  EXPECT_EQ(d->count(), 39u);
  EXPECT_FALSE(d->objectForKey("k0"));
  // Removing k0 moves the later entries down, k39 from index 39 to 38; a lookup that remembered
  // old positions would miss it here.
  EXPECT_EQ(as<NSNumber>(d->objectForKey("k39"))->intValue(), 39);
  // Setting null removes the key, as removeObjectForKey does.
  d->setObjectForKey(nullptr, "k1");
  EXPECT_FALSE(d->objectForKey("k1"));
}

TEST(NSDictionaryTest, BuiltFromEntriesKeepsTheirOrderLookupsAndTheLastValueOfARepeatedKey) {
  // Below and above the size at which lookups go through an index.
  for (int size : {3, 40}) {
    std::vector<NSDictionary::Entry> entries;
    for (int i = 0; i < size; ++i) {
      auto key = NSStr("k" + std::to_string(i));
      // Taken before the push_back, because moving key out leaves it null and there would be
      // nothing left to hash.
      std::size_t hash = key->hash();
      entries.push_back({std::move(key), NSNumber::numberWithInt(i), hash});
    }
    auto repeated = NSStr("k1");
    std::size_t hash = repeated->hash();
    entries.push_back({std::move(repeated), NSNumber::numberWithInt(-1), hash});
    auto d = std::make_shared<NSMutableDictionary>(std::move(entries));
    // size + 1 entries went in, but the second k1 is folded into the first, which keeps position 1
    // and takes the later value, -1.
    ASSERT_EQ(d->count(), static_cast<std::size_t>(size)) << size;
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(as<NSString>(d->entries()[i].key)->str(), "k" + std::to_string(i)) << size;
      EXPECT_EQ(as<NSNumber>(d->objectForKey("k" + std::to_string(i)))->intValue(), i == 1 ? -1 : i) << size;
      EXPECT_TRUE(d->objectForKey(NSStr("k" + std::to_string(i)))) << size;
    }
    EXPECT_FALSE(d->objectForKey("k" + std::to_string(size))) << size;
    // Adding after construction checks that lookups keep up with an entry the constructor never
    // saw.
    d->setObjectForKey(NSNumber::numberWithInt(7), "new");
    EXPECT_EQ(as<NSNumber>(d->objectForKey("new"))->intValue(), 7) << size;
  }
}

TEST(CollectionTest, FreeingACollectionReleasesEachMemberOnceAndSparesSharedOnes) {
  for (std::size_t size : {0u, 1u, 3u, 40u}) {
    std::vector<id> members;
    // Weak pointers watch the members without owning them, so expired() tells when the last owner
    // let go.
    std::vector<std::weak_ptr<NSObject>> watched;
    for (std::size_t i = 0; i < size; ++i) {
      members.push_back(NSStr("m" + std::to_string(i)));
      watched.push_back(members.back());
    }
    // An owner outside both collections for member 0, the one that has to outlive them.
    id kept = size ? members.front() : nullptr;
    auto array = std::make_shared<NSMutableArray>(members);
    auto dictionary = NSMutableDictionary::dictionary();
    for (std::size_t i = 0; i < size; ++i) dictionary->setObjectForKey(members[i], "k" + std::to_string(i));
    // Drops the vector's own references; without this no member could expire further down.
    members.clear();
    array.reset();
    for (std::size_t i = 0; i < size; ++i) EXPECT_FALSE(watched[i].expired()) << size << " still in the dictionary";
    dictionary.reset();
    // With the array and the dictionary gone only kept still owns anything, so each member but the
    // first must have expired. For size 0 there is nothing to check, only that freeing an empty
    // collection works.
    for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(watched[i].expired(), i != 0) << size << " member " << i;
    if (kept) {
      EXPECT_EQ(as<NSString>(kept)->str(), "m0");
    }
  }
}

TEST(DescriptionTest, CollectionsAndErrorsDescribeThemselves) {
  auto array = NSArray::arrayWithObjects({NSStr("a b"), NSNumber::numberWithInt(1), NSNull::null()});
  // A string with a space is quoted, while numbers and null are written bare.
  EXPECT_EQ(array->description(), "(\n    \"a b\",\n    1,\n    <null>\n)");
  auto error = NSError::errorWithDomain("d", 4, NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr("Bad")}}));
  EXPECT_EQ(error->description(), "Error Domain=d Code=4 \"Bad\" UserInfo={NSLocalizedDescription=Bad}");
  // With no description in the user info, a general sentence is made from the domain and the code.
  EXPECT_EQ(NSError::errorWithDomain("d", 2)->localizedDescription(), "The operation couldn\u2019t be completed. (d error 2.)");
}

namespace {
// A chain as the JSON codec's trace builds it: each error holds the one
// before it as its underlying error.
std::vector<std::shared_ptr<NSError>> chainedErrors(int count) {
  // Element i has code i and the text "level i", and element 0 has no underlying error, so
  // chain.back() leads through all the others down to level 0.
  std::vector<std::shared_ptr<NSError>> chain;
  for (int i = 0; i < count; ++i) {
    auto info = NSMutableDictionary::dictionary();
    info->setObjectForKey(NSStr("level " + std::to_string(i)), NSLocalizedDescriptionKey);
    if (!chain.empty()) info->setObjectForKey(chain.back(), NSUnderlyingErrorKey);
    chain.push_back(NSError::errorWithDomain("d", i, info));
  }
  return chain;
}
}  // namespace

TEST(DescriptionTest, AnErrorDescribesAFewUnderlyingLevelsAndItsFirstCause) {
  auto chain = chainedErrors(6);
  const std::string text = chain.back()->description();
  // Of six errors the top four, 5 to 2, are written out, level 1 is only counted as "1 more", and
  // level 0 appears as the first cause.
  for (const char* shown : {"level 5", "level 4", "level 3", "level 2", "level 0"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
  }
  EXPECT_EQ(text.find("level 1"), std::string::npos) << text;
  EXPECT_NE(text.find("1 more"), std::string::npos) << text;
  // A short chain is written whole.
  EXPECT_EQ(chainedErrors(2).back()->description(),
            "Error Domain=d Code=1 \"level 1\" UserInfo={NSLocalizedDescription=level 1, "
            "NSUnderlyingError=Error Domain=d Code=0 \"level 0\" UserInfo={NSLocalizedDescription=level 0}}");
}

// A parse that gives up 513 levels deep leaves a trace of 513 chained
// errors, which is logged as one line: each error costs a bounded length,
// not the whole chain below it again; a chain with no end in sight (no
// nesting limit) is described without a call per level.
TEST(DescriptionTest, ALongTraceIsDescribedInALengthThatGrowsWithItsErrors) {
  auto trace = chainedErrors(513);
  // Each of the 513 array members is the head of its own chain. Written in full they would come to
  // 513 * 514 / 2 = 131,841 levels; the limit below allows about 1000 bytes for each error.
  const std::size_t length = std::make_shared<NSArray>(std::vector<id>(trace.begin(), trace.end()))->description().size();
  EXPECT_LT(length, 513u * 1000u);
  EXPECT_NE(chainedErrors(100000).back()->description().find("level 0"), std::string::npos);
}

TEST(FormatTest, FormatsObjectsAndNumbers) {
  EXPECT_EQ(stringWithFormat("x=%@ y=%d z=%x %s %%", NSStr("s"), 7, 0x4e, "t"), "x=s y=7 z=4e t %");
  // A null object argument is written as text and not dereferenced.
  EXPECT_EQ(stringWithFormat("%@", nullptr), "(null)");
  EXPECT_EQ(stringWithFormat("%04x|%.2f|%lu", 31, 1.5, 9ul), "001f|1.50|9");
}

TEST(LogTest, CapturesOneLinePerCall) {
  LogCapture capture;
  NSLog("hello %@", NSStr("world"));
  NSLog("second");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"hello world", "second"}));
}

namespace {
// Keeps each callback as "key:prior" or "key:did", so that one comparison covers both which calls
// came and their order.
class Recorder : public NSObject {
 public:
  std::vector<std::string> seen;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override {
    seen.push_back(keyPath + (change->objectForKey(NSKeyValueChangeNotificationIsPriorKey) ? ":prior" : ":did"));
  }
};
}  // namespace

TEST(KeyValueObservationTest, AnnouncesPriorAndDidChange) {
  auto subject = std::make_shared<NSObject>();
  auto observer = std::make_shared<Recorder>();
  // The prior option asks for an extra callback from willChangeValueForKey; its change dictionary
  // carries the prior key, which is how Recorder tells the two apart.
  subject->addObserver(observer, "errorTrace", NSKeyValueObservingOptionPrior);
  subject->willChangeValueForKey("errorTrace");
  subject->didChangeValueForKey("errorTrace");
  subject->willChangeValueForKey("other");
  subject->didChangeValueForKey("other");
  EXPECT_EQ(observer->seen, (std::vector<std::string>{"errorTrace:prior", "errorTrace:did"}));
  subject->removeObserver(observer.get(), "errorTrace");
  subject->didChangeValueForKey("errorTrace");
  // Still the two from before, so neither the unobserved key nor a change after removal reached
  // the observer.
  EXPECT_EQ(observer->seen.size(), 2u);
}
