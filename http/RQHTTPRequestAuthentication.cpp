// Answering server (401) and proxy (407) challenges: where credentials come
// from and in which order, applying them to the request message, asking
// the delegate or the login dialog, and the answers that resume a waiting
// request. Runs on the request's thread, except where it hops to the main
// thread to ask.

#include <mutex>

#include "http/RQAuthenticationDialog.h"
#include "http/RQCredentialDictionary.h"
#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "http/internal/AuthenticationSchemes.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/net/NSURLCredential.h"

// The fields of one side of the challenge handling: the server's or the
// proxy's.
struct RQHTTPRequest::ChallengeSide {
  bool proxy;
  std::shared_ptr<HTTPAuthentication>& authentication;
  std::string& scheme;
  std::string& realm;
  std::shared_ptr<NSDictionary>& credentials;
  int& retryCount;
  // The retry count when the credentials held were first applied: a
  // handshake's steps, and the renewals of a stale nonce, count from there.
  int& handshakeStart;
};

namespace {

// A server may call a nonce stale once it has expired; one that keeps
// calling every fresh nonce stale would be answered for ever.
constexpr int kStaleNonceRenewalsInARow = 2;

}  // namespace

RQHTTPRequest::ChallengeSide RQHTTPRequest::serverSide() {
  return {false,
          requestAuthentication_,
          authenticationScheme_,
          authenticationRealm_,
          requestCredentials_,
          authenticationRetryCount_,
          authenticationHandshakeStart_};
}

RQHTTPRequest::ChallengeSide RQHTTPRequest::proxySide() {
  return {true,
          proxyAuthentication_,
          proxyAuthenticationScheme_,
          proxyAuthenticationRealm_,
          proxyCredentials_,
          proxyAuthenticationRetryCount_,
          proxyAuthenticationHandshakeStart_};
}

// --- the challenge handlers ---

void RQHTTPRequest::attemptToApplyCredentialsAndResume() {
  if (error() || isCancelled()) return;
  if (authenticationNeeded_ == RQProxyAuthenticationNeeded) {
    attemptToApplyProxyCredentialsAndResume();
    return;
  }
  auto side = serverSide();
  handleChallenge(side);
}

void RQHTTPRequest::attemptToApplyProxyCredentialsAndResume() {
  if (error() || isCancelled()) return;
  auto side = proxySide();
  handleChallenge(side);
}

std::shared_ptr<HTTPAuthentication> RQHTTPRequest::challengeFromResponse() const {
  auto response = readStream_ ? readStream_->responseHeader() : nullptr;
  return response ? HTTPAuthentication::authenticationFromResponse(*response) : nullptr;
}

void RQHTTPRequest::handleChallenge(ChallengeSide& side) {
  auto keepAlive = self<RQHTTPRequest>();
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  if (!side.authentication) {
    side.authentication = challengeFromResponse();
    if (!side.authentication) {
      cancelLoad();
      failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileApplyingCredentialsType,
                                           "Failed to get authentication object from response headers"));
      return;
    }
  } else if (auto response = readStream_ ? readStream_->responseHeader() : nullptr) {
    side.authentication->updateFromResponse(*response);
  }
  side.scheme = side.authentication->method();
  side.realm.clear();
  if (!side.authentication->requiresAccountDomain()) side.realm = side.authentication->realm();

  int invalidity = 0;
  if (!side.authentication->isValid(&invalidity)) {
    side.authentication.reset();
    if (invalidity == kHTTPAuthenticationBadUserName || invalidity == kHTTPAuthenticationBadPassword) {
      if (handleRejectedCredentials(side)) return;
    }
    cancelLoad();
    failWithError(shared().authenticationError);
    return;
  }
  cancelLoad();

  if (side.credentials) {
    // The server answered one step of a handshake (or a stale nonce):
    // the same credentials go again. A handshake's steps are counted for
    // the credentials it runs with: another account taken up after a
    // refusal starts a handshake of its own.
    bool handshake = side.scheme == kNTLMScheme;
    int steps = side.retryCount - side.handshakeStart;
    if (!handshake && steps > kStaleNonceRenewalsInARow) {
      failWithError(shared().authenticationError);
      return;
    }
    if ((!handshake || steps <= 1) && applyCredentials(side, side.credentials)) {
      startRequest();
    } else if (handshake && steps == 2) {
      failWithError(shared().authenticationError);
    } else {
      failToApplyCredentials(side);
    }
    return;
  }
  if (!side.authentication->requiresUserNameAndPassword()) return;

  std::unique_lock<std::recursive_mutex> prompt(shared().credentialPromptLock);
  if (error() || isCancelled()) return;
  if (useSessionPersistence_ && applySessionCredentials(side)) {
    prompt.unlock();
    startRequest();
    return;
  }
  if (auto credentials = side.proxy ? findProxyCredentials() : findCredentials()) {
    bool applied = applyCredentials(side, credentials);
    prompt.unlock();
    if (applied) {
      startRequest();
    } else {
      failToApplyCredentials(side);
    }
    return;
  }
  if (willAskDelegate(side)) return;
  bool shown = side.proxy ? showProxyAuthenticationDialog() : showAuthenticationDialog();
  prompt.unlock();
  if (!shown) failWithError(shared().authenticationError);
}

