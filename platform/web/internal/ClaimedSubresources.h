#pragma once
// Requests that a URL protocol claimed when a web process asked, kept until
// the page loads them from the internal address they were given.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURLProtocol.h"

struct ClaimedSubresource {
  std::shared_ptr<NSURLRequest> request;
  std::shared_ptr<const NSURLProtocol::Class> protocolClass;
};

// The internal address under which the claim is loaded, once. Any thread.
std::string addressOfClaim(ClaimedSubresource claim);
// The claim behind the address, which is forgotten; nothing when the address
// names none, was loaded already, or was forgotten among the oldest of many
// claims that were never loaded.
std::optional<ClaimedSubresource> takeClaim(const std::string& address);
