/*
 * Checks text encoders for alphabets of 2, 16, 32 and 64 characters, both ready-made and built
 * from a caller's string. Bytes are encoded to text and decoded back, and malformed text or an
 * unusable alphabet has to give null. Decoding results pass through one helper that turns them
 * into comparable strings, so refused input and empty output stay distinct.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORV_GTMStringEncoding.h"

namespace {

// The "=" prefix keeps empty data ("=") apart from a refused decode ("<nil>").
std::string decoded(const std::shared_ptr<ORV_GTMStringEncoding>& encoding, const std::string& text) {
  auto data = encoding->decode(text);
  return data ? "=" + data->toString() : "<nil>";
}

TEST(StringEncoding, Base64Decoding) {
  auto base64 = ORV_GTMStringEncoding::rfc4648Base64StringEncoding();
  // Padding may be short or missing, but nothing may follow it. Leftover bits must be zero: "Zg"
  // is 011001 100000, which gives 0x66 and four zero bits, while the "h" in "Zh==" is 100001 and
  // leaves a one behind.
  const std::pair<const char*, const char*> cases[] = {
      {"Zm9v", "=foo"},  {"Zg==", "=f"},       {"Zg=", "=f"},     {"Zg", "=f"},      {"Zh==", "<nil>"},
      {"Zg==Zg==", "<nil>"}, {"Zm9v!", "<nil>"}, {"", "="},        {"-_8=", "<nil>"}, {"+/8=", "=\xfb\xff"},
      {"Zm9v\xc3\xa9", "<nil>"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(decoded(base64, text), expected) << text;
  auto websafe = ORV_GTMStringEncoding::rfc4648Base64WebsafeStringEncoding();
  EXPECT_EQ(decoded(websafe, "-_8="), "=\xfb\xff");
  EXPECT_EQ(decoded(websafe, "+/8="), "<nil>");
}

TEST(StringEncoding, EncodingMatchesTheRFCVectors) {
  struct Case {
    std::shared_ptr<ORV_GTMStringEncoding> encoding;
    // Read as a C string, so an input row cannot contain a zero byte.
    const char* input;
    const char* output;
  } cases[] = {
      {ORV_GTMStringEncoding::rfc4648Base64StringEncoding(), "foobar", "Zm9vYmFy"},
      {ORV_GTMStringEncoding::rfc4648Base64StringEncoding(), "fo", "Zm8="},
      {ORV_GTMStringEncoding::rfc4648Base32StringEncoding(), "f", "MY======"},
      {ORV_GTMStringEncoding::rfc4648Base32StringEncoding(), "foob", "MZXW6YQ="},
      {ORV_GTMStringEncoding::rfc4648Base32HexStringEncoding(), "foobar", "CPNMUOJ1E8======"},
      {ORV_GTMStringEncoding::hexStringEncoding(), "\xff\x01", "FF01"},
      {ORV_GTMStringEncoding::binaryStringEncoding(), "\x05", "00000101"},
      {ORV_GTMStringEncoding::rfc4648Base64StringEncoding(), "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.encoding->encodeString(c.input), c.output) << c.output;
    EXPECT_EQ(decoded(c.encoding, c.output), std::string("=") + c.input) << c.output;
  }
}

TEST(StringEncoding, SynonymsAndInvalidCharacters) {
  auto hex = ORV_GTMStringEncoding::hexStringEncoding();
  for (const char* text : {"ff", "FF", "Ff"}) EXPECT_EQ(decoded(hex, text), "=\xff") << text;
  auto crockford = ORV_GTMStringEncoding::crockfordBase32StringEncoding();
  EXPECT_EQ(decoded(crockford, "O0"), decoded(crockford, "00"));
  for (const char* one : {"L0", "l0", "I0", "i0"}) EXPECT_EQ(decoded(crockford, one), decoded(crockford, "10"));
  EXPECT_EQ(decoded(crockford, "U0"), "<nil>");
  EXPECT_EQ(decoded(crockford, "u0"), "<nil>");
  // Unlike the hex decoder above, this one does not accept lower case.
  EXPECT_EQ(decoded(ORV_GTMStringEncoding::rfc4648Base32StringEncoding(), "my======"), "<nil>");
}

TEST(StringEncoding, IgnoredCharactersAndPadding) {
  auto encoding = ORV_GTMStringEncoding::stringEncodingWithString("0123456789ABCDEF");
  encoding->ignoreCharacters(" -");
  EXPECT_EQ(decoded(encoding, "F F-0 1"), "=\xff\x01");
  encoding->setDoPad(true);
  encoding->setPaddingChar('*');
  // One byte fills exactly two base 16 characters, so no padding is written even with padding on.
  // The decoder still accepts the custom padding character at the end.
  EXPECT_EQ(encoding->encodeString("\x01"), "01");
  EXPECT_EQ(decoded(encoding, "01**"), "=\x01");
}

// A refused alphabet yields a null pointer. "ABC" has a length that is no power of two, "AA"
// repeats a character, and a lone "A" could carry no bits.
TEST(StringEncoding, AlphabetsThatAreRefused) {
  EXPECT_FALSE(ORV_GTMStringEncoding::stringEncodingWithString("ABC"));
  EXPECT_FALSE(ORV_GTMStringEncoding::stringEncodingWithString("AA"));
  EXPECT_FALSE(ORV_GTMStringEncoding::stringEncodingWithString(std::string(256, 'A')));
  EXPECT_FALSE(ORV_GTMStringEncoding::stringEncodingWithString("A\xc3\xa9"));
  EXPECT_FALSE(ORV_GTMStringEncoding::stringEncodingWithString("A"));
}

TEST(StringEncoding, DescriptionAndTextDecoding) {
  EXPECT_EQ(ORV_GTMStringEncoding::hexStringEncoding()->description(), "<Base16 StringEncoder: 0123456789ABCDEF>");
  auto base64 = ORV_GTMStringEncoding::rfc4648Base64StringEncoding();
  EXPECT_EQ(base64->stringByDecoding("Zm9v")->str(), "foo");
  // "/w==" decodes to the single byte 0xff, which is not valid UTF-8, so there is no string to
  // return.
  EXPECT_FALSE(base64->stringByDecoding("/w=="));
}

}  // namespace
