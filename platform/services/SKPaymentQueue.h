#pragma once
// The store's payment queue. No store is reachable from this machine, so
// payments cannot be made.

class SKPaymentQueue {
 public:
  static bool canMakePayments() { return false; }
};
