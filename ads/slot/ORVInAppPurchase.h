#pragma once
// An in-app purchase of the application's own product that an ad offers,
// and the object that receives it. Only what the slot hands on is here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/web/ORVInAppPurchaseQuantity.h"
#include "platform/foundation/NSObject.h"

class ORVInAppPurchase : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVInAppPurchase)
  // 1 to 10.
  static bool quantityIsValid(long quantity) { return ORVInAppPurchaseQuantityIsValid(quantity); }

  const std::optional<std::string>& productID() const { return productID_; }
  void setProductID(std::optional<std::string> productID) { productID_ = std::move(productID); }
  long quantity() const { return quantity_; }
  // A quantity outside 1 to 10 is stored as 0.
  void setQuantity(long quantity) { quantity_ = quantityIsValid(quantity) ? quantity : 0; }
  // URL templates the purchase's outcome is reported to.
  const std::vector<std::string>& reportingURLStringFormats() const { return reportingURLStringFormats_; }
  void setReportingURLStringFormats(std::vector<std::string> formats) { reportingURLStringFormats_ = std::move(formats); }

 private:
  std::optional<std::string> productID_;
  long quantity_ = 1;
  std::vector<std::string> reportingURLStringFormats_;
};

class ORVInAppPurchaseDelegate {
 public:
  virtual ~ORVInAppPurchaseDelegate() = default;
  // Optional: the default ignores the purchase.
  virtual void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {}
};
