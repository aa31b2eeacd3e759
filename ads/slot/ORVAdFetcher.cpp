/*
 * Runs one ad fetch from start to a single report. A start applies any headers handed in, and a
 * load, if one is needed, applies the headers of each response as it arrives, before the body is
 * stored in the ad. Success goes through completedURLConnection, and failures go through
 * resourceFailedToLoadWithError, which also cancels the fetch. A timer bounds the whole load. The
 * completed and notified flags, together with the weak delegate, decide whether an outcome is
 * still reported, so they have to be set before the calls that depend on them.
 */
#include "ads/slot/ORVAdFetcher.h"

#include <cctype>
#include <cstdlib>

#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURLError.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Also the first error status.
constexpr long long kBadRequestStatus = 400;
const char* const kRejectedParametersMessage =
    "Server rejected ad parameters. Typically this is because the ad unit ID is incorrect.";

// A header's value: an exact name first, then the name in any letter case,
// as HTTP defines header names.
id headerValue(const NSDictionary& headers, std::string_view name) {
  if (auto value = headers.objectForKey(name)) return value;
  // Reached only when the exact name is absent. If several keys differ only in case, the first
  // entry listed wins; keys that are not strings are skipped.
  for (const auto& entry : headers.entries()) {
    auto key = as<NSString>(entry.key);
    if (key && equalsIgnoringCase(key->UTF8String(), name)) return entry.value;
  }
  return nullptr;
}

// The value only when it is text.
std::optional<std::string> headerString(const NSDictionary& headers, std::string_view name) {
  auto text = as<NSString>(headerValue(headers, name));
  if (!text) return std::nullopt;
  return text->UTF8String();
}

// Text or a number's text, as the value reads.
std::optional<std::string> headerText(const NSDictionary& headers, std::string_view name) {
  auto value = headerValue(headers, name);
  if (!value) return std::nullopt;
  if (auto text = as<NSString>(value)) return text->UTF8String();
  // A ready-made ad may carry a number instead of text: 30 reads as "30", so the parsers below
  // work on both.
  return value->description();
}

// The result points into the caller's text and must not outlive it. The cast to unsigned char
// keeps bytes above 127 within the range isspace accepts.
std::string_view skippingLeadingBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

