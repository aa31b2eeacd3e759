// A user name and password written in the URL are the load's credentials
// for a server's challenge: the request goes out without them, and only a
// 401 for that same URL brings them, in the scheme the server asked for.

#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/net/NSURLConnection.h"
#include "platform/foundation/NSString.h"

namespace {
// Enough for a handshake of two steps (NTLM) and a stale Digest nonce; a
// server that goes on challenging has refused the credentials.
constexpr int kMostChallengeAnswers = 3;

std::shared_ptr<NSDictionary> credentialsOfURL(const NSURL& url) {
  return NSDictionary::withStringKeys({{kCFHTTPAuthenticationUsername, NSStr(url.user().value_or(""))},
                                       {kCFHTTPAuthenticationPassword, NSStr(url.password().value_or(""))},
                                       {kCFHTTPAuthenticationAccountDomain, NSStr("")}});
}
}  // namespace

bool NSURLConnection::answerChallengeWithURLCredentials(const HTTPMessage& header) {
  const NSURLPtr& url = currentRequest_->URL();
  if (header.responseStatusCode() != 401 || !url || !url->user() || !url->password()) return false;
  if (challenge_ && challengedURL_ && challengedURL_->isEqual(url.get())) {
    challenge_->updateFromResponse(header);
    if (!challenge_->isValid()) return false;
  } else {
    challenge_ = HTTPAuthentication::authenticationFromResponse(header);
    challengedURL_ = url;
    challengeAnswers_ = 0;
  }
  if (!challenge_ || ++challengeAnswers_ > kMostChallengeAnswers) return false;
  stream_->close();
  sendRequest(currentRequest_);
  return true;
}

void NSURLConnection::applyURLCredentials(HTTPMessage& message, const NSURLPtr& url) {
  if (!challenge_ || !url || !challengedURL_ || !challengedURL_->isEqual(url.get())) return;
  challenge_->applyCredentials(message, *credentialsOfURL(*url));
}
