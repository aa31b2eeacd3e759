#pragma once
// One HTTP exchange (with its retries and redirects) as a concurrent
// operation. Asynchronous requests run on one shared network thread;
// synchronous ones on the caller's thread in a private run-loop mode. Every
// event reaches the delegate, then the block, then the owning queue, always
// on the main thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/RQCacheDelegate.h"
#include "http/RQDataDecompressor.h"
#include "http/ResponseBodyDecoder.h"
#include "http/RQHTTPRequestDelegate.h"
#include "http/RQHTTPRequestError.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStream.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringEncoding.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

class NSOperationQueue;
class HTTPAuthentication;
class HTTPClientIdentity;
class HTTPMessage;
class HTTPReadStream;
struct HTTPStreamTLSSettings;
class NSHTTPCookie;
class NSURLCredential;
class RQBandwidthThrottle;

// The run-loop mode of synchronous requests.
inline constexpr const char RQHTTPRequestRunLoopMode[] = "RQHTTPRequestRunLoopMode";

// Proxy kinds a request may be given.
inline constexpr const char RQProxyTypeHTTP[] = "kCFProxyTypeHTTP";
inline constexpr const char RQProxyTypeSOCKS[] = "kCFProxyTypeSOCKS";

// 0: no credentials wanted; the server or the proxy asked for them.
enum RQAuthenticationState : int {
  RQNoAuthenticationNeededYet = 0,
  RQHTTPAuthenticationNeeded = 1,
  RQProxyAuthenticationNeeded = 2,
};

class RQHTTPRequest : public NSOperation, public NSStreamDelegate {
 public:
  using Block = std::function<void()>;
  using HeadersBlock = std::function<void(std::shared_ptr<NSDictionary>)>;
  using ProgressBlock = std::function<void(std::uint64_t, std::uint64_t)>;
  using SizeBlock = std::function<void(std::int64_t)>;
  using DataBlock = std::function<void(std::shared_ptr<NSData>)>;

  explicit RQHTTPRequest(NSURLPtr url);
  ~RQHTTPRequest() override;
  NS_DECLARE_CLASS(RQHTTPRequest)

  static std::shared_ptr<RQHTTPRequest> requestWithURL(NSURLPtr url);
  static std::shared_ptr<RQHTTPRequest> requestWithURL(NSURLPtr url, RQCacheDelegate* cache, int cachePolicy = 0);

  static double defaultTimeOutSeconds();
  static void setDefaultTimeOutSeconds(double seconds);
  static RQCacheDelegate* defaultCache();
  static void setDefaultCache(RQCacheDelegate* cache);
  static std::shared_ptr<NSOperationQueue> sharedQueue();
  // The one network thread of the process, started on first use.
  static std::shared_ptr<NSThread> threadForRequest(RQHTTPRequest* request);

