#pragma once
// Errors of the store: why a payment failed, a product request could not be
// answered or a product's store screen has nothing to show. Failed
// connections report their NSURLErrorDomain error instead.

inline constexpr const char SKErrorDomain[] = "SKErrorDomain";

enum SKErrorCode : long long {
  SKErrorUnknown = 0,
  SKErrorClientInvalid = 1,
  SKErrorPaymentCancelled = 2,
  SKErrorPaymentInvalid = 3,
  SKErrorPaymentNotAllowed = 4,
  // The parameters name no product, or the store has no page for it.
  SKErrorStoreProductNotAvailable = 5,
};
