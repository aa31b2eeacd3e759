#pragma once
// URL connections: one load of an NSURLRequest over HTTP or HTTPS (the
// project's read streams), reporting to a delegate on the run loops and in
// the modes the connection is scheduled in.
//
// Order of a load: willSendRequest (the request about to go out, with no
// redirect response), then for each redirect (301, 302, 303, 307, 308 with
// a Location) willSendRequest again with the new request and the redirect
// response; then didReceiveResponse, any number of didReceiveData, and
// didFinishLoading, or didFailWithError at any point. A delegate that
// answers willSendRequest with nothing refuses the request: for a redirect
// the redirect response itself becomes the response of the load; for the
// first request the load ends without a callback. Redirects with 303, and
// with 301 and 302 of a POST, go on as GET without a body. Bytes of a
// "Location" that a URL may not hold (blanks, UTF-8) are percent-encoded;
// one that still is no URL fails the load with
// NSURLErrorRedirectToNonExistentLocation.
//
// The connection sends the request's header fields, its body, the cookies
// of the shared cookie storage (unless the request has a "Cookie" field or
// does not handle cookies) and "Accept-Encoding: gzip, deflate" unless set;
// it stores the cookies responses set and hands bodies over decoded (every
// coding of "Content-Encoding", in order). A coding it cannot undo fails
// the load with NSURLErrorCannotDecodeContentData, unless the request set
// its own "Accept-Encoding": then the body comes as sent, the response's
// "Content-Encoding" telling what it holds. A user name and password
// written in the URL answer a server's challenge (401) with the scheme it
// asks for; they are never sent before one.
// Requests other than GET, HEAD, PUT, DELETE, OPTIONS and TRACE (a POST
// above all) go on a connection of their own, so that no lost connection
// ever makes the transport send them a second time. It fails with
// NSURLErrorTimedOut when nothing arrives for the request's
// time-out interval. Certificates are always validated. Failures are in
// NSURLErrorDomain with the failing URL and the stream's error underneath.
//
// The connection holds its delegate, and a running load holds its
// connection, from start until the load ends or is cancelled; after
// cancel() no callback comes.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

class NSURLConnection;
class HTTPReadStream;
class HTTPAuthentication;
class HTTPContentDecoder;
class HTTPMessage;
class NSTimer;

class NSURLConnectionDelegate {
 public:
  virtual ~NSURLConnectionDelegate() = default;
  virtual void connectionDidFailWithError(NSURLConnection& connection, const NSErrorPtr& error) {}
};

// Every operation optional: the defaults let requests go out unchanged and
// ignore the rest.
class NSURLConnectionDataDelegate : public NSURLConnectionDelegate {
 public:
  virtual std::shared_ptr<NSURLRequest> connectionWillSendRequestRedirectResponse(
      NSURLConnection& connection, const std::shared_ptr<NSURLRequest>& request,
      const std::shared_ptr<NSURLResponse>& redirectResponse) {
    return request;
  }
  virtual void connectionDidReceiveResponse(NSURLConnection& connection,
                                            const std::shared_ptr<NSURLResponse>& response) {}
  virtual void connectionDidReceiveData(NSURLConnection& connection, const std::shared_ptr<NSData>& data) {}
  virtual void connectionDidFinishLoading(NSURLConnection& connection) {}
};

class NSURLConnection : public NSObject {
 public:
  // Scheduled on the current run loop in the default mode when started at
  // once; otherwise start() does that unless it was scheduled meanwhile.
  static std::shared_ptr<NSURLConnection> connectionWithRequest(
      std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLConnectionDataDelegate> delegate,
      bool startImmediately = true);
  ~NSURLConnection() override;
  NS_DECLARE_CLASS(NSURLConnection)

  void scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
  void unscheduleFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
  // Starts the load; a second call does nothing. Call on the thread of the
  // run loop it is scheduled on.
  void start();
  void cancel();

  const std::shared_ptr<NSURLRequest>& originalRequest() const { return originalRequest_; }
  const std::shared_ptr<NSURLRequest>& currentRequest() const { return currentRequest_; }

  using CompletionHandler = std::function<void(const std::shared_ptr<NSURLResponse>& response,
                                               const std::shared_ptr<NSData>& data, const NSErrorPtr& error)>;
  // Loads the request on the URL-loading thread and runs the handler on the
  // queue: with the response and the whole body, or with the error (and
  // the response when one had arrived) and no data.
  static void sendAsynchronousRequest(std::shared_ptr<NSURLRequest> request,
                                      std::shared_ptr<NSOperationQueue> queue, CompletionHandler handler);

  // Loads the request on the URL-loading thread and waits for the whole
  // answer: the body (empty for an empty one), or nothing with the error.
  // The response, when one arrived, goes to `response`. For threads that
  // may block (a URL protocol's loading thread); never on the URL-loading
  // thread itself, which would wait for itself.
  static std::shared_ptr<NSData> sendSynchronousRequest(std::shared_ptr<NSURLRequest> request,
                                                        std::shared_ptr<NSURLResponse>* response, NSErrorPtr* error);

  // The stream error mapped into NSURLErrorDomain for the URL.
  static NSErrorPtr URLErrorFromStreamError(const NSErrorPtr& streamError, const std::string& url);

 private:
  NSURLConnection(std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLConnectionDataDelegate> delegate);
  void sendRequest(std::shared_ptr<NSURLRequest> request);
  void handleEvent(unsigned event);
  bool handleResponseHeader();
  void deliverBody();
  void fail(const NSErrorPtr& error);
  void finish();
  void endLoad();
  void restartIdleTimer();
  NSURLPtr redirectTarget(const NSHTTPURLResponse& response) const;
  std::shared_ptr<NSURLRequest> redirectedRequest(const NSHTTPURLResponse& response) const;
  bool answerChallengeWithURLCredentials(const HTTPMessage& header);
  void applyURLCredentials(HTTPMessage& message, const NSURLPtr& url);

  std::shared_ptr<NSURLRequest> originalRequest_;
  std::shared_ptr<NSURLRequest> currentRequest_;
  std::shared_ptr<NSURLConnectionDataDelegate> delegate_;
  std::shared_ptr<NSURLConnection> selfWhileLoading_;
  std::vector<std::pair<std::weak_ptr<NSRunLoop>, NSRunLoopMode>> schedules_;
  std::shared_ptr<HTTPReadStream> stream_;
  std::unique_ptr<HTTPContentDecoder> decoder_;
  std::shared_ptr<NSTimer> idleTimer_;
  std::shared_ptr<NSHTTPURLResponse> response_;
  int redirects_ = 0;
  // The challenge that the URL's credentials answer, and the URL it came for.
  std::shared_ptr<HTTPAuthentication> challenge_;
  NSURLPtr challengedURL_;
  int challengeAnswers_ = 0;
  bool started_ = false;
  bool ended_ = false;
};
