// Redirects: whether a response is followed, what the next attempt sends,
// the optional confirmation by the delegate or the queue, and the limit on
// the number of redirects followed. Runs on the request's thread, except
// `redirectToURL`, which may come from any thread.

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/net/HTTPLocation.h"

namespace {

// The sixth redirect of one request fails it.
constexpr int kRedirectLimit = 6;

// 308 is not among them: such a response finishes the request as it is.
bool isRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

bool becomesGET(int status, bool keepsMethodOn301And302) {
  return status == 303 || ((status == 301 || status == 302) && !keepsMethodOn301And302);
}

// Scheme, host and port: what credentials were given for.
bool sameOrigin(const NSURL& a, const NSURL& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace

bool RQHTTPRequest::willRedirect() {
  auto headers = responseHeaders();
  auto location = headers ? headers->objectForKey("Location") : nullptr;
  if (!shouldRedirect_ || !location || !isRedirectStatus(responseStatusCode_)) return false;
  auto target = URLForLocation(location->description(), url_);
  // A stored redirect was kept by a client that took its page for the
  // answer: it stays that, rather than failing again on every read.
  if (!target && didUseCachedResponse_) return false;
  if (!target) {
    // The redirect page is not the answer the caller asked for, and there
    // is nowhere to go: the request fails, its connection with it.
    dropConnection();
    cancelLoad();
    failWithError(RQHTTPRequestErrorMake(
        RQTooMuchRedirectionErrorType,
        stringWithFormat("The request failed because it was redirected to '%@', which is not a URL",
                         location->description())));
    return false;
  }

  requestRedirected();
  if (becomesGET(responseStatusCode_, shouldUseRFC2616RedirectBehaviour_)) {
    // A HEAD asks for no body at all: turned into a GET it would fetch one.
    if (requestMethod_ != "HEAD") requestMethod_ = "GET";
    postBody_.reset();
    compressedPostBody_.reset();
    postLength_ = 0;
    // A body streamed from disk would otherwise go out with the GET.
    removeTemporaryUploadFiles();
    postBodyFilePath_.clear();

    auto kept = NSMutableDictionary::dictionaryWithCapacity(2);
    for (const char* name : {"User-Agent", "Accept"}) {
      if (auto value = requestHeaders_ ? requestHeaders_->objectForKey(name) : nullptr) {
        kept->setObjectForKey(value, name);
      }
    }
    requestHeaders_ = kept;
    haveBuiltRequestHeaders_ = false;
  }
  // Method, body and headers otherwise stay as they are; the cookies are
  // chosen again for the URL actually followed (performRedirect).

  redirectURL_ = target;
  needsRedirect_ = true;
  requestCookies_ = NSMutableArray::array();
  return true;
}

void RQHTTPRequest::followRedirectUnlessConfirmationIsAsked() {
  if (!willAskDelegateToConfirmRedirect()) performRedirect();
}

bool RQHTTPRequest::willAskDelegateToConfirmRedirect() {
  NSURLPtr target;
  {
    std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
    bool delegateDecides = willRedirectSelector_.isAnsweredBy(delegate_);
    bool queueDecides = queue_ && RQDelegateSelectors::willRedirectToURL().isAnsweredBy(queue_.get());
    if (!delegateDecides && !queueDecides) return false;
    target = redirectURL_;
    redirectURL_.reset();
  }
  // The request now rests, complete and without a status timer, until
  // redirectToURL is called.
  requestWillRedirectToURL(target);
  return true;
}

void RQHTTPRequest::requestWillRedirectToURL(NSURLPtr newURL) {
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self, newURL] {
    if (self->error() || self->mainRequest_) return;
    self->willRedirectSelector_.performOn(self->delegate(), self.get(), newURL);
    RQDelegateSelectors::willRedirectToURL().performOn(self->queue().get(), self.get(), newURL);
  });
}

void RQHTTPRequest::redirectToURL(NSURLPtr newURL) {
  {
    std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
    redirectURL_ = std::move(newURL);
  }
  auto self = this->self<RQHTTPRequest>();
  performOnRequestThread([self] { self->performRedirect(); });
}

void RQHTTPRequest::performRedirect() {
  {
    std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
    if (redirectURL_ && url_ && !sameOrigin(*url_, *redirectURL_)) forgetServerCredentials();
    setURL(redirectURL_);
    // setURL keeps it when a redirect leads back to the same URL.
    redirectURL_.reset();
    complete_ = true;
    needsRedirect_ = false;
    ++redirectCount_;
    if (redirectCount_ >= kRedirectLimit) {
      failWithError(shared().tooMuchRedirectionError);
      complete_ = true;
      return;
    }
    if (url_ && haveBuiltRequestHeaders_ && requestHeaders_) {
      // Kept headers carry the cookies of the URL that redirected: those
      // of another path or host must not go along.
      requestHeaders_->removeObjectForKey("Cookie");
      applyCookieHeader();
    }
  }
  main();
}

void RQHTTPRequest::forgetServerCredentials() {
  // Credentials are meant for the server they were given for; another
  // server gets none of them, neither the header already built, nor the
  // challenge state, nor the user name and password that would answer its
  // own challenge.
  if (requestHeaders_) requestHeaders_->removeObjectForKey("Authorization");
  username_.clear();
  password_.clear();
  domain_.clear();
  requestAuthentication_.reset();
  requestCredentials_.reset();
  authenticationScheme_.clear();
  authenticationRealm_.clear();
}
