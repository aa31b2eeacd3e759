#pragma once
// What a message composer tells its delegate: how the screen ended. The
// delegate dismisses the composer.

#include <memory>

class MFMessageComposeViewController;

enum MessageComposeResult : long {
  MessageComposeResultCancelled,
  MessageComposeResultSent,
  MessageComposeResultFailed,
};

class MFMessageComposeViewControllerDelegate {
 public:
  virtual ~MFMessageComposeViewControllerDelegate() = default;
  // Called once per composer, on the main thread.
  virtual void messageComposeViewControllerDidFinishWithResult(
      const std::shared_ptr<MFMessageComposeViewController>& controller, MessageComposeResult result) = 0;
};
