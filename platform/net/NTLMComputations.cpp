/*
 * Computes the keyed hashes that answer an NTLM challenge. responseKey turns the user's name,
 * domain and password into a key, and answerChallenge uses that key to produce both responses and
 * the session base key. The functions keep no state, so the caller supplies the time and the
 * client challenge.
 */
#include "platform/net/NTLMComputations.h"

#include <glib.h>
#include <nettle/hmac.h>
#include <nettle/md4.h>

namespace NTLM {

namespace {

Bytes hmacMD5(const Bytes& key, const Bytes& message) {
  hmac_md5_ctx context;
  hmac_md5_set_key(&context, key.size(), key.data());
  hmac_md5_update(&context, message.size(), message.data());
  Bytes digest(MD5_DIGEST_SIZE);
  hmac_md5_digest(&context, digest.size(), digest.data());
  return digest;
}

Bytes md4(const Bytes& message) {
  md4_ctx context;
  md4_init(&context);
  md4_update(&context, message.size(), message.data());
  Bytes digest(MD4_DIGEST_SIZE);
  md4_digest(&context, digest.size(), digest.data());
  return digest;
}

// Takes the first part by value and extends that copy, so the caller's bytes stay unchanged.
Bytes joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Letter by letter, as the server capitalises the name: neither the
// desktop's locale (a Turkish "i" becomes a dotted capital) nor casing that
// lengthens a word may change the key.
std::string capitals(const std::string& text) {
  // Text that is not valid UTF-8 is returned unchanged, because the loop below steps by whole
  // characters and relies on valid input.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  std::string result;
  for (const char* letter = text.data(); letter < text.data() + text.size(); letter = g_utf8_next_char(letter)) {
    char encoded[6];
    const gint length = g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(letter)), encoded);
    result.append(encoded, static_cast<std::size_t>(length));
  }
  return result;
}

}  // namespace

Bytes utf16LittleEndian(const std::string& text) {
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
  Bytes bytes;
  // The conversion gives null for invalid UTF-8, and the result is then empty, as for empty text.
  if (!utf16) return bytes;
  bytes.reserve(static_cast<std::size_t>(units) * 2);
  for (glong i = 0; i < units; ++i) {
    // Splitting each unit by hand gives the same order on any machine: "A" becomes 0x41, 0x00. A
    // character beyond U+FFFF takes two units, hence four bytes.
    bytes.push_back(static_cast<std::uint8_t>(utf16[i] & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(utf16[i] >> 8));
  }
  g_free(utf16);
  return bytes;
}

Bytes responseKey(const std::string& username, const std::string& domain, const std::string& password) {
  // Only the user name is capitalised; the domain goes in as given, so "user" and "Corp" are
  // hashed as "USERCorp".
  return hmacMD5(md4(utf16LittleEndian(password)), utf16LittleEndian(capitals(username) + domain));
}

ChallengeAnswer answerChallenge(const Bytes& responseKey, const Bytes& serverChallenge,
                                const Bytes& clientChallenge, std::uint64_t time, const Bytes& targetInfo) {
  // The client's blob: version 1.1, six reserved bytes, the time, the
  // client challenge, four reserved bytes, the server's attributes and
  // four closing bytes.
  Bytes blob = {1, 1, 0, 0, 0, 0, 0, 0};
  // Lowest byte first, so a time of 0x0102 is written as 02 01 followed by six zeros.
  for (int i = 0; i < 8; ++i) blob.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  blob = joined(blob, clientChallenge);
  blob.insert(blob.end(), 4, 0);
  blob = joined(blob, targetInfo);
  blob.insert(blob.end(), 4, 0);

  ChallengeAnswer answer;
  // The proof covers the server challenge and the blob, so the blob must be complete by now. The
  // response carries the same blob after the 16-byte proof, letting the server repeat the
  // calculation.
  answer.ntProof = hmacMD5(responseKey, joined(serverChallenge, blob));
  answer.ntResponse = joined(answer.ntProof, blob);
  answer.lmResponse = joined(hmacMD5(responseKey, joined(serverChallenge, clientChallenge)), clientChallenge);
  // Derived from the proof alone, so it has to come after it.
  answer.sessionBaseKey = hmacMD5(responseKey, answer.ntProof);
  return answer;
}

}  // namespace NTLM
