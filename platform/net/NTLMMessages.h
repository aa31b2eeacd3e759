#pragma once
// The three messages of an NTLM handshake: the client's negotiation, the
// server's challenge and the client's answer, which proves the password
// with NTLMv2 responses and names the account and its domain.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/NTLMComputations.h"

namespace NTLM {

struct ServerChallenge {
  std::uint32_t flags = 0;
  Bytes challenge;   // eight bytes
  Bytes targetInfo;  // the server's attribute list, possibly empty
};

Bytes negotiateMessage();

// Nothing for bytes that are no well-formed challenge message.
std::optional<ServerChallenge> parseChallengeMessage(const Bytes& message);

// The answer, with a fresh client challenge and the server's time when
// it sent one (else the clock's).
Bytes authenticateMessage(const ServerChallenge& challenge, const std::string& username, const std::string& domain,
                          const std::string& password);

}  // namespace NTLM
