#pragma once
// How many of a product one in-app purchase from an ad may ask for. The web
// runtime checks it before an ad's purchase goes anywhere; the purchase
// object of the slot library keeps to the same rule.

constexpr long kORVInAppPurchaseMinimumQuantity = 1;
constexpr long kORVInAppPurchaseMaximumQuantity = 10;

constexpr bool ORVInAppPurchaseQuantityIsValid(long long quantity) {
  return quantity >= kORVInAppPurchaseMinimumQuantity && quantity <= kORVInAppPurchaseMaximumQuantity;
}