bool RQHTTPRequest::handleRejectedCredentials(ChallengeSide& side) {
  std::lock_guard<std::recursive_mutex> prompt(shared().credentialPromptLock);
  if (side.credentials) {
    if (side.proxy) {
      removeProxyAuthenticationCredentialsFromSessionStore(side.credentials);
    } else {
      removeAuthenticationCredentialsFromSessionStore(side.credentials);
    }
  }
  side.credentials.reset();
  // Another request's dialog may have cancelled this one meanwhile.
  if (error() || isCancelled()) return true;
  if (useSessionPersistence_) {
    // Credentials another request stored meanwhile get their chance,
    // against the challenge of the response at hand.
    side.authentication = challengeFromResponse();
    if (applySessionCredentials(side)) {
      cancelLoad();
      startRequest();
      return true;
    }
    side.authentication.reset();
  }
  // No time-out while a person or the delegate answers.
  lastActivityTime_.reset();
  if (willAskDelegate(side)) return true;
  return side.proxy ? showProxyAuthenticationDialog() : showAuthenticationDialog();
}

void RQHTTPRequest::failToApplyCredentials(const ChallengeSide& side) {
  failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileApplyingCredentialsType,
                                       side.proxy ? "Failed to apply proxy credentials to request"
                                                  : "Failed to apply credentials to request"));
}

bool RQHTTPRequest::applySessionCredentials(ChallengeSide& side) {
  auto record = side.proxy ? findSessionProxyAuthenticationCredentials() : findSessionAuthenticationCredentials();
  auto credentials = record ? as<NSDictionary>(record->objectForKey("Credentials")) : nullptr;
  return credentials && applyCredentials(side, credentials);
}

// --- where credentials come from ---

std::shared_ptr<NSDictionary> RQHTTPRequest::findCredentials() {
  std::string user = url_ ? url_->user().value_or("") : "";
  std::string pass = url_ ? url_->password().value_or("") : "";
  if (user.empty() || pass.empty()) {
    if (mainRequest_ && !mainRequest_->username().empty() && !mainRequest_->password().empty()) {
      user = mainRequest_->username();
      pass = mainRequest_->password();
    } else if (!username_.empty() && !password_.empty()) {
      user = username_;
      pass = password_;
    }
  }
  if ((user.empty() || pass.empty()) && useKeychainPersistence_ && url_) {
    if (auto saved = savedCredentialsForHost(url_->host().value_or(""), url_->port().value_or(0),
                                             url_->scheme().value_or(""), authenticationRealm_)) {
      user = saved->user();
      pass = saved->password();
    }
  }
  bool needsDomain = requestAuthentication_ && requestAuthentication_->requiresAccountDomain();
  return makeCredentialDictionary(user, pass, needsDomain, domain_, "");
}

std::shared_ptr<NSDictionary> RQHTTPRequest::findProxyCredentials() {
  std::string user;
  std::string pass;
  if (mainRequest_ && !mainRequest_->proxyUsername().empty() && !mainRequest_->proxyPassword().empty()) {
    user = mainRequest_->proxyUsername();
    pass = mainRequest_->proxyPassword();
  } else if (!proxyUsername_.empty() && !proxyPassword_.empty()) {
    user = proxyUsername_;
    pass = proxyPassword_;
  }
  if ((user.empty() || pass.empty()) && proxyAuthenticationScheme_ == kNTLMScheme) {
    user = username_;
    pass = password_;
  }
  // The proxy's saved credentials are read whatever useKeychainPersistence
  // says.
  if (user.empty() || pass.empty()) {
    if (auto saved = savedCredentialsForProxy(proxyHost_, proxyPort_, url_ ? url_->scheme().value_or("") : "",
                                              proxyAuthenticationRealm_)) {
      user = saved->user();
      pass = saved->password();
    }
  }
  bool needsDomain = proxyAuthentication_ && proxyAuthentication_->requiresAccountDomain();
  return makeCredentialDictionary(user, pass, needsDomain, proxyDomain_, domain_);
}

// --- applying them ---

bool RQHTTPRequest::applyCredentials(const std::shared_ptr<NSDictionary>& credentials) {
  auto side = serverSide();
  return applyCredentials(side, credentials);
}

bool RQHTTPRequest::applyProxyCredentials(const std::shared_ptr<NSDictionary>& credentials) {
  auto side = proxySide();
  return applyCredentials(side, credentials);
}

