/*
 * Holds the settings of a request in a base class that only reads them and a subclass that adds
 * the setters. The fields are protected so that the subclass can write them in place. Code holding
 * a base pointer may therefore still see changes made through a mutable request; copy gives it a
 * separate request, and mutableCopy gives one to edit.
 */
#pragma once
// URL load requests as values: the URL, method, header fields, body and the
// cache and time-out settings. The transport reads them; nothing here loads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

enum NSURLRequestCachePolicy : unsigned {
  NSURLRequestUseProtocolCachePolicy = 0,
  NSURLRequestReloadIgnoringLocalCacheData = 1,
  // An alias with the same value, 1, so the two names cannot be told apart at run time and cannot
  // both be cases of one switch.
  NSURLRequestReloadIgnoringCacheData = NSURLRequestReloadIgnoringLocalCacheData,
  NSURLRequestReturnCacheDataElseLoad = 2,
  NSURLRequestReturnCacheDataDontLoad = 3,
  NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
  NSURLRequestReloadRevalidatingCacheData = 5,
};

class NSMutableURLRequest;

class NSURLRequest : public NSObject {
 public:
  // In seconds; used when the constructor or the one-argument requestWithURL is given no time-out.
  static constexpr NSTimeInterval kDefaultTimeoutInterval = 60.0;

  explicit NSURLRequest(NSURLPtr url, NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy,
                        NSTimeInterval timeoutInterval = kDefaultTimeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}
  static std::shared_ptr<NSURLRequest> requestWithURL(NSURLPtr url) { return std::make_shared<NSURLRequest>(url); }
  static std::shared_ptr<NSURLRequest> requestWithURL(NSURLPtr url, NSURLRequestCachePolicy cachePolicy,
                                                      NSTimeInterval timeoutInterval) {
    return std::make_shared<NSURLRequest>(url, cachePolicy, timeoutInterval);
  }

  NS_DECLARE_CLASS(NSURLRequest)
  // "<NSURLRequest: 0x...> { URL: http://... }"
  std::string description() const override;

  // The reference is to the member itself, so on a mutable request it shows the new URL after
  // setURL.
  const NSURLPtr& URL() const { return url_; }
  NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  NSTimeInterval timeoutInterval() const { return timeoutInterval_; }
  const NSURLPtr& mainDocumentURL() const { return mainDocumentURL_; }
  // "GET" unless set otherwise.
  const std::string& HTTPMethod() const { return method_; }
  std::shared_ptr<NSDictionary> allHTTPHeaderFields() const { return headers_.dictionary(); }
  const HTTPHeaderFields& headerFields() const { return headers_; }
  // Looked up without regard to letter case.
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const { return headers_.value(field); }
  const std::shared_ptr<NSData>& HTTPBody() const { return body_; }
  bool HTTPShouldHandleCookies() const { return handleCookies_; }
  bool HTTPShouldUsePipelining() const { return pipelining_; }

  // Gives a plain NSURLRequest even when called on a mutable one, so the result has no setters.
  std::shared_ptr<NSURLRequest> copy() const;
  std::shared_ptr<NSMutableURLRequest> mutableCopy() const;

 protected:
  NSURLPtr url_;
  NSURLRequestCachePolicy cachePolicy_;
  NSTimeInterval timeoutInterval_;
  NSURLPtr mainDocumentURL_;
  std::string method_ = "GET";
  HTTPHeaderFields headers_;
  std::shared_ptr<NSData> body_;
  bool handleCookies_ = true;
  bool pipelining_ = false;
  // Copies what the constructor does not take: everything except URL, cache policy and time-out. A
  // field added to this class must be added there too, or both kinds of copy will silently fall
  // back to its default.
  void copyFieldsFrom(const NSURLRequest& other);
};

class NSMutableURLRequest : public NSURLRequest {
 public:
  using NSURLRequest::NSURLRequest;
  // Hides the base class's function of the same name, so that calling it on this class yields a
  // request that can be changed.
  static std::shared_ptr<NSMutableURLRequest> requestWithURL(NSURLPtr url) {
    return std::make_shared<NSMutableURLRequest>(url);
  }
  static std::shared_ptr<NSMutableURLRequest> requestWithURL(NSURLPtr url, NSURLRequestCachePolicy cachePolicy,
                                                             NSTimeInterval timeoutInterval) {
    return std::make_shared<NSMutableURLRequest>(url, cachePolicy, timeoutInterval);
  }
  NS_DECLARE_CLASS(NSMutableURLRequest)

  void setURL(NSURLPtr url) { url_ = std::move(url); }
  void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
  void setTimeoutInterval(NSTimeInterval seconds) { timeoutInterval_ = seconds; }
  void setMainDocumentURL(NSURLPtr url) { mainDocumentURL_ = std::move(url); }
  // The method is stored as given, with no change of letter case and no check.
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  // Replaces every field; null clears them.
  void setAllHTTPHeaderFields(const std::shared_ptr<NSDictionary>& fields);
  // Sets (replacing any value of the field in any letter case); nothing removes.
  void setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view field);
  // Appends to the field's value with ", ".
  void addValueForHTTPHeaderField(std::string_view value, std::string_view field) { headers_.add(field, value); }
  // Keeps the caller's object rather than duplicating its bytes; a separate NSData is made only
  // when the request is copied. Null removes the body.
  void setHTTPBody(std::shared_ptr<NSData> body) { body_ = std::move(body); }
  void setHTTPShouldHandleCookies(bool handle) { handleCookies_ = handle; }
  void setHTTPShouldUsePipelining(bool pipelining) { pipelining_ = pipelining; }

  friend class NSURLRequest;
};