  // --- identity and target ---
  NSURLPtr url() const;
  // An equal URL changes nothing; another drops the built message, the
  // authentication state and a pending redirect.
  void setURL(NSURLPtr url);
  NSURLPtr originalURL() const { return originalURL_; }
  NSURLPtr redirectURL() const { return redirectURL_; }
  std::string requestMethod() const;
  // POST, PUT, or any method once a body exists, turns persistent
  // connections off.
  void setRequestMethod(const std::string& method);
  std::shared_ptr<NSNumber> requestID() const { return requestID_; }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }
  std::shared_ptr<NSDictionary> userInfo() const { return userInfo_; }
  void setUserInfo(std::shared_ptr<NSDictionary> info) { userInfo_ = std::move(info); }

  // --- delegation ---
  // Not retained: the delegate outlives the request or clears itself.
  NSObject* delegate() const;
  void setDelegate(NSObject* delegate);
  id queue() const;
  void setQueue(id queue);
  void setDidStartSelector(RQRequestSelector s) { didStartSelector_ = std::move(s); }
  void setDidReceiveResponseHeadersSelector(RQHeadersSelector s) { didReceiveResponseHeadersSelector_ = std::move(s); }
  void setWillRedirectSelector(RQRedirectSelector s) { willRedirectSelector_ = std::move(s); }
  void setDidFinishSelector(RQRequestSelector s) { didFinishSelector_ = std::move(s); }
  void setDidFailSelector(RQRequestSelector s) { didFailSelector_ = std::move(s); }
  void setDidReceiveDataSelector(RQDataSelector s) { didReceiveDataSelector_ = std::move(s); }
  const RQRequestSelector& didStartSelector() const { return didStartSelector_; }
  const RQRequestSelector& didFinishSelector() const { return didFinishSelector_; }
  const RQRequestSelector& didFailSelector() const { return didFailSelector_; }
  NSObject* uploadProgressDelegate() const { return uploadProgressDelegate_; }
  void setUploadProgressDelegate(NSObject* d) { uploadProgressDelegate_ = d; }
  NSObject* downloadProgressDelegate() const { return downloadProgressDelegate_; }
  void setDownloadProgressDelegate(NSObject* d) { downloadProgressDelegate_ = d; }

  void setStartedBlock(Block b);
  void setHeadersReceivedBlock(HeadersBlock b);
  void setCompletionBlock(Block b);
  void setFailedBlock(Block b);
  void setBytesReceivedBlock(ProgressBlock b);
  void setBytesSentBlock(ProgressBlock b);
  void setDownloadSizeIncrementedBlock(SizeBlock b);
  void setUploadSizeIncrementedBlock(SizeBlock b);
  void setDataReceivedBlock(DataBlock b);
  void setAuthenticationNeededBlock(Block b);
  void setProxyAuthenticationNeededBlock(Block b);
  void setRequestRedirectedBlock(Block b);

  // --- request body ---
  std::shared_ptr<NSMutableData> postBody() const { return postBody_; }
  void setPostBody(std::shared_ptr<NSMutableData> body) { postBody_ = std::move(body); }
  std::shared_ptr<NSData> compressedPostBody() const { return compressedPostBody_; }
  const std::string& postBodyFilePath() const { return postBodyFilePath_; }
  void setPostBodyFilePath(std::string path) { postBodyFilePath_ = std::move(path); }
  const std::string& compressedPostBodyFilePath() const { return compressedPostBodyFilePath_; }
  bool shouldStreamPostDataFromDisk() const { return shouldStreamPostDataFromDisk_; }
  void setShouldStreamPostDataFromDisk(bool on) { shouldStreamPostDataFromDisk_ = on; }
  bool didCreateTemporaryPostDataFile() const { return didCreateTemporaryPostDataFile_; }
  std::uint64_t postLength() const { return postLength_; }
  bool shouldCompressRequestBody() const { return shouldCompressRequestBody_; }
  void setShouldCompressRequestBody(bool on) { shouldCompressRequestBody_ = on; }

  void setupPostBody();
  void appendPostData(const NSData& data);
  void appendPostDataFromFile(const std::string& path);
  // Once per request: finishes the body, fixes its length and the method.
  virtual void buildPostBody();

  // --- request headers ---
  std::shared_ptr<NSMutableDictionary> requestHeaders() const { return requestHeaders_; }
  void setRequestHeaders(std::shared_ptr<NSMutableDictionary> headers) { requestHeaders_ = std::move(headers); }
  // Names are matched letter for letter; a name added again is replaced.
  void addRequestHeader(const std::string& name, const std::string& value);
  std::shared_ptr<NSMutableArray> requestCookies() const { return requestCookies_; }
  void setRequestCookies(std::shared_ptr<NSMutableArray> cookies) { requestCookies_ = std::move(cookies); }
  bool useCookiePersistence() const { return useCookiePersistence_; }
  void setUseCookiePersistence(bool on) { useCookiePersistence_ = on; }
  const std::string& userAgentString() const { return userAgentString_; }
  void setUserAgentString(std::string agent) { userAgentString_ = std::move(agent); }
  bool allowCompressedResponse() const { return allowCompressedResponse_; }
  void setAllowCompressedResponse(bool on) { allowCompressedResponse_ = on; }
  bool useHTTPVersionOne() const { return useHTTPVersionOne_; }
  void setUseHTTPVersionOne(bool on) { useHTTPVersionOne_ = on; }
  void buildRequestHeaders();
  void applyCookieHeader();
  // Credentials sent before any challenge: the request's own for Basic,
  // else those the session stores hold for the URL and for the proxy.
  void applyAuthorizationHeader();
  void addBasicAuthenticationHeader(const std::string& username, const std::string& password);

  // --- response ---
  std::shared_ptr<NSDictionary> responseHeaders() const;
  std::shared_ptr<NSArray> responseCookies() const { return responseCookies_; }
  int responseStatusCode() const { return responseStatusCode_; }
  const std::string& responseStatusMessage() const { return responseStatusMessage_; }
  std::shared_ptr<NSMutableData> rawResponseData() const { return rawResponseData_; }
  std::uint64_t contentLength() const { return contentLength_; }
  std::uint64_t partialDownloadSize() const { return partialDownloadSize_; }
  std::uint64_t totalBytesRead() const { return totalBytesRead_; }
  std::uint64_t totalBytesSent() const { return totalBytesSent_; }
  NSStringEncoding responseEncoding() const { return responseEncoding_; }
  NSStringEncoding defaultResponseEncoding() const { return defaultResponseEncoding_; }
  void setDefaultResponseEncoding(NSStringEncoding e) { defaultResponseEncoding_ = e; }
  bool shouldWaitToInflateCompressedResponses() const { return shouldWaitToInflateCompressedResponses_; }
  void setShouldWaitToInflateCompressedResponses(bool on) { shouldWaitToInflateCompressedResponses_ = on; }
  const std::string& downloadDestinationPath() const { return downloadDestinationPath_; }
  void setDownloadDestinationPath(std::string path) { downloadDestinationPath_ = std::move(path); }
  const std::string& temporaryFileDownloadPath() const { return temporaryFileDownloadPath_; }
  void setTemporaryFileDownloadPath(std::string path) { temporaryFileDownloadPath_ = std::move(path); }
  const std::string& temporaryUncompressedDataDownloadPath() const { return temporaryUncompressedDataDownloadPath_; }
  bool allowResumeForFileDownloads() const { return allowResumeForFileDownloads_; }
  void setAllowResumeForFileDownloads(bool on) { allowResumeForFileDownloads_ = on; }
  bool downloadComplete() const { return downloadComplete_; }
  bool didUseCachedResponse() const { return didUseCachedResponse_; }

  // The body as sent, inflated when it came gzip-compressed (once, and kept
  // for later calls); nil when a compressed body cannot be inflated.
  std::shared_ptr<NSData> responseData() const;
  // The body decoded with the response's encoding; nil without a body or
  // when the bytes are not valid in that encoding.
  std::shared_ptr<NSString> responseString() const;
  bool isResponseCompressed() const;

  // --- run state ---
  bool inProgress() const { return inProgress_; }
  bool complete() const { return complete_; }
  NSErrorPtr error() const;
  bool isSynchronous() const { return isSynchronous_; }
  const std::string& runLoopMode() const { return runLoopMode_; }
  // While such a request works it holds a background task of the
  // application; when the background time runs out, it is cancelled.
  bool shouldContinueWhenAppEntersBackground() const { return shouldContinueWhenAppEntersBackground_; }
  void setShouldContinueWhenAppEntersBackground(bool on) { shouldContinueWhenAppEntersBackground_ = on; }
  static bool isMultitaskingSupported();

  void start() override;
  void main() override;
  void startSynchronous();
  void startAsynchronous();
  void cancel() override;
  void clearDelegatesAndCancel();
  bool isConcurrent() const override { return true; }
  bool isExecuting() const override { return inProgress_; }
  bool isFinished() const override { return finished_; }
  bool isCancelled() const override;

  // --- time-outs, retries, redirects ---
  double timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }
  int numberOfTimesToRetryOnTimeout() const { return numberOfTimesToRetryOnTimeout_; }
  void setNumberOfTimesToRetryOnTimeout(int n) { numberOfTimesToRetryOnTimeout_ = n; }
  int retryCount() const { return retryCount_; }
  bool shouldRedirect() const { return shouldRedirect_; }
  void setShouldRedirect(bool on) { shouldRedirect_ = on; }
  int redirectCount() const { return redirectCount_; }

  // --- redirects ---
  // Keep the method and body on 301 and 302, as on 307.
  bool shouldUseRFC2616RedirectBehaviour() const { return shouldUseRFC2616RedirectBehaviour_; }
  void setShouldUseRFC2616RedirectBehaviour(bool on) { shouldUseRFC2616RedirectBehaviour_ = on; }
  bool needsRedirect() const { return needsRedirect_; }
  // The answer of a delegate (or queue) that confirms redirects: the
  // request follows the redirect to `url`. Any thread.
  void redirectToURL(NSURLPtr url);

  // --- persistent connections ---
  bool shouldAttemptPersistentConnection() const { return shouldAttemptPersistentConnection_; }
  void setShouldAttemptPersistentConnection(bool on) { shouldAttemptPersistentConnection_ = on; }
  double persistentConnectionTimeoutSeconds() const { return persistentConnectionTimeoutSeconds_; }
  void setPersistentConnectionTimeoutSeconds(double s) { persistentConnectionTimeoutSeconds_ = s; }
  bool connectionCanBeReused() const { return connectionCanBeReused_; }
  std::shared_ptr<NSMutableDictionary> connectionInfo() const { return connectionInfo_; }
  // The "id" of the connection record in use, nil without one.
  std::shared_ptr<NSNumber> connectionID() const;
  static void expirePersistentConnections();

  // --- progress, authentication, security, proxies, cache ---
  bool showAccurateProgress() const { return showAccurateProgress_; }
  void setShowAccurateProgress(bool on) { showAccurateProgress_ = on; }
  bool shouldResetUploadProgress() const { return shouldResetUploadProgress_; }
  void setShouldResetUploadProgress(bool on) { shouldResetUploadProgress_ = on; }
  bool shouldResetDownloadProgress() const { return shouldResetDownloadProgress_; }
  void setShouldResetDownloadProgress(bool on) { shouldResetDownloadProgress_ = on; }
  RQHTTPRequest* mainRequest() const { return mainRequest_; }
  void setMainRequest(RQHTTPRequest* request) { mainRequest_ = request; }
  const std::string& username() const { return username_; }
  void setUsername(std::string name) { username_ = std::move(name); }
  const std::string& password() const { return password_; }
  void setPassword(std::string password) { password_ = std::move(password); }
  const std::string& domain() const { return domain_; }
  void setDomain(std::string domain) { domain_ = std::move(domain); }
  const std::string& proxyUsername() const { return proxyUsername_; }
  void setProxyUsername(std::string name) { proxyUsername_ = std::move(name); }
  const std::string& proxyPassword() const { return proxyPassword_; }
  void setProxyPassword(std::string password) { proxyPassword_ = std::move(password); }
  const std::string& proxyDomain() const { return proxyDomain_; }
  void setProxyDomain(std::string domain) { proxyDomain_ = std::move(domain); }
  const std::string& authenticationScheme() const { return authenticationScheme_; }
  void setAuthenticationScheme(std::string scheme) { authenticationScheme_ = std::move(scheme); }
  const std::string& proxyAuthenticationScheme() const { return proxyAuthenticationScheme_; }
  const std::string& authenticationRealm() const { return authenticationRealm_; }
  void setAuthenticationRealm(std::string realm) { authenticationRealm_ = std::move(realm); }
  const std::string& proxyAuthenticationRealm() const { return proxyAuthenticationRealm_; }
  void setProxyAuthenticationRealm(std::string realm) { proxyAuthenticationRealm_ = std::move(realm); }
  int authenticationRetryCount() const { return authenticationRetryCount_; }
  int proxyAuthenticationRetryCount() const { return proxyAuthenticationRetryCount_; }
  std::shared_ptr<NSDictionary> requestCredentials() const { return requestCredentials_; }
  std::shared_ptr<NSDictionary> proxyCredentials() const { return proxyCredentials_; }
  bool useKeychainPersistence() const { return useKeychainPersistence_; }
  void setUseKeychainPersistence(bool on) { useKeychainPersistence_ = on; }
  bool shouldPresentAuthenticationDialog() const { return shouldPresentAuthenticationDialog_; }
  void setShouldPresentAuthenticationDialog(bool on) { shouldPresentAuthenticationDialog_ = on; }
  bool shouldPresentProxyAuthenticationDialog() const { return shouldPresentProxyAuthenticationDialog_; }
  void setShouldPresentProxyAuthenticationDialog(bool on) { shouldPresentProxyAuthenticationDialog_ = on; }
  bool useSessionPersistence() const { return useSessionPersistence_; }
  void setUseSessionPersistence(bool on) { useSessionPersistence_ = on; }
  bool shouldPresentCredentialsBeforeChallenge() const { return shouldPresentCredentialsBeforeChallenge_; }
  void setShouldPresentCredentialsBeforeChallenge(bool on) { shouldPresentCredentialsBeforeChallenge_ = on; }
  int authenticationNeeded() const { return authenticationNeeded_; }
  bool validatesSecureCertificate() const { return validatesSecureCertificate_; }
  void setValidatesSecureCertificate(bool on) { validatesSecureCertificate_ = on; }
  const std::string& proxyHost() const { return proxyHost_; }
  void setProxyHost(std::string host) { proxyHost_ = std::move(host); }
  int proxyPort() const { return proxyPort_; }
  void setProxyPort(int port) { proxyPort_ = port; }
  const std::string& proxyType() const { return proxyType_; }
  void setProxyType(std::string type) { proxyType_ = std::move(type); }
  NSURLPtr PACurl() const { return PACurl_; }
  void setPACurl(NSURLPtr url) { PACurl_ = std::move(url); }
  bool isPACFileRequest() const { return isPACFileRequest_; }
  void setIsPACFileRequest(bool on) { isPACFileRequest_ = on; }
  RQCacheDelegate* downloadCache() const { return downloadCache_; }
  void setDownloadCache(RQCacheDelegate* cache) { downloadCache_ = cache; }
  int cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(int policy) { cachePolicy_ = policy; }
  int cacheStoragePolicy() const { return cacheStoragePolicy_; }
  void setCacheStoragePolicy(int policy) { cacheStoragePolicy_ = policy; }
  double secondsToCache() const { return secondsToCache_; }
  void setSecondsToCache(double seconds) { secondsToCache_ = seconds; }

  // --- authentication ---
  std::shared_ptr<HTTPAuthentication> requestAuthentication() const { return requestAuthentication_; }
  std::shared_ptr<HTTPAuthentication> proxyAuthentication() const { return proxyAuthentication_; }
  // The engine's hand-off once a 401 or 407 response has been read whole.
  void attemptToApplyCredentialsAndResume();
  void attemptToApplyProxyCredentialsAndResume();
  // From the URL, the main request or the request itself, then the
  // persistent store; nothing unless both a user name and a password.
  std::shared_ptr<NSDictionary> findCredentials();
  std::shared_ptr<NSDictionary> findProxyCredentials();
  // Raise the retry count, write the answer into the request message and
  // keep the credentials in the stores the request uses.
  bool applyCredentials(const std::shared_ptr<NSDictionary>& credentials);
  bool applyProxyCredentials(const std::shared_ptr<NSDictionary>& credentials);
  bool willAskDelegateForCredentials();
  bool willAskDelegateForProxyCredentials();
  void askDelegateForCredentials();
  void askDelegateForProxyCredentials();
  bool showAuthenticationDialog();
  bool showProxyAuthenticationDialog();
  // The answers of the delegate or the dialog; any thread.
  void retryUsingSuppliedCredentials();
  void cancelAuthentication();
  void failAuthentication();

  // --- session credentials and cookies ---
  // This request's record in the server or proxy session store, or none.
  std::shared_ptr<NSDictionary> findSessionAuthenticationCredentials();
  std::shared_ptr<NSDictionary> findSessionProxyAuthenticationCredentials();
  // Keep the dictionary's user name and password across runs for this
  // request's server (URL host, port, scheme, realm) or proxy.
  void saveCredentialsToKeychain(const std::shared_ptr<NSDictionary>& credentials);
  void saveProxyCredentialsToKeychain(const std::shared_ptr<NSDictionary>& credentials);
  // Presented when a TLS server asks for a client certificate; none drops it.
  void setClientCertificateIdentity(std::shared_ptr<HTTPClientIdentity> identity);
  // The live lists: walk them only while holding sessionCredentialsLock.
  static std::shared_ptr<NSMutableArray> sessionCredentialsStore();
  static std::shared_ptr<NSMutableArray> sessionProxyCredentialsStore();
  static std::recursive_mutex& sessionCredentialsLock();
  // Storing replaces the record holding the very same credentials object.
  static void storeAuthenticationCredentialsInSessionStore(const std::shared_ptr<NSDictionary>& record);
  static void storeProxyAuthenticationCredentialsInSessionStore(const std::shared_ptr<NSDictionary>& record);
  // Removes the first record holding that very dictionary object (not an equal copy).
  static void removeAuthenticationCredentialsFromSessionStore(const std::shared_ptr<NSDictionary>& credentials);
  static void removeProxyAuthenticationCredentialsFromSessionStore(const std::shared_ptr<NSDictionary>& credentials);
  static void saveCredentials(const std::shared_ptr<NSURLCredential>& credential, const std::string& host, int port,
                              const std::string& protocol, const std::string& realm);
  static void saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credential, const std::string& host,
                                      int port, const std::string& realm);
  static std::shared_ptr<NSURLCredential> savedCredentialsForHost(const std::string& host, int port,
                                                                  const std::string& protocol,
                                                                  const std::string& realm);
  // The protocol is not part of a proxy's space; it is accepted and ignored.
  static std::shared_ptr<NSURLCredential> savedCredentialsForProxy(const std::string& host, int port,
                                                                   const std::string& protocol,
                                                                   const std::string& realm);
  static void removeCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                       const std::string& realm);
  static void removeCredentialsForProxy(const std::string& host, int port, const std::string& realm);
  static std::shared_ptr<NSMutableArray> sessionCookies();
  // Deletes the current session cookies from the shared cookie storage first.
  static void setSessionCookies(std::shared_ptr<NSMutableArray> cookies);
  static void addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie);
  // Forgets server credentials, session cookies and session-only cached
  // responses; proxy credentials stay.
  static void clearSession();

  // --- proxies ---
  // YES when the transfer may start now; NO when a proxy script being
  // fetched starts it later, or when the request has failed.
  bool configureProxies();
  // Reads the script at PACurl: a file on this thread's run loop, an http
  // or https URL with a request of this class; any other scheme is ignored.
  void fetchPACFile();
  // The script file's events.
  void streamHandleEvent(NSStream* stream, NSStreamEvent event) override;
  // Abandons a script file that takes longer than the time-out.
  void timeOutPACRead();
  // Takes the first proxy the script gives for the URL; with no script, an
  // error or no proxy, the proxy fields stay as they are.
  void runPACScript(const std::shared_ptr<NSString>& script);
  // Finish and failure selector of the script download.
  void finishedDownloadingPACFile(RQHTTPRequest* PACRequest);

  // --- network activity ---
  static bool isNetworkInUse();
  static void setShouldUpdateNetworkActivityIndicator(bool on);

  // --- class tools ---
  static std::string defaultUserAgentString();
  static void setDefaultUserAgentString(const std::string& agent);
  static std::string base64forData(const NSData& data);
  static std::shared_ptr<NSDate> expiryDateForRequest(RQHTTPRequest* request, double maxAge);
  static std::shared_ptr<NSDate> dateFromRFC1123String(const std::string& text);
  // Leaves the encoding unchanged when the type names no known charset.
  static void parseMimeTypeAndResponseEncoding(std::string* mimeType, NSStringEncoding* encoding,
                                               const std::string& contentType);
  // YES when nothing is at the path or it was deleted; else a code-8 error.
  static bool removeFileAtPath(const std::string& path, NSErrorPtr* error);

  // --- main-thread delivery of progress ---
  // Sends the selector with the arguments, on the main thread, to the
  // receiver held at `target` (a receiver field of a request), reading the
  // field again when it runs: a receiver cleared meanwhile gets nothing.
  // `callerToRetain` is kept alive until then.
  template <class... Args>
  static void performSelectorOnTarget(const RQSelector<Args...>& selector, NSObject* const* target,
                                      id callerToRetain, Args... args) {
    if (!selector.isAnsweredBy(*target)) return;
    performOnMainThreadWaitingWhenThere([selector, target, callerToRetain, args...] {
      selector.performOn(*target, args...);
    });
  }
  // setProgress: with progress / total, under the progress lock.
  static void updateProgressIndicator(NSObject* const* indicator, std::uint64_t progress, std::uint64_t total,
                                      id callerToRetain);

  // --- progress and bandwidth throttling ---
  // Reports the bytes moved since the last report, or the single unit of
  // a request without accurate progress once it completes.
  void updateProgressIndicators();
  void updateUploadProgress();
  void updateDownloadProgress();
  void incrementUploadSizeBy(std::int64_t amount);
  void incrementDownloadSizeBy(std::int64_t amount);
  // Takes back every body byte reported sent, before a new attempt.
  void removeUploadProgressSoFar();
  // Takes the read stream off its run loop until the throttle's wake-up
  // time, or puts it back.
  void performThrottling();
  static bool isBandwidthThrottled();
  static unsigned long maxBandwidthPerSecond();
  static void setMaxBandwidthPerSecond(unsigned long bytes);
  static unsigned long averageBandwidthUsedPerSecond();
  static void incrementBandwidthUsedInLastSecond(unsigned long bytes);
  static unsigned long maxUploadReadLength();
  static void setShouldThrottleBandwidthForWWAN(bool on);
  static void throttleBandwidthForWWANUsingLimit(unsigned long limit);
  static bool isNetworkReachableViaWWAN();
  static std::shared_ptr<RQBandwidthThrottle> sharedBandwidthThrottle();

  // --- steps other parts of the client raise ---
  void failWithError(NSErrorPtr error);
  void requestFinished();
  void markAsFinished();
  void cancelLoad();
  void updatePartialDownloadSize();

  // --- copies ---
  // An unstarted twin of the receiver's own class: its configuration
  // without the state of any transfer. The caller owns it.
  virtual std::shared_ptr<RQHTTPRequest> copyWithZone() const;
  // A HEAD request of the receiver's class for the same URL with the
  // receiver's settings and the receiver as its main request: sent ahead of
  // the receiver to learn its size.
  std::shared_ptr<RQHTTPRequest> HEADRequest();
  bool haveBuiltPostBody() const { return haveBuiltPostBody_; }

  // --- form posts ---
  // The MIME type of the file's extension, "application/octet-stream" for
  // one nobody knows; nothing when no file is at the path.
  static std::optional<std::string> mimeTypeForFileAtPath(const std::string& path);

 protected:
  // --- copies ---
  // A new request of the receiver's own class for the URL.
  virtual std::shared_ptr<RQHTTPRequest> makeRequestOfOwnClass(NSURLPtr url) const;
  // Lets a copy build its body anew, rather than send the body file of the
  // request it was copied from, which that request removes when it ends.
  void forgetBuiltBodyFile();
  // A header the request writes itself as it is built: a copy leaves it
  // out and writes its own.
  void addBuiltRequestHeader(const std::string& name, const std::string& value);

  void setResponseHeaders(std::shared_ptr<NSDictionary> headers);

  // Steps delivered on the main thread, in delegate, block, queue order.
  void requestStarted();
  void requestReceivedResponseHeaders(std::shared_ptr<NSDictionary> headers);
  void requestRedirected();
  void requestWillRedirectToURL(NSURLPtr newURL);
  void passOnReceivedData(std::shared_ptr<NSData> data);
  // The delegate takes body data itself, or a data block is set.
  bool callerTakesReceivedData() const;
  void reportFinished();
  void reportFailure();
  // A proxy script download's report to the request waiting for it, on the
  // download's own thread.
  void reportOnOwnThread(void (RQHTTPRequest::*report)());
  void releaseBlocksOnMainThread();
  // Runs on the main thread, now when already there.
  static void performOnMainThreadWaitingWhenThere(std::function<void()> step);

 private:
  struct Blocks;
  struct Shared;
  static Shared& shared();
  static void runRequests();
  void cancelOnRequestThread();
  // Runs the step on the thread that serves the request without waiting:
  // the network thread, or the thread running a synchronous request, in
  // that request's own mode.
  void performOnRequestThread(std::function<void()> step);
  // A synchronous request whose delegate or queue decides on a redirect
  // waits for the answer inside startSynchronous.
  bool awaitsRedirectAnswer() const;
  void beginBackgroundTask();
  // Main thread. YES when a task was held.
  bool endBackgroundTask();
  void endBackgroundTaskOnMainQueue();
  void setError(NSErrorPtr error);
  bool bodyIsPresent() const;

  // Transfer engine.
  void startRequest();
  HTTPStreamTLSSettings tlsSettings() const;
  // Keeps the Basic credentials a server accepted without challenging them.
  void recordAcceptedBasicCredentials();
  bool attachToPersistentConnection(std::shared_ptr<HTTPReadStream>* previousStream);
  void handleNetworkEvent(int event);
  // Makes the message for the method, URL and version; NO when it cannot.
  bool createRequestMessage();
  // Why a body of known length has nothing to be read from.
  std::string missingBodyReason() const;
  void copyRequestHeadersIntoMessage();
  void handleBytesAvailable();
  void handleStreamComplete();
  void handleStreamError();
  void readResponseHeaders();
  void decideKeepAlive(const HTTPMessage& response);
  void parseStringEncodingFromHeaders();
  void useDataFromCache();
  void writeToDownloadFile(const std::uint8_t* bytes, std::size_t length, const std::shared_ptr<NSData>& inflated);
  // Resuming a kept part: "Range" for the bytes after it and, when the
  // validator of its response is known, "If-Range".
  std::vector<std::pair<std::string, std::string>> headersAskingForTheRest() const;
  // This attempt asked for the rest of a kept part.
  bool asksForTheRest() const;
  // Decides how the answer to a resume is written: after the part (a 206
  // that starts where the part ends) or in its place (a 200); a 416 saying
  // the resource is as long as the part leaves the part as the whole
  // download. A 416 saying otherwise discards the part, which can never be
  // resumed; any other answer is an error that leaves the part as it was.
  NSErrorPtr takeAnswerToResume(const NSDictionary& headers);
  // The failure of an answer whose content coding the request cannot undo.
  NSErrorPtr undecodableCodingError(const NSDictionary& headers) const;
  void closeDownloadFiles();
  // Puts the finished body at the destination, inflated when it came
  // compressed, unless the inflation failed; the error of whatever failed.
  NSErrorPtr moveFinishedDownloadIntoPlace(NSErrorPtr inflationError);
  // The error of a compressed body kept in memory that does not inflate.
  NSErrorPtr inflateBodyKeptInMemory();
  // The inflation of the compressed body in memory, made once and kept.
  std::shared_ptr<NSData> inflatedBody(NSErrorPtr* error) const;
  void scheduleReadStream();
  void unscheduleReadStream();
  void destroyReadStream();
  // At the end of a response: the record goes back to the pool, stays this
  // request's for a handshake's answer, or goes with its connection.
  void endConnectionUse();
  void releaseConnection();
  // Between an NTLM challenge message and its answer the record stays this
  // request's, its connection open for the answer; released when the
  // request ends before it answers.
  void holdConnectionForHandshake();
  void releaseHandshakeConnection();
  void dropConnection();
  bool removeTemporaryDownloadFile();
  bool removeTemporaryUncompressedDownloadFile();
  bool removeTemporaryUploadFile();
  bool removeTemporaryCompressedUploadFile();
  // The body's compressed copy, and the body's file when the request made it.
  void removeTemporaryUploadFiles();
  bool removeTemporaryFile(std::string* path);
  bool inflatesOnTheFly() const;
  void startStatusTimer();
  void stopStatusTimer();
  void checkRequestStatus();
  bool shouldTimeOut() const;
  bool mayBeSentAgainOnNewConnection() const;
  bool retryUsingNewConnection();
  // Progress sizing when an attempt starts and when the header arrives.
  void resetProgressForNewAttempt();
  void sizeDownloadFromHeader(bool lengthAnnounced);
  void takeUploadBufferSize();
  // A HEAD request sizing a compressed resource hears the length of an
  // empty gzip body, not of the resource.
  bool announcesCompressedSizingLength(std::uint64_t length) const;
  // The progress blocks as set now; empty when none.
  ProgressBlock bytesSentBlock() const;
  ProgressBlock bytesReceivedBlock() const;
  SizeBlock uploadSizeIncrementedBlock() const;
  SizeBlock downloadSizeIncrementedBlock() const;

  // Authentication.
  void presentSessionRecord(const NSDictionary& record, bool forProxy);
  struct ChallengeSide;
  ChallengeSide serverSide();
  ChallengeSide proxySide();
  void handleChallenge(ChallengeSide& side);
  // YES when the request now waits or was sent again.
  bool handleRejectedCredentials(ChallengeSide& side);
  void failToApplyCredentials(const ChallengeSide& side);
  bool applySessionCredentials(ChallengeSide& side);
  bool applyCredentials(ChallengeSide& side, const std::shared_ptr<NSDictionary>& credentials);
  // Saves the credentials a response shows were accepted to the persistent
  // store, when the request keeps credentials there.
  void keepAcceptedCredentials();
  bool willAskDelegate(const ChallengeSide& side);
  NSObject* credentialsReceiver() const;
  void askForCredentials(bool proxy);
  void presentDialog();
  std::shared_ptr<HTTPAuthentication> challengeFromResponse() const;
  Block authenticationNeededBlock() const;
  Block proxyAuthenticationNeededBlock() const;

  // Proxies.
  void takeProxyFromDescription(const NSDictionary& description);
  // Stops a script file read or download in progress.
  void stopFetchingPACFile();
  // Widens or narrows the shared queue by one while a script download runs.
  static void changeSharedQueueWidthBy(long change);

  // Redirects.
  // Decides whether the response just read is followed, and prepares the
  // method, body and headers of the next attempt when it is.
  bool willRedirect();
  // YES when the delegate or the queue takes the decision.
  bool willAskDelegateToConfirmRedirect();
  void performRedirect();
  void forgetServerCredentials();
  void followRedirectUnlessConfirmationIsAsked();
  bool shouldUseRFC2616RedirectBehaviour_ = false;

  // Set while the destructor cleans up: nothing is reported any more.
  bool destroying_ = false;

  // Identity and target.
  mutable std::recursive_mutex cancelledLock_;
  mutable std::mutex fieldLock_;
  NSURLPtr url_;
  NSURLPtr originalURL_;
  NSURLPtr redirectURL_;
  std::string requestMethod_ = "GET";
  std::shared_ptr<NSNumber> requestID_;
  std::int64_t tag_ = 0;
  std::shared_ptr<NSDictionary> userInfo_;

  // Delegation.
  NSObject* delegate_ = nullptr;
  id queue_;
  RQRequestSelector didStartSelector_;
  RQHeadersSelector didReceiveResponseHeadersSelector_;
  RQRedirectSelector willRedirectSelector_;
  RQRequestSelector didFinishSelector_;
  RQRequestSelector didFailSelector_;
  RQDataSelector didReceiveDataSelector_;
  NSObject* uploadProgressDelegate_ = nullptr;
  NSObject* downloadProgressDelegate_ = nullptr;
  std::shared_ptr<Blocks> blocks_;

  // Body.
  std::shared_ptr<NSMutableData> postBody_;
  std::shared_ptr<NSData> compressedPostBody_;
  std::string postBodyFilePath_;
  std::string compressedPostBodyFilePath_;
  bool shouldStreamPostDataFromDisk_ = false;
  bool didCreateTemporaryPostDataFile_ = false;
  std::shared_ptr<NSOutputStream> postBodyWriteStream_;
  std::shared_ptr<NSInputStream> postBodyReadStream_;
  std::uint64_t postLength_ = 0;
  bool haveBuiltPostBody_ = false;
  bool shouldCompressRequestBody_ = false;

  // Headers.
  std::shared_ptr<NSMutableDictionary> requestHeaders_;
  bool haveBuiltRequestHeaders_ = false;
  std::set<std::string> builtRequestHeaderNames_;
  std::shared_ptr<NSMutableArray> requestCookies_;
  bool useCookiePersistence_ = true;
  std::string userAgentString_;
  bool allowCompressedResponse_ = true;
  bool useHTTPVersionOne_ = false;

  // Response.
  std::shared_ptr<NSDictionary> responseHeaders_;
  std::shared_ptr<NSArray> responseCookies_;
  int responseStatusCode_ = 0;
  std::string responseStatusMessage_;
  std::shared_ptr<NSMutableData> rawResponseData_;
  // The inflation of a compressed body, with the bytes it was made from.
  mutable std::mutex inflationLock_;
  mutable std::shared_ptr<NSData> inflatedResponseData_;
  mutable NSErrorPtr inflationError_;
  mutable std::shared_ptr<NSMutableData> inflatedFrom_;
  mutable std::size_t inflatedFromLength_ = 0;
  std::vector<std::uint8_t> readBuffer_;
  std::uint64_t contentLength_ = 0;
  std::uint64_t partialDownloadSize_ = 0;
  std::uint64_t totalBytesRead_ = 0;
  std::uint64_t totalBytesSent_ = 0;
  std::uint64_t lastBytesRead_ = 0;
  std::uint64_t lastBytesSent_ = 0;
  NSStringEncoding responseEncoding_ = NSISOLatin1StringEncoding;
  NSStringEncoding defaultResponseEncoding_ = NSISOLatin1StringEncoding;
  bool shouldWaitToInflateCompressedResponses_ = true;
  std::unique_ptr<ResponseBodyDecoder> bodyDecoder_;
  std::string downloadDestinationPath_;
  std::string temporaryFileDownloadPath_;
  std::string temporaryUncompressedDataDownloadPath_;
  std::shared_ptr<NSOutputStream> fileDownloadOutputStream_;
  std::shared_ptr<NSOutputStream> inflatedFileDownloadOutputStream_;
  bool allowResumeForFileDownloads_ = false;
  bool appendsToPart_ = false;
  // The kept part already holds the whole resource: the answer's own body
  // (the server's "range not satisfiable" page) is not written to it.
  bool partIsWhole_ = false;
  bool downloadComplete_ = false;

  // Run state.
  std::atomic<bool> inProgress_{false};
  std::atomic<bool> complete_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  NSErrorPtr error_;
  bool isSynchronous_ = false;
  // The thread running startSynchronous; guarded by fieldLock_.
  std::weak_ptr<NSThread> synchronousThread_;
  std::string runLoopMode_ = NSDefaultRunLoopMode;
  std::shared_ptr<NSTimer> statusTimer_;
  // On the steady clock: a wall clock set forward, or a laptop waking from
  // sleep, would otherwise end a live request at once.
  std::optional<std::chrono::steady_clock::time_point> lastActivityTime_;
  bool shouldContinueWhenAppEntersBackground_ = false;
  std::atomic<UIBackgroundTaskIdentifier> backgroundTask_{UIBackgroundTaskInvalid};
  std::shared_ptr<HTTPMessage> request_;

  // Time-outs, retries, redirects.
  double timeOutSeconds_;
  int numberOfTimesToRetryOnTimeout_ = 0;
  int retryCount_ = 0;
  bool willRetryRequest_ = false;
  // Some body bytes went to the caller's data callback: the request can no
  // longer start its answer over.
  bool bodyHandedToCaller_ = false;
  std::uint64_t uploadBufferSize_ = 0;
  bool shouldRedirect_ = true;
  bool needsRedirect_ = false;
  int redirectCount_ = 0;

  // Persistent connections.
  bool shouldAttemptPersistentConnection_ = true;
  double persistentConnectionTimeoutSeconds_ = 60.0;
  bool connectionCanBeReused_ = false;
  std::shared_ptr<NSMutableDictionary> connectionInfo_;
  bool connectionHeldForHandshake_ = false;
  std::shared_ptr<HTTPReadStream> readStream_;
  bool readStreamIsScheduled_ = false;

  // Progress, authentication, security, proxies, cache.
  bool showAccurateProgress_ = true;
  bool shouldResetUploadProgress_ = true;
  bool shouldResetDownloadProgress_ = true;
  RQHTTPRequest* mainRequest_ = nullptr;
  bool updatedProgress_ = false;
  bool uploadSizeAnnounced_ = false;
  std::string username_;
  std::string password_;
  std::string domain_;
  std::string proxyUsername_;
  std::string proxyPassword_;
  std::string proxyDomain_;
  std::string authenticationScheme_;
  std::string proxyAuthenticationScheme_;
  std::string authenticationRealm_;
  std::string proxyAuthenticationRealm_;
  int authenticationRetryCount_ = 0;
  int proxyAuthenticationRetryCount_ = 0;
  int authenticationHandshakeStart_ = 0;
  int proxyAuthenticationHandshakeStart_ = 0;
  std::shared_ptr<HTTPAuthentication> requestAuthentication_;
  std::shared_ptr<HTTPAuthentication> proxyAuthentication_;
  std::shared_ptr<NSDictionary> requestCredentials_;
  std::shared_ptr<NSDictionary> proxyCredentials_;
  // The credentials last saved to the persistent store.
  std::shared_ptr<NSDictionary> keptCredentials_;
  std::shared_ptr<NSDictionary> keptProxyCredentials_;
  bool useKeychainPersistence_ = false;
  bool shouldPresentAuthenticationDialog_ = false;
  bool shouldPresentProxyAuthenticationDialog_ = true;
  bool useSessionPersistence_ = true;
  bool shouldPresentCredentialsBeforeChallenge_ = true;
  int authenticationNeeded_ = RQNoAuthenticationNeededYet;
  bool validatesSecureCertificate_ = true;
  std::shared_ptr<HTTPClientIdentity> clientCertificateIdentity_;
  std::string proxyHost_;
  int proxyPort_ = 0;
  std::string proxyType_;
  NSURLPtr PACurl_;
  bool isPACFileRequest_ = false;
  std::shared_ptr<RQHTTPRequest> PACFileRequest_;
  std::shared_ptr<NSInputStream> PACFileReadStream_;
  std::shared_ptr<NSMutableData> PACFileData_;
  RQCacheDelegate* downloadCache_ = nullptr;
  int cachePolicy_ = 0;
  int cacheStoragePolicy_ = 0;
  double secondsToCache_ = 0;
  bool didUseCachedResponse_ = false;
};
