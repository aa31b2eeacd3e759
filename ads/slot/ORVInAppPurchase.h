#pragma once
// An in-app purchase of the application's own product that an ad offers.
// Whoever runs the purchase reports its outcome here: the status fills in
// the ad's reporting URL templates, which are then pinged, and a success is
// also reported as a conversion when a conversion-tracking library is
// linked.
//
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/slot/ORVInAppPurchaseDelegate.h"
#include "ads/web/ORVInAppPurchaseQuantity.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

enum ORVInAppPurchaseStatus : long {
  kORVInAppPurchaseStatusError = 0,
  kORVInAppPurchaseStatusSuccess = 1,
  kORVInAppPurchaseStatusCancel = 2,
  kORVInAppPurchaseStatusInvalidProduct = 3,
};

class ORVInAppPurchase : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVInAppPurchase)
  // 1 to 10.
  static bool quantityIsValid(long quantity) { return ORVInAppPurchaseQuantityIsValid(quantity); }
  // "error", "success", "cancel", "invalid product"; "error" for any other.
  static std::string stringForStatus(long status);

  const std::optional<std::string>& productID() const { return productID_; }
  void setProductID(std::optional<std::string> productID) { productID_ = std::move(productID); }
  long quantity() const { return quantity_; }
  // A quantity outside 1 to 10 is stored as 0.
  void setQuantity(long quantity) { quantity_ = quantityIsValid(quantity) ? quantity : 0; }
  // URL templates the purchase's outcome is reported to; "@name@" marks a
  // macro, "@@" a literal "@".
  const std::vector<std::string>& reportingURLStringFormats() const { return reportingURLStringFormats_; }
  void setReportingURLStringFormats(std::vector<std::string> formats) {
    reportingURLStringFormats_ = std::move(formats);
  }
  long purchaseStatus() const { return purchaseStatus_; }

  // Stores the status, pings every expanded template, and for a success
  // reports the conversion too.
  void reportPurchaseStatus(long status);
  std::string expandedURLStringForURLStringFormat(const std::string& format) const;
  // Whether the conversion-tracking library took the conversion; the error
  // (private domain, code 2) says why not.
  bool reportConversionWithError(NSErrorPtr* error) const;
  void pingReportingURLStrings(const std::vector<std::string>& URLStrings) const;

  std::string description() const override;

 private:
  std::optional<std::string> productID_;
  long quantity_ = 1;
  std::vector<std::string> reportingURLStringFormats_;
  long purchaseStatus_ = kORVInAppPurchaseStatusError;
};
