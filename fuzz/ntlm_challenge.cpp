// The server's NTLM challenge message, as it arrives decoded from the
// "WWW-Authenticate" or "Proxy-Authenticate" field, and the answer made
// from a challenge that parses, which walks the server's attribute list.

#include <cstddef>
#include <cstdint>

#include "platform/net/NTLMMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const NTLM::Bytes message(data, data + size);
  if (auto challenge = NTLM::parseChallengeMessage(message)) {
    NTLM::authenticateMessage(*challenge, "user", "DOMAIN", "password");
  }
  return 0;
}
