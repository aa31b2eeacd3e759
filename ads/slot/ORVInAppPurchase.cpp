/*
 * Reports how an in-app purchase ended. reportPurchaseStatus stores the status, expands each
 * reporting URL format with it and the other values, and hands the URLs to the click tracker
 * collection. After a success it also tells the conversion library, if the program has one. The
 * status has to be stored first, because the expansion reads it from the object.
 */
#include "ads/slot/ORVInAppPurchase.h"

#include <utility>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVInternalError.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVStringAdditions.h"
#include "ads/slot/ORVConversionReporting.h"
#include "ads/slot/ORVRequest.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr char kConversionReporterClassName[] = "ACTConversionReporter";
constexpr char kMissingConversionLibrary[] =
    "Warning: Valid conversion tracking library was not linked. In-app purchase conversions will not be reported.";
constexpr char kConversionRefused[] = "Unable to report in-app purchase conversion.";

std::optional<std::string> nonEmpty(std::string text) {
  // With no value the expansion skips the keyword and leaves it to the final removal.
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> bundleVersion() {
  auto version = as<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion"));
  if (!version) return std::nullopt;
  return version->str();
}

std::optional<std::string> sessionIdentifier() {
  auto session = ORVApplication::sharedApplication()->currentSession();
  if (!session) return std::nullopt;
  return session->sessionIDAsString();
}

// The conversion library's reporter for the class, when the class offers
// what the report needs.
std::shared_ptr<ORVConversionReporting> conversionReporter() {
  // Looked up by name, so that the program also links and runs without the library.
  const NSClass* reporterClass = NSClassFromString(kConversionReporterClassName);
  if (!reporterClass || !reporterClass->instancesRespondToSelector("initWithProductID:value:isRepeatable:") ||
      !reporterClass->instancesRespondToSelector("report")) {
    return nullptr;
  }
  // The cast can still give null, when the instance does not implement the interface; the caller
  // treats that like a missing library.
  return std::dynamic_pointer_cast<ORVConversionReporting>(reporterClass->createInstance());
}

}  // namespace

std::string ORVInAppPurchase::stringForStatus(long status) {
  switch (status) {
    case kORVInAppPurchaseStatusSuccess:
      return "success";
    case kORVInAppPurchaseStatusCancel:
      return "cancel";
    case kORVInAppPurchaseStatusInvalidProduct:
      return "invalid product";
    default:
      return "error";
  }
}

void ORVInAppPurchase::reportPurchaseStatus(long status) {
  purchaseStatus_ = status;
  std::vector<std::string> URLStrings;
  URLStrings.reserve(reportingURLStringFormats_.size());
  for (const auto& format : reportingURLStringFormats_)
    URLStrings.push_back(expandedURLStringForURLStringFormat(format));
  pingReportingURLStrings(URLStrings);
  // Nobody here takes the error, so none is asked for; a missing library is still logged.
  if (status == kORVInAppPurchaseStatusSuccess) reportConversionWithError(nullptr);
}

std::string ORVInAppPurchase::expandedURLStringForURLStringFormat(const std::string& format) const {
  // The status goes out as its number, not as the word from stringForStatus. An entry without a
  // value, such as the session identifier when there is no session, is skipped below.
  const std::pair<const char*, std::optional<std::string>> macros[] = {
      {"sku", productID_},
      {"quantity", std::to_string(quantity_)},
      {"status", std::to_string(purchaseStatus_)},
      {"sessionid", sessionIdentifier()},
      {"appid", nonEmpty(NSBundle::mainBundle()->bundleIdentifier())},
      {"appversion", bundleVersion()},
      {"osversion", nonEmpty(ORVDevice::osVersion())},
      {"sdkversion", ORVRequest::sdkVersion()},
      {"timestamp", std::to_string(ORVApplication::sharedApplication()->timeSinceFirstAdRequestInMilliseconds())},
  };
  std::string expanded = format;
  for (const auto& [name, value] : macros) {
    // At signs inside a value are escaped so that later rounds do not read them as keywords: a
    // product ID containing @status@ would otherwise have the status filled into it.
    if (value) orv_replaceAtQuotedKeywordPattern(expanded, name, orv_escapeAts(*value));
  }
  // Removes the keywords that got no value. This must come before the unescaping, which brings
  // back the values' own at signs and could make part of a value look like a keyword.
  orv_removeAtQuotedKeywords(expanded);
  orv_unescapeAts(expanded);
  return expanded;
}

bool ORVInAppPurchase::reportConversionWithError(NSErrorPtr* error) const {
  auto reporter = conversionReporter();
  if (!reporter) {
    ORVMacros::pubLog(kMissingConversionLibrary);
    if (error) *error = orv_errorWithCode(ORVInternalErrorInternal, std::string(kMissingConversionLibrary));
    return false;
  }
  // The reporter was made with a plain init, so this call gives it its data and has to precede
  // report. A missing product ID is sent as an empty text.
  reporter->initWithProductIDValueIsRepeatable(productID_.value_or(""), std::nullopt, true);
  if (reporter->report()) return true;
  if (error) *error = orv_errorWithCode(ORVInternalErrorInternal, std::string(kConversionRefused));
  return false;
}

void ORVInAppPurchase::pingReportingURLStrings(const std::vector<std::string>& URLStrings) const {
  auto URLs = NSMutableArray::array();
  for (const auto& URLString : URLStrings) URLs->addObject(NSStr(URLString));
  ORVClickTrackerCollection::sharedInstance()->trackURLs(*URLs);
}

std::string ORVInAppPurchase::description() const {
  return defaultObjectDescription(this) + "(\n  productID: " + productID_.value_or("(null)") +
         ",\n  quantity: " + std::to_string(quantity_) + ")";
}
