/*
 * Posts a report about an ad as JSON to a configured or default address. The reporter follows one
 * connection at a time, and a new report takes the place of the previous one.
 */
#include "ads/foundation/ORVBadAdUtil.h"

#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVServerHosts.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSUserDefaults.h"

std::shared_ptr<ORVBadAdUtil> ORVBadAdUtil::sharedInstance() {
  static const auto* reporter = new std::shared_ptr<ORVBadAdUtil>(std::make_shared<ORVBadAdUtil>());
  return *reporter;
}

ORVBadAdUtil::~ORVBadAdUtil() {
  if (connection_) connection_->cancel();
}

NSURLPtr ORVBadAdUtil::badAdURL() const {
  // A non-empty user default overrides the built-in address.
  auto configured = NSUserDefaults::standardUserDefaults()->stringForKey("bad_ad_report_path");
  std::string text = configured && !configured->str().empty()
                         ? configured->str()
                         : "https://" + ORVServerHosts::badAdReportHost() + "/s/reportAd";
  return NSURL::URLWithString(text);
}

std::shared_ptr<NSData> ORVBadAdUtil::jsonData(const std::optional<std::string>& debugText) const {
  // Without text the key stays in the JSON with a null value.
  id value = debugText ? id(NSStr(*debugText)) : id(NSNull::null());
  auto json = orv_JSONStringPretty(*NSDictionary::withStringKeys({{"debugHeader", value}}), false, nullptr);
  // If serializing fails, the body is empty but the report is still sent.
  return NSData::dataWithString(json.value_or(""));
}

void ORVBadAdUtil::reportBadAd(const std::optional<std::string>& debugText) {
  auto url = badAdURL();
  if (!url) return;
  auto body = jsonData(debugText);
  // The replaced connection is detached, not cancelled, so its late callbacks do not reach this
  // object.
  if (connection_) connection_->setDelegate(nullptr);
  connection_ = urlConnection();
  connection_->startWithURL(url, body, std::string("application/json"), self<ORVBadAdUtil>());
}
