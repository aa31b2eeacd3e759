#pragma once
// Errors of the store screens that are the store's own rather than the
// network's (a failed connection reports its NSURLErrorDomain error).

extern const char* const SKErrorDomain;

enum SKErrorCode : long {
  // No store address is configured on this machine.
  SKErrorUnknown = 0,
  // The parameters name no product, or the store has no page for it.
  SKErrorStoreProductNotAvailable = 1,
};