// A text's boolean value: after blanks, a sign and zeros, "Y", "y", "T",
// "t" or a digit 1 to 9.
bool textBoolValue(std::string_view text) {
  // For example, " -007" loses its blank, sign and zeros and leaves "7", which is true. "0" leaves
  // nothing and is false, and "no" is false by its first letter.
  text = skippingLeadingBlanks(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  if (text.empty()) return false;
  char first = text.front();
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// A text's leading decimal number, 0 when it has none.
double textDoubleValue(std::string_view text) {
  // The copy supplies the terminating null that a string_view does not guarantee.
  std::string leading(skippingLeadingBlanks(text));
  return strtodPOSIX(leading.c_str());
}

bool headerBool(const NSDictionary& headers, std::string_view name) {
  auto text = headerText(headers, name);
  return text && textBoolValue(*text);
}

std::vector<NSURLPtr> headerURLs(const NSDictionary& headers, std::string_view name) {
  auto text = headerString(headers, name);
  return text ? ORVURLsFromWhitespaceSeparatedString(*text) : std::vector<NSURLPtr>();
}

// Null for a response that is not HTTP, which processHTTPHeaders ignores.
std::shared_ptr<NSDictionary> headersOfHTTPResponse(const std::shared_ptr<NSURLResponse>& response) {
  auto http = as<NSHTTPURLResponse>(response);
  return http ? http->allHeaderFields() : nullptr;
}

}  // namespace

ORVAdFetcher::ORVAdFetcher()
    : timer_(std::make_shared<ORVTiming>(stringWithFormat("%@ (%p)", className(), static_cast<const void*>(this)))),
      adConnection_(std::make_shared<ORVURLConnection>()) {}

// The flag is a raw pointer, so its owner must keep it alive until this point or unset it with
// null beforehand.
ORVAdFetcher::~ORVAdFetcher() {
  cancel();
  if (wasDeallocated_) *wasDeallocated_ = true;
}

bool ORVAdFetcher::fetchRemainingContentForAdHeadersDelegateRequestError(
    const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<NSDictionary>& headers,
    const std::shared_ptr<ORVAdFetcherDelegate>& delegate, const std::shared_ptr<ORVRequest>& request,
    NSErrorPtr* error) {
  // A second call is turned away before any field is touched, so a fetch in progress is not
  // disturbed. The flag is not reset by cancel or by a failure, so each ad needs a new fetcher.
  if (hasStartedFetch_) {
    if (error) {
      *error = ORVRequestError::errorWithCode(kORVErrorNetworkError,
                                              "Could not start fetch. This object has already been used to fetch.");
    }
    return false;
  }
  hasStartedFetch_ = true;
  markFetchStart();
  ad_ = ad;
  delegate_ = delegate;
  request_ = request;
  // An ad that came with its HTML needs nothing from the network.
  NSURLPtr url = ad && !ad->adHTML() ? ad->adURL() : nullptr;
  return startFetchWithAdURLHeadersError(url, headers, error);
}

bool ORVAdFetcher::startFetchWithAdURLHeadersError(const NSURLPtr& url, const std::shared_ptr<NSDictionary>& headers,
                                                   NSErrorPtr* error) {
  // Holds the fetcher until the method ends, since a delegate told of a failure below may drop the
  // last other reference.
  auto keepAlive = self<ORVAdFetcher>();
  NSErrorPtr connectionError;
  if (url) {
    if (adConnection_->startWithURL(url, self<ORVAdFetcher>(), &connectionError)) {
      // If the load already ended inside startWithURL, there is nothing left to time.
      if (!adConnectionHasCompleted_) startTimeLimit();
    } else {
      // The failure is reported only after the headers below have been applied.
      adConnectionHasCompleted_ = true;
      if (error) *error = ORVRequestError::errorWithCode(kORVErrorNetworkError, "Failed to start ad connection.");
    }
  } else {
    adConnectionHasCompleted_ = true;
  }
  // Without this default, an ad with inline HTML and no headers could keep type none and end as an
  // internal error instead of being delivered.
  if (ad_) ad_->setResponseType(ORVAdResponseTypeHTML);
  processHTTPHeaders(headers);
  if (connectionError) {
    resourceFailedToLoadWithError(connectionError);
    return false;
  }
  if (adConnectionHasCompleted_) {
    // Always after this call has returned, so the caller is ready for it.
    std::weak_ptr<ORVAdFetcher> weakSelf = self<ORVAdFetcher>();
    // The weak capture does not prolong the fetcher's life. If the fetch was cancelled or has
    // already failed by the time the block runs, completedURLConnection finds no delegate or the
    // notified flag set and reports nothing.
    NSOperationQueue::mainQueue()->addOperationWithBlock([weakSelf] {
      if (auto fetcher = weakSelf.lock()) fetcher->completedURLConnection();
    });
  }
  return true;
}

// The delegate is dropped before the connection is cancelled, so a callback caused by the cancel
// has no one to report to. Setting the completed flag also makes a late time limit do nothing.
void ORVAdFetcher::cancel() {
  stopTimeLimit();
  delegate_.reset();
  adConnection_->cancel();
  adConnectionHasCompleted_ = true;
}

void ORVAdFetcher::completedURLConnection() {
  if (!adConnectionHasCompleted_ || hasNotifiedDelegate_) return;
  auto keepAlive = self<ORVAdFetcher>();
  stopTimeLimit();
  markFetchComplete();
  auto delegate = delegate_.lock();
  // Set before the delegate is called, so that a re-entrant completion returns at the guard above.
  hasNotifiedDelegate_ = true;
  if (!delegate) return;
  // A null ad counts as type none, so the test below stops before it would dereference ad_.
  ORVAdResponseType type = ad_ ? ad_->responseType() : ORVAdResponseTypeNone;
  if (type != ORVAdResponseTypeNone && ad_->adHTML() && !ad_->adHTML()->empty()) {
    delegate->adFetcherDidFetchAd(this, ad_);
    return;
  }
  // A known type without any HTML, such as an empty body, is reported as no fill; type none is an
  // internal error.
  long long code = type != ORVAdResponseTypeNone ? kORVErrorNoFill : kORVErrorInternalError;
  delegate->adFetcherDidFailToFetchAdWithError(this, ORVRequestError::errorWithCode(code, request_.get()));
}

// The notified flag is set before the delegate hears of the error, so a completion still queued
// stays silent. The final cancel drops the delegate, so a later failure reaches no one.
void ORVAdFetcher::resourceFailedToLoadWithError(const NSErrorPtr& error) {
  auto keepAlive = self<ORVAdFetcher>();
  if (auto delegate = delegate_.lock()) {
    hasNotifiedDelegate_ = true;
    delegate->adFetcherDidFailToFetchAdWithError(this, error);
  }
  cancel();
}

void ORVAdFetcher::startTimeLimit() {
  std::weak_ptr<ORVAdFetcher> weakSelf = self<ORVAdFetcher>();
  // The run loop holds the timer and its block; a strong capture would keep an abandoned fetcher
  // alive until the limit passed.
  timeLimitTimer_ = NSTimer::timerWithTimeInterval(fetchTimeLimit_, false, [weakSelf](NSTimer*) {
    if (auto fetcher = weakSelf.lock()) fetcher->timeLimitReached();
  });
  // In the common modes the timer also fires while the user is scrolling.
  NSRunLoop::mainRunLoop()->addTimer(timeLimitTimer_, NSRunLoopCommonModes);
}

void ORVAdFetcher::stopTimeLimit() {
  // Resetting the pointer alone would leave the timer scheduled in the run loop.
  if (timeLimitTimer_) timeLimitTimer_->invalidate();
  timeLimitTimer_.reset();
}

void ORVAdFetcher::timeLimitReached() {
  timeLimitTimer_.reset();
  if (adConnectionHasCompleted_) return;
  adConnection_->stop();
  auto timedOut = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorTimedOut);
  // Status -1 is neither 400 nor above it, so this ends as a network error.
  connectionLoadDidFail(*adConnection_, timedOut, -1);
}

