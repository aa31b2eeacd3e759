#pragma once
// A server's (401) or proxy's (407) challenge, built from the response
// header, and the answers computed for it: Basic, Digest (MD5, MD5-sess,
// SHA-256, SHA-256-sess; quality of protection "auth" when offered) and
// NTLM (NTLMv2, with the account domain).
//
// Of several challenges the strongest the client can answer is taken;
// schemes it cannot answer and malformed challenges are passed over.
// Credentials applied against a challenge and then met by a renewed
// challenge of the same scheme were rejected, and the object is no longer
// valid — except for a Digest challenge saying its nonce was stale, which
// asks for the same credentials again, and an NTLM challenge carrying the
// server's challenge message, the second step of that handshake.
//
// NTLM is answered in two steps on one connection: the first application
// writes the negotiation, the one after the server's challenge message the
// answer. The handshake authenticates that connection, so its state is one
// request's own: a further request starts a handshake of its own with the
// same account. Through a tunnel (an https request through an HTTP proxy) the
// proxy's challenge is met on the tunnel's own CONNECT, so the credentials
// are handed to the transport with the message instead of a header.

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/HTTPChallenge.h"
#include "platform/net/HTTPMessage.h"

// Validity errors, in the HTTP stream error domain.
inline constexpr int kHTTPAuthenticationTypeUnsupported = -1000;
inline constexpr int kHTTPAuthenticationBadUserName = -1001;
inline constexpr int kHTTPAuthenticationBadPassword = -1002;

class HTTPAuthentication : public NSObject {
 public:
  NS_DECLARE_CLASS(HTTPAuthentication)

  // Nothing when the response is no 401 or 407 or carries no challenge
  // the client can answer.
  static std::shared_ptr<HTTPAuthentication> authenticationFromResponse(const HTTPMessage& response);

  // "Basic", "Digest" or "NTLM", in that spelling whatever case the server wrote.
  std::string method() const;
  // Empty for NTLM, which has none.
  std::string realm() const;
  bool requiresAccountDomain() const;
  bool requiresUserNameAndPassword() const { return true; }
  // NO with the error code when the credentials last applied were rejected,
  // or when a renewed challenge no longer offers this scheme.
  bool isValid(int* errorCode = nullptr) const;

  // Takes in a later challenge response of the same exchange.
  void updateFromResponse(const HTTPMessage& response);

  // What another request answers with, before any challenge of its own:
  // this object for Basic and Digest (a Digest nonce's count runs across
  // every request that uses the nonce), a new one at the start of its own
  // handshake for NTLM.
  std::shared_ptr<HTTPAuthentication> authenticationForAnotherRequest();

  // A request carrying an NTLM message, and a challenge response carrying
  // the server's challenge message, are steps of a handshake that holds
  // its connection until the last message: the answer is refused on any
  // other connection.
  static bool carriesConnectionBoundStep(const HTTPMessage& request);
  static bool continuesConnectionBoundHandshake(const HTTPMessage& response);

  // Writes "Authorization" (401) or "Proxy-Authorization" (407) into the
  // request message; NO without both a user name and a password.
  bool applyCredentials(HTTPMessage& request, const NSDictionary& credentials);

 private:
  HTTPAuthentication(bool forProxy, HTTPChallenge challenge);
  std::string digestAnswer(const HTTPMessage& request, const std::string& username, const std::string& password);
  std::string ntlmAnswer(const NSDictionary& credentials, const std::string& username, const std::string& password);
  bool isNTLM() const;

  bool forProxy_;
  // Session records share one object between requests on several threads.
  mutable std::mutex lock_;
  HTTPChallenge challenge_;
  std::string realm_;
  bool appliedSinceChallenge_ = false;
  int invalidity_ = 0;
  unsigned nonceCount_ = 0;
};
