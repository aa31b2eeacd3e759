#pragma once
// Credentials kept across runs in the desktop's secret store, one default
// credential per protection space. A secret store that is not running, or
// that does not answer in time, is a miss when reading and a failed save
// when writing; nothing here ever prompts the user.

#include <memory>

#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLProtectionSpace.h"

class NSURLCredentialStorage : public NSObject {
 public:
  static std::shared_ptr<NSURLCredentialStorage> sharedCredentialStorage();
  NS_DECLARE_CLASS(NSURLCredentialStorage)

  std::shared_ptr<NSURLCredential> defaultCredentialForProtectionSpace(const NSURLProtectionSpace& space);
  // Replaces the space's earlier default credential. Only permanent
  // credentials outlive the process; others are not written. False when the
  // secret store did not take it.
  bool setDefaultCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space);
  // Removes the space's credential for the credential's user.
  void removeCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space);
};
