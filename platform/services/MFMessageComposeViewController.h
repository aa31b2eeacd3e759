#pragma once
// The screen on which the user looks over a text message before it goes:
// the recipients and the body as the caller filled them in, under a bar with
// Cancel and Send. This machine sends no messages of its own: Send hands the
// message to the desktop's message application as an "sms:" address through
// the application's openURL, and the delegate hears MessageComposeResultSent
// when the desktop took it, or MessageComposeResultFailed when it did not.
// Cancel reports MessageComposeResultCancelled. The first of them ends the
// screen: both buttons are disabled and the delegate dismisses it.
//
// Whether text messages can be sent is configuration: the boolean user
// default "QuorlinCanSendText" (stored, or registered by the application).
// Without it no composer is made.
//
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/services/MFMessageComposeViewControllerDelegate.h"
#include "platform/ui/UIViewController.h"

class ComposerSheet;

class MFMessageComposeViewController : public UIViewController {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  static bool canSendText();
  // None when text messages cannot be sent.
  static std::shared_ptr<MFMessageComposeViewController> init();
  explicit MFMessageComposeViewController(PassKey);
  NS_DECLARE_CLASS(MFMessageComposeViewController)

  // Held weakly.
  std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const {
    return messageComposeDelegate_.lock();
  }
  void setMessageComposeDelegate(const std::shared_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
    messageComposeDelegate_ = delegate;
  }

  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients);
  const std::string& body() const { return body_; }
  void setBody(std::string body);

  void loadView() override;

 private:
  void cancel(const id& sender);
  void send(const id& sender);
  void finish(MessageComposeResult result);
  void showFields();

  std::weak_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate_;
  std::vector<std::string> recipients_;
  std::string body_;
  std::shared_ptr<ComposerSheet> sheet_;
};
