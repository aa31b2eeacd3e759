#pragma once
// A server (401) or proxy (407) that asks for NTLM: the handshake runs on
// one connection, and the client's final message is checked from the
// account's password by the NTLMv2 rules, computed here on their own so
// the check does not share the client's code.

#include <string>

#include "tests/support/servers/HTTPTestServer.h"

namespace NTLMRoutes {

struct Account {
  std::string username = "User";
  std::string domain = "Domain";
  std::string password = "Password";
  bool proxy = false;
};

// Answers a request without NTLM credentials with a bare NTLM challenge,
// a negotiation with the challenge message, and an answer with `granted`
// (or "welcome") when it proves the password for the account on the
// connection that got the challenge message; any other answer gets the
// bare challenge again, as a refusal.
HTTPTestServer::Handler handshake(const Account& account, HTTPTestServer::Handler granted = nullptr);

void routeProtected(HTTPTestServer& server, const std::string& path, const Account& account,
                    HTTPTestServer::Handler granted = nullptr);

}  // namespace NTLMRoutes
