#pragma once
// Errors of the store: why a payment failed or a product request could not
// be answered.

inline constexpr const char SKErrorDomain[] = "SKErrorDomain";

enum SKErrorCode : long long {
  SKErrorUnknown = 0,
  SKErrorClientInvalid = 1,
  SKErrorPaymentCancelled = 2,
  SKErrorPaymentInvalid = 3,
  SKErrorPaymentNotAllowed = 4,
};
