#pragma once
// What a mail composer tells its delegate: how the screen ended. The
// delegate dismisses the composer.

#include <memory>

#include "platform/foundation/NSError.h"

class MFMailComposeViewController;

enum MFMailComposeResult : long {
  MFMailComposeResultCancelled,
  MFMailComposeResultSent,
  MFMailComposeResultFailed,
};

// The domain of the error that comes with MFMailComposeResultFailed.
extern const char* const MFMailComposeErrorDomain;

enum MFMailComposeErrorCode : long {
  // The desktop took no mail: no application handles "mailto:" addresses.
  MFMailComposeErrorCodeSendFailed = 1,
};

class MFMailComposeViewControllerDelegate {
 public:
  virtual ~MFMailComposeViewControllerDelegate() = default;
  // Called once per composer, on the main thread. The error is none unless
  // the result is MFMailComposeResultFailed.
  virtual void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>& controller,
                                                        MFMailComposeResult result, const NSErrorPtr& error) = 0;
};
