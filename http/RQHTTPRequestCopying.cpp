// New requests made from an existing one: an unstarted copy with the same
// configuration, which builds its body and headers anew, and the HEAD request a queue sends ahead of a GET to learn
// its size. Neither touches the receiver, and neither carries the state of a
// transfer: responses, counters, streams, errors and the flags of an attempt
// start afresh.

#include "http/RQHTTPRequest.h"

namespace {

std::shared_ptr<NSMutableDictionary> mutableCopyOf(const std::shared_ptr<NSMutableDictionary>& dictionary) {
  return dictionary ? dictionary->mutableCopy() : nullptr;
}

std::shared_ptr<NSMutableArray> mutableCopyOf(const std::shared_ptr<NSMutableArray>& array) {
  return array ? array->mutableCopy() : nullptr;
}

}  // namespace

std::shared_ptr<RQHTTPRequest> RQHTTPRequest::makeRequestOfOwnClass(NSURLPtr url) const {
  return std::make_shared<RQHTTPRequest>(std::move(url));
}

std::shared_ptr<RQHTTPRequest> RQHTTPRequest::copyWithZone() const {
  auto copy = makeRequestOfOwnClass(url());
  copy->setDelegate(delegate());
  copy->setRequestMethod(requestMethod());
  // The same buffer: what is appended to one is in the body of both.
  copy->setPostBody(postBody_);
  copy->setShouldStreamPostDataFromDisk(shouldStreamPostDataFromDisk_);
  copy->setPostBodyFilePath(postBodyFilePath_);
  // The caller's headers: those the request wrote as it was built (the
  // body's length and encoding, cookies, a resume's range) the copy writes
  // anew from its own settings.
  auto headers = mutableCopyOf(requestHeaders_);
  if (headers) {
    for (const auto& name : builtRequestHeaderNames_) headers->removeObjectForKey(name);
  }
  copy->setRequestHeaders(headers);
  copy->setRequestCookies(mutableCopyOf(requestCookies_));
  copy->setUseCookiePersistence(useCookiePersistence_);
  copy->setUseKeychainPersistence(useKeychainPersistence_);
  copy->setUseSessionPersistence(useSessionPersistence_);
  copy->setAllowCompressedResponse(allowCompressedResponse_);
  copy->setDownloadDestinationPath(downloadDestinationPath_);
  // The same temporary file, so the copy can resume a download kept there.
  copy->setTemporaryFileDownloadPath(temporaryFileDownloadPath_);
  copy->setUsername(username_);
  copy->setPassword(password_);
  copy->setDomain(domain_);
  copy->setProxyUsername(proxyUsername_);
  copy->setProxyPassword(proxyPassword_);
  copy->setProxyDomain(proxyDomain_);
  copy->setProxyHost(proxyHost_);
  copy->setProxyPort(proxyPort_);
  copy->setProxyType(proxyType_);
  copy->setPACurl(PACurl_);
  copy->setUploadProgressDelegate(uploadProgressDelegate_);
  copy->setDownloadProgressDelegate(downloadProgressDelegate_);
  copy->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog_);
  copy->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog_);
  // The body is built anew, compressed when the receiver's is.
  copy->setShouldCompressRequestBody(shouldCompressRequestBody_);
  if (haveBuiltPostBody_ && postLength_ > 0 && shouldStreamPostDataFromDisk_ && postBodyFilePath_.empty()) {
    // The receiver built its body into a file of its own and removed it when
    // it ended: the copy has a body of that length to send and nothing to
    // send it from, and fails rather than going out without it.
    copy->postLength_ = postLength_;
    copy->haveBuiltPostBody_ = true;
  }
  copy->setDidStartSelector(didStartSelector_);
  copy->setDidFinishSelector(didFinishSelector_);
  copy->setDidFailSelector(didFailSelector_);
  copy->setTimeOutSeconds(timeOutSeconds_);
  copy->setShouldResetDownloadProgress(shouldResetDownloadProgress_);
  copy->setShouldResetUploadProgress(shouldResetUploadProgress_);
  copy->setShowAccurateProgress(showAccurateProgress_);
  copy->setDefaultResponseEncoding(defaultResponseEncoding_);
  copy->setAllowResumeForFileDownloads(allowResumeForFileDownloads_);
  copy->setUserInfo(userInfo_ ? userInfo_->copy() : nullptr);
  copy->setTag(tag_);
  copy->setUseHTTPVersionOne(useHTTPVersionOne_);
  copy->setShouldRedirect(shouldRedirect_);
  copy->setValidatesSecureCertificate(validatesSecureCertificate_);
  copy->setClientCertificateIdentity(clientCertificateIdentity_);
  copy->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge_);
  copy->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout_);
  copy->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour_);
  copy->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection_);
  copy->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds_);
  copy->setAuthenticationScheme(authenticationScheme_);
  return copy;
}

void RQHTTPRequest::forgetBuiltBodyFile() {
  haveBuiltPostBody_ = false;
  postLength_ = 0;
  postBodyFilePath_.clear();
  shouldStreamPostDataFromDisk_ = false;
}

std::shared_ptr<RQHTTPRequest> RQHTTPRequest::HEADRequest() {
  auto head = makeRequestOfOwnClass(url());
  head->setRequestHeaders(mutableCopyOf(requestHeaders_));
  head->setRequestCookies(mutableCopyOf(requestCookies_));
  head->setUseCookiePersistence(useCookiePersistence_);
  head->setUseKeychainPersistence(useKeychainPersistence_);
  head->setUseSessionPersistence(useSessionPersistence_);
  head->setAllowCompressedResponse(allowCompressedResponse_);
  head->setUsername(username_);
  head->setPassword(password_);
  head->setDomain(domain_);
  head->setProxyUsername(proxyUsername_);
  head->setProxyPassword(proxyPassword_);
  head->setProxyDomain(proxyDomain_);
  head->setProxyHost(proxyHost_);
  head->setProxyPort(proxyPort_);
  head->setProxyType(proxyType_);
  head->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog_);
  head->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog_);
  head->setPACurl(PACurl_);
  head->setTimeOutSeconds(timeOutSeconds_);
  head->setUseHTTPVersionOne(useHTTPVersionOne_);
  head->setValidatesSecureCertificate(validatesSecureCertificate_);
  head->setClientCertificateIdentity(clientCertificateIdentity_);
  head->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge_);
  head->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout_);
  head->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour_);
  head->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection_);
  head->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds_);
  head->setMainRequest(this);
  head->setRequestMethod("HEAD");
  return head;
}