// The first flag that is set wins: mediation, then native, then custom rendering, and HTML if
// there is none. Mediation and native need a JSON content type: "application/json; charset=utf-8"
// passes, while "text/html" gives none and a server error.
ORVAdResponseType ORVAdFetcher::adResponseTypeFromHeadersRequestError(const NSDictionary& headers,
                                                                      NSErrorPtr* error) const {
  auto contentType = headerText(headers, "Content-Type");
  bool isJSON = contentType && contentType->starts_with("application/json");
  auto jsonOnly = [&](ORVAdResponseType type) {
    if (isJSON) return type;
    if (error) *error = ORVRequestError::errorWithCode(kORVErrorServerError, request_.get());
    return ORVAdResponseTypeNone;
  };
  if (headerBool(headers, "X-Orma-Mediation")) return jsonOnly(ORVAdResponseTypeMediation);
  if (headerBool(headers, "X-Orma-Native")) return jsonOnly(ORVAdResponseTypeNative);
  if (headerBool(headers, "X-Orma-Custom-Rendering-Allowed")) return ORVAdResponseTypeCustomRendering;
  return ORVAdResponseTypeHTML;
}

// May run several times for one ad: for the headers handed in, for each redirect and for the final
// response. Tracking URLs accumulate over these runs. Debug text, ad size, scrolling and
// viewability are overwritten each time, even by a missing header, while orientation and refresh
// rate keep their earlier value when theirs is missing.
void ORVAdFetcher::processHTTPHeaders(const std::shared_ptr<NSDictionary>& headers) {
  if (!headers || !ad_) return;
  // Reporting a type failure can release the last other reference while headers are still being
  // applied.
  auto keepAlive = self<ORVAdFetcher>();
  auto ad = ad_;
  const NSDictionary& h = *headers;
  NSErrorPtr typeError;
  ad->setResponseType(adResponseTypeFromHeadersRequestError(h, &typeError));
  if (ad->responseType() == ORVAdResponseTypeNone) resourceFailedToLoadWithError(typeError);

  ad->addClickURLsFromArray(headerURLs(h, "X-Orma-Click-Tracking-Urls"));
  ad->addImpressionURLsFromArray(headerURLs(h, "X-Orma-Tracking-Urls"));
  ad->addManualImpressionURLsFromArray(headerURLs(h, "X-Orma-Manual-Tracking-Urls"));
  auto activeView = headerString(h, "X-Orma-ActiveView");
  ad->setActiveViewConfigurations(activeView ? ORVMacros::readJsonIntoDictionary(*activeView) : nullptr);
  // A missing or unknown orientation parses to 0 and leaves the ad's value alone.
  if (long orientation = ORVOrientationFromString(headerText(h, "X-Orma-Orientation"))) {
    ad->setSupportedOrientations(orientation);
  }
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (auto timeout = headerText(h, "X-Orma-Interstitial-Timeout"); timeout && !timeout->empty()) {
    defaults->setDouble(textDoubleValue(*timeout), kApplicationTimeoutKey);
  }
  if (auto refresh = headerText(h, "X-Orma-Refresh-Rate"); refresh && !refresh->empty()) {
    double seconds = textDoubleValue(*refresh);
    // "30" sets 30 seconds and "0" sets 0; a negative value is ignored.
    if (seconds >= 0) ad->setReloadInterval(seconds);
  }
  ad->setDebugDialog(headerText(h, "X-Orma-Debug-Dialog"));
  ad->setCustomAdSizeString(headerText(h, "X-Orma-Ad-Size"));
  ad->setScrollEnabled(!headerBool(h, "X-Orma-Disable-Activation-And-Scroll"));
  // Presence is tested separately from value: a missing header keeps the stored setting, while "0"
  // turns it off.
  if (headerValue(h, "X-Orma-Use-HTTPS")) defaults->setBool(headerBool(h, "X-Orma-Use-HTTPS"), kUseHTTPSKey);
  auto swipe = headerString(h, "X-Orma-Swipe-To-View-Controller");
  NSErrorPtr swipeError;
  id decoded = swipe ? orv_decodedJSONObject(*swipe, &swipeError) : nullptr;
  // Malformed JSON keeps the earlier configurations. A missing header raises no error, so they are
  // replaced by what the factory makes of null.
  if (!swipeError) {
    ad->setSwipeToViewControllerConfigurations(
        ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(as<NSDictionary>(decoded)));
  }
}