bool RQHTTPRequest::applyCredentials(ChallengeSide& side, const std::shared_ptr<NSDictionary>& credentials) {
  if (credentials != side.credentials) side.handshakeStart = side.retryCount;
  ++side.retryCount;
  if (!credentials || !side.authentication || !request_) return false;
  if (!side.authentication->applyCredentials(*request_, *credentials)) {
    if (side.proxy) {
      removeProxyAuthenticationCredentialsFromSessionStore(credentials);
    } else {
      removeAuthenticationCredentialsFromSessionStore(credentials);
    }
    return false;
  }
  if (useSessionPersistence_) {
    auto record = NSMutableDictionary::dictionary();
    record->setObjectForKey(side.authentication, "Authentication");
    record->setObjectForKey(credentials, "Credentials");
    record->setObjectForKey(NSStr(side.scheme), "AuthenticationScheme");
    if (side.proxy) {
      record->setObjectForKey(NSStr(proxyHost_), "Host");
      record->setObjectForKey(NSNumber::numberWithInt(proxyPort_), "Port");
      storeProxyAuthenticationCredentialsInSessionStore(record);
    } else {
      record->setObjectForKey(url_, "URL");
      if (!side.realm.empty()) record->setObjectForKey(NSStr(side.realm), "AuthenticationRealm");
      storeAuthenticationCredentialsInSessionStore(record);
    }
  }
  side.credentials = credentials;
  return true;
}

// Credentials outlive the run only once the server (or the proxy) has let
// them through: a mistyped password must never take the place of the one
// that worked.
void RQHTTPRequest::keepAcceptedCredentials() {
  if (!useKeychainPersistence_) return;
  if (responseStatusCode_ != 401 && requestCredentials_ && requestCredentials_ != keptCredentials_) {
    saveCredentialsToKeychain(requestCredentials_);
    keptCredentials_ = requestCredentials_;
  }
  if (responseStatusCode_ != 407 && proxyCredentials_ && proxyCredentials_ != keptProxyCredentials_) {
    saveProxyCredentialsToKeychain(proxyCredentials_);
    keptProxyCredentials_ = proxyCredentials_;
  }
}

// --- asking ---

bool RQHTTPRequest::willAskDelegateForCredentials() {
  auto side = serverSide();
  return willAskDelegate(side);
}

bool RQHTTPRequest::willAskDelegateForProxyCredentials() {
  auto side = proxySide();
  return willAskDelegate(side);
}

NSObject* RQHTTPRequest::credentialsReceiver() const {
  auto delegate = this->delegate();
  return delegate ? delegate : queue().get();
}

bool RQHTTPRequest::willAskDelegate(const ChallengeSide& side) {
  if (isSynchronous_) return false;
  auto selector = side.proxy ? RQDelegateSelectors::proxyAuthenticationNeeded()
                             : RQDelegateSelectors::authenticationNeeded();
  // A queue answers only when its own delegate does: a request in a queue
  // nobody answers for fails instead of waiting for ever.
  bool answered = selector.isAnsweredBy(credentialsReceiver());
  bool hasBlock = side.proxy ? static_cast<bool>(proxyAuthenticationNeededBlock())
                             : static_cast<bool>(authenticationNeededBlock());
  if (!answered && !hasBlock) return false;
  auto self = this->self<RQHTTPRequest>();
  bool proxy = side.proxy;
  performOnMainThread(
      [self, proxy] {
        if (proxy) {
          self->askDelegateForProxyCredentials();
        } else {
          self->askDelegateForCredentials();
        }
      },
      false);
  return true;
}

void RQHTTPRequest::askDelegateForCredentials() { askForCredentials(false); }

void RQHTTPRequest::askDelegateForProxyCredentials() { askForCredentials(true); }

void RQHTTPRequest::askForCredentials(bool proxy) {
  // Looked up again: the delegate may have changed since the question was
  // scheduled.
  auto receiver = credentialsReceiver();
  auto selector = proxy ? RQDelegateSelectors::proxyAuthenticationNeeded() : RQDelegateSelectors::authenticationNeeded();
  if (selector.isAnsweredBy(receiver)) {
    selector.performOn(receiver, this);
  } else if (auto block = proxy ? proxyAuthenticationNeededBlock() : authenticationNeededBlock()) {
    block();
  }
}

bool RQHTTPRequest::showAuthenticationDialog() {
  if (isSynchronous_ || !shouldPresentAuthenticationDialog_) return false;
  presentDialog();
  return true;
}

bool RQHTTPRequest::showProxyAuthenticationDialog() {
  if (isSynchronous_ || !shouldPresentProxyAuthenticationDialog_) return false;
  presentDialog();
  return true;
}

void RQHTTPRequest::presentDialog() {
  auto self = this->self<RQHTTPRequest>();
  performOnMainThread([self] { RQAuthenticationDialog::presentAuthenticationDialogForRequest(self); },
                      NSThread::isMainThread());
}

// --- the answers ---

void RQHTTPRequest::retryUsingSuppliedCredentials() {
  auto self = this->self<RQHTTPRequest>();
  performOnThread(threadForRequest(this), [self] {
    if (self->request_) {
      self->attemptToApplyCredentialsAndResume();
    } else {
      self->main();
    }
  }, false);
}

void RQHTTPRequest::cancelAuthentication() {
  auto self = this->self<RQHTTPRequest>();
  performOnThread(threadForRequest(this), [self] { self->failAuthentication(); }, false);
}

void RQHTTPRequest::failAuthentication() { failWithError(shared().authenticationError); }
