#pragma once
// The NTLMv2 computations of NTLM authentication: the key an account's
// password gives, and the answers to a server's challenge.

#include <cstdint>
#include <string>
#include <vector>

namespace NTLM {

using Bytes = std::vector<std::uint8_t>;

// UTF-8 text as the protocol writes it: UTF-16, little-endian.
Bytes utf16LittleEndian(const std::string& text);

// NTOWFv2: HMAC-MD5 keyed by the MD4 digest of the password, over the user
// name in capitals followed by the account domain as written.
Bytes responseKey(const std::string& username, const std::string& domain, const std::string& password);

struct ChallengeAnswer {
  Bytes ntProof;         // NTProofStr
  Bytes ntResponse;      // NTProofStr followed by the client's blob
  Bytes lmResponse;      // LMv2: 16 bytes of HMAC and the client challenge
  Bytes sessionBaseKey;  // HMAC-MD5 of the NTProofStr
};

// `time` in tenths of microseconds since 1601 (the Windows file time);
// `targetInfo` the attribute list the server sent with its challenge.
ChallengeAnswer answerChallenge(const Bytes& responseKey, const Bytes& serverChallenge,
                                const Bytes& clientChallenge, std::uint64_t time, const Bytes& targetInfo);

}  // namespace NTLM