void ORVAdFetcher::processHeadersOfResponse(const std::shared_ptr<NSURLResponse>& response) {
  processHTTPHeaders(headersOfHTTPResponse(response));
}

NSErrorPtr ORVAdFetcher::connectionShouldRedirectToURL(ORVURLConnection&, const NSURLPtr&) { return nullptr; }

void ORVAdFetcher::connectionLoadDidReceiveRedirectResponse(ORVURLConnection&,
                                                            const std::shared_ptr<NSURLResponse>& response) {
  processHeadersOfResponse(response);
}

bool ORVAdFetcher::connectionLoadShouldUseCachedResponse(ORVURLConnection&,
                                                         const std::shared_ptr<NSURLResponse>& response) {
  // Remembered for connectionLoadDidFinish, which tells an error page from an ad by it. A response
  // that is not HTTP leaves the earlier value.
  if (auto http = as<NSHTTPURLResponse>(response)) responseStatusCode_ = http->statusCode();
  // The headers set the response type that the result below depends on.
  processHeadersOfResponse(response);
  // Only mediation configurations are worth keeping.
  return ad_ && ad_->responseType() == ORVAdResponseTypeMediation;
}

void ORVAdFetcher::connectionLoadDidReceiveCachedResponse(ORVURLConnection&,
                                                          const std::shared_ptr<NSURLResponse>& response) {
  if (auto http = as<NSHTTPURLResponse>(response)) responseStatusCode_ = http->statusCode();
  processHeadersOfResponse(response);
}

void ORVAdFetcher::connectionLoadDidFinish(ORVURLConnection& connection, const std::optional<std::string>& body,
                                           const NSURLPtr& baseURL) {
  // The connection finishes any complete answer; an error status with a
  // body (an error page) is a failed fetch, not an ad.
  if (responseStatusCode_ >= kBadRequestStatus) {
    // Passing the status on keeps a 400 distinct from other error statuses.
    connectionLoadDidFail(connection, nullptr, responseStatusCode_);
    return;
  }
  if (ad_) {
    // The body, base URL and completed flag must all be in place before completedURLConnection,
    // which returns early without the flag and judges the ad by its HTML.
    ad_->setAdHTML(body);
    ad_->setAdBaseURL(baseURL);
  }
  adConnectionHasCompleted_ = true;
  completedURLConnection();
}

void ORVAdFetcher::connectionLoadDidFail(ORVURLConnection&, const NSErrorPtr&, long long httpStatusCode) {
  // Clears the content so that a failed ad does not look like a complete one.
  if (ad_) {
    ad_->setAdHTML(std::nullopt);
    ad_->setAdBaseURL(nullptr);
  }
  NSErrorPtr error;
  // 400 is logged and becomes an invalid request, 404 or 503 a server error, and -1 a network
  // error.
  if (httpStatusCode == kBadRequestStatus) {
    ORVMacros::pubLog(kRejectedParametersMessage);
    error = ORVRequestError::errorWithCode(kORVErrorInvalidRequest, request_.get());
  } else {
    long long code = httpStatusCode > kBadRequestStatus ? kORVErrorServerError : kORVErrorNetworkError;
    error = ORVRequestError::errorWithCode(code, request_.get(), httpStatusCode);
  }
  resourceFailedToLoadWithError(error);
}
