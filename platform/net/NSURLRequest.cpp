/*
 * Builds the text form and the copies of requests, and changes header fields on the mutable kind.
 * Both copy methods pass the URL, cache policy and time-out to the constructor and leave the rest
 * to copyFieldsFrom.
 */
#include "platform/net/NSURLRequest.h"

#include "platform/foundation/NSFormat.h"

std::string NSURLRequest::description() const {
  return stringWithFormat("<%s: %p> { URL: %@ }", className(), static_cast<const void*>(this), url_);
}

void NSURLRequest::copyFieldsFrom(const NSURLRequest& other) {
  mainDocumentURL_ = other.mainDocumentURL_;
  method_ = other.method_;
  headers_ = other.headers_;
  // The body gets an NSData object of its own, so the copy does not share the original's; a
  // missing body stays null.
  body_ = other.body_ ? std::make_shared<NSData>(other.body_->vector()) : nullptr;
  handleCookies_ = other.handleCookies_;
  pipelining_ = other.pipelining_;
}

std::shared_ptr<NSURLRequest> NSURLRequest::copy() const {
  auto request = std::make_shared<NSURLRequest>(url_, cachePolicy_, timeoutInterval_);
  request->copyFieldsFrom(*this);
  return request;
}

std::shared_ptr<NSMutableURLRequest> NSURLRequest::mutableCopy() const {
  auto request = std::make_shared<NSMutableURLRequest>(url_, cachePolicy_, timeoutInterval_);
  request->copyFieldsFrom(*this);
  return request;
}

void NSMutableURLRequest::setAllHTTPHeaderFields(const std::shared_ptr<NSDictionary>& fields) {
  // Clearing comes before the null check, so null leaves no fields. Entries lacking a key or value
  // are skipped.
  headers_.clear();
  if (!fields) return;
  for (const auto& entry : *fields)
    if (entry.key && entry.value) headers_.set(entry.key->description(), entry.value->description());
}

void NSMutableURLRequest::setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view field) {
  if (!value) {
    headers_.remove(field);
  } else {
    headers_.set(field, *value);
  }
}
