// The NTLMv2 computations against the published example of the protocol
// (user "User", domain "Domain", password "Password"), and the messages of
// the handshake as a server reads them.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/net/NTLMComputations.h"
#include "platform/net/NTLMMessages.h"
#include "tests/support/ScopedLocale.h"

using NTLM::Bytes;

namespace {

// Two lower-case digits per byte, so 0x0c gives "0c". The buffer's third character is the
// terminating zero that snprintf writes.
std::string hex(const Bytes& bytes) {
  std::string text;
  char pair[3];
  for (auto byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// The first operand is taken by value, so the appending works on a copy and the caller's bytes
// stay as they were.
Bytes operator+(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Id and length are 16-bit little-endian numbers whose high bytes are fixed at 0, so both must
// stay below 256. "Domain" in UTF-16 is 12 bytes, which gives 2, 0, 12, 0 and then the text.
Bytes attribute(std::uint16_t id, const Bytes& value) {
  return Bytes{static_cast<std::uint8_t>(id), 0, static_cast<std::uint8_t>(value.size()), 0} + value;
}

// The example's server attributes: its NetBIOS domain and computer names.
Bytes exampleTargetInfo() {
  // Two entries of 4 + 12 bytes and the closing entry with id 0 and no value make 36 bytes.
  return attribute(2, NTLM::utf16LittleEndian("Domain")) + attribute(1, NTLM::utf16LittleEndian("Server")) +
         attribute(0, {});
}

const Bytes kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const Bytes kClientChallenge(8, 0xaa);

// Reads the lowest byte first. The top byte is widened to unsigned before the shift, as a value
// from 0x80 up would not fit a signed int.
std::uint32_t little32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Follows a descriptor to its data: two bytes of length, two more that are skipped, then four
// bytes of offset counted from the start of the message.
Bytes field(const Bytes& message, std::size_t at) {
  std::size_t length = message[at] | message[at + 1] << 8;
  std::size_t offset = little32(message, at + 4);
  return Bytes(message.begin() + offset, message.begin() + offset + length);
}

// The fixed part is 12 + 8 + 4 + 16 + 8 = 48 bytes, which is why both descriptors point to 48. The
// list's descriptor itself starts at byte 40.
Bytes challengeMessage(const Bytes& targetInfo) {
  Bytes message = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 2, 0, 0, 0};
  message = message + Bytes{0, 0, 0, 0, 48, 0, 0, 0};             // no target name
  message = message + Bytes{0x01, 0x02, 0x88, 0xa0};               // flags, with the attribute list
  message = message + kServerChallenge + Bytes(8, 0);
  // Only the low byte of the length is written, so the list must stay below 256 bytes.
  auto size = static_cast<std::uint8_t>(targetInfo.size());
  message = message + Bytes{size, 0, size, 0, 48, 0, 0, 0};
  return message + targetInfo;
}

}  // namespace

TEST(NTLM, PublishedExampleGivesTheExpectedKeysAndResponses) {
  Bytes key = NTLM::responseKey("User", "Domain", "Password");
  EXPECT_EQ(hex(key), "0c868a403bfd7a93a3001ef22ef02e3f");

  auto answer = NTLM::answerChallenge(key, kServerChallenge, kClientChallenge, 0, exampleTargetInfo());
  EXPECT_EQ(hex(answer.ntProof), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_EQ(hex(answer.sessionBaseKey), "8de40ccadbc14a82f15cb0ad0de95ca3");
  EXPECT_EQ(hex(answer.lmResponse), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  // The answer carries the client's blob after the proof.
  Bytes blobStart = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Skips the 16 bytes of the proof. The time given was 0, so after the two leading ones the blob
  // goes on with zeros.
  EXPECT_EQ(Bytes(answer.ntResponse.begin() + 16, answer.ntResponse.begin() + 32), blobStart);
  // Proof, fixed head of the blob, attribute list and four closing bytes: 16 + 28 + 36 + 4 = 84.
  EXPECT_EQ(answer.ntResponse.size(), 16 + 28 + exampleTargetInfo().size() + 4);
}

TEST(NTLM, UserNameIsTakenInCapitalsAndDomainAsWritten) {
  EXPECT_EQ(NTLM::responseKey("uSeR", "Domain", "Password"), NTLM::responseKey("User", "Domain", "Password"));
  // Unlike the user name, the domain and the password count letter by letter as written.
  EXPECT_NE(NTLM::responseKey("User", "DOMAIN", "Password"), NTLM::responseKey("User", "Domain", "Password"));
  EXPECT_NE(NTLM::responseKey("User", "Domain", "password"), NTLM::responseKey("User", "Domain", "Password"));
}

// The server capitalises the name letter by letter as every machine does: a
// Turkish desktop's dotted capital I would give another key for "admin".
TEST(NTLM, UserNameCapitalsDoNotFollowTheDesktopsLocale) {
  // Both reference keys are computed before the locale changes; afterwards the same names must
  // give the same keys.
  const Bytes admin = NTLM::responseKey("ADMIN", "Domain", "Password");
  const Bytes dotless = NTLM::responseKey("\u0131", "Domain", "Password");
  ScopedLocale turkish(kTurkishLocale);
  EXPECT_EQ(hex(NTLM::responseKey("admin", "Domain", "Password")), hex(admin));
  EXPECT_EQ(hex(NTLM::responseKey("\u0131", "Domain", "Password")), hex(dotless));
}

TEST(NTLM, NegotiationOffersUnicodeAndNTLM) {
  Bytes message = NTLM::negotiateMessage();
  ASSERT_EQ(message.size(), 32u);
  // The length of 8 takes in the zero at the end, at which the text would otherwise stop.
  EXPECT_EQ(std::string(message.begin(), message.begin() + 8), std::string("NTLMSSP\0", 8));
  EXPECT_EQ(little32(message, 8), 1u);
  // Masked, so the message may offer further flags besides these two.
  EXPECT_EQ(little32(message, 12) & 0x201u, 0x201u);
}

TEST(NTLM, AnswerNamesTheAccountAndProvesThePasswordForTheServersChallenge) {
  auto challenge = NTLM::parseChallengeMessage(challengeMessage(exampleTargetInfo()));
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge->challenge, kServerChallenge);
  EXPECT_EQ(challenge->targetInfo, exampleTargetInfo());

  Bytes message = NTLM::authenticateMessage(*challenge, "User", "Domain", "Password");
  EXPECT_EQ(little32(message, 8), 3u);
  EXPECT_EQ(field(message, 28), NTLM::utf16LittleEndian("Domain"));
  EXPECT_EQ(field(message, 36), NTLM::utf16LittleEndian("User"));
  // A server checks the proof from the blob the client sent and the
  // password it knows.
  Bytes ntResponse = field(message, 20);
  ASSERT_GT(ntResponse.size(), 16u);
  Bytes blob(ntResponse.begin() + 16, ntResponse.end());
  // The blob holds the time in bytes 8 to 15 and the client's challenge in bytes 16 to 23. Both
  // are chosen while the message is built, so the test has to read them back to repeat the
  // computation.
  Bytes clientChallenge(blob.begin() + 16, blob.begin() + 24);
  std::uint64_t time = 0;
  // The time is little-endian: starting from the highest byte, each step shifts the rest up by
  // eight bits.
  for (int i = 7; i >= 0; --i) time = time << 8 | blob[8 + i];
  auto expected = NTLM::answerChallenge(NTLM::responseKey("User", "Domain", "Password"), kServerChallenge,
                                        clientChallenge, time, exampleTargetInfo());
  EXPECT_EQ(ntResponse, expected.ntResponse);
  EXPECT_EQ(field(message, 12), expected.lmResponse);
}

TEST(NTLM, ServersTimeIsAnsweredWithItAndAnEmptyLMResponse) {
  Bytes time = {1, 2, 3, 4, 5, 6, 7, 8};
  auto challenge = NTLM::parseChallengeMessage(challengeMessage(attribute(7, time) + attribute(0, {})));
  ASSERT_TRUE(challenge);
  Bytes message = NTLM::authenticateMessage(*challenge, "User", "Domain", "Password");
  // Once the server has sent its time (attribute 7), the LM response is 24 zero bytes.
  EXPECT_EQ(field(message, 12), Bytes(24, 0));
  Bytes ntResponse = field(message, 20);
  // Byte 8 of the blob, which itself starts after the 16 bytes of the proof.
  EXPECT_EQ(Bytes(ntResponse.begin() + 24, ntResponse.begin() + 32), time);
}

TEST(NTLM, MalformedChallengeMessagesAreRefused) {
  Bytes good = challengeMessage(exampleTargetInfo());
  Bytes wrongType = good;
  // Byte 8 holds the message type, which must be 2 for a challenge.
  wrongType[8] = 1;
  Bytes attributesBeyondTheEnd = good;
  // Byte 40 is the length of the attribute list: it now claims 200 bytes where 36 follow.
  attributesBeyondTheEnd[40] = 200;
  for (const Bytes& bad : {Bytes{}, Bytes(good.begin(), good.begin() + 20), wrongType, attributesBeyondTheEnd}) {
    EXPECT_FALSE(NTLM::parseChallengeMessage(bad));
  }
}
