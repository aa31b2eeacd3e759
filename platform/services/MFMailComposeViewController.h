#pragma once
// The screen on which the user looks over a mail before it goes: the
// addresses, the subject and the body as the caller filled them in, under a
// bar with Cancel and Send. This machine sends no mail of its own: Send
// hands the message to the desktop's mail application as a "mailto:"
// address through the application's openURL, and the delegate hears
// MFMailComposeResultSent when the desktop took it, or
// MFMailComposeResultFailed with an error when it did not. Cancel reports
// MFMailComposeResultCancelled. The first of them ends the screen: both
// buttons are disabled and the delegate dismisses it.
//
// Mail handlers take plain text from such an address, so an HTML body goes
// over as its markup. Attachments are listed on the screen by file name. A
// "mailto:" address cannot carry files, so a message with attachments goes
// to the desktop's mail program through xdg-email instead, with the
// attachments as files; the delegate hears the result once xdg-email has
// handed it over (or failed to).
//
// Whether mail can be sent is configuration: the boolean user default
// "QuorlinCanSendMail" (stored, or registered by the application). Without
// it no composer is made.
//
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/services/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIViewController.h"

class ComposerSheet;

struct MFMailAttachment {
  std::shared_ptr<NSData> data;
  std::string mimeType;
  std::string fileName;
};

class MFMailComposeViewController : public UIViewController {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  static bool canSendMail();
  // None when mail cannot be sent.
  static std::shared_ptr<MFMailComposeViewController> init();
  explicit MFMailComposeViewController(PassKey);
  NS_DECLARE_CLASS(MFMailComposeViewController)

  // Held weakly.
  std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const {
    return mailComposeDelegate_.lock();
  }
  void setMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& delegate) {
    mailComposeDelegate_ = delegate;
  }

  const std::vector<std::string>& toRecipients() const { return toRecipients_; }
  void setToRecipients(std::vector<std::string> recipients);
  const std::vector<std::string>& ccRecipients() const { return ccRecipients_; }
  void setCcRecipients(std::vector<std::string> recipients);
  const std::vector<std::string>& bccRecipients() const { return bccRecipients_; }
  void setBccRecipients(std::vector<std::string> recipients);
  const std::string& subject() const { return subject_; }
  void setSubject(std::string subject);
  const std::string& messageBody() const { return messageBody_; }
  bool isMessageBodyHTML() const { return messageBodyIsHTML_; }
  void setMessageBody(std::string body, bool isHTML);
  // In the order added.
  const std::vector<MFMailAttachment>& attachments() const { return attachments_; }
  void addAttachmentData(std::shared_ptr<NSData> data, std::string mimeType, std::string fileName);

  void loadView() override;

 private:
  void cancel(const id& sender);
  void send(const id& sender);
  // Sent when the desktop's mail program took the message, else failed.
  void finishSending(bool taken);
  void finish(MFMailComposeResult result, const NSErrorPtr& error);
  void showFields();

  std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate_;
  std::vector<std::string> toRecipients_;
  std::vector<std::string> ccRecipients_;
  std::vector<std::string> bccRecipients_;
  std::string subject_;
  std::string messageBody_;
  bool messageBodyIsHTML_ = false;
  std::vector<MFMailAttachment> attachments_;
  std::shared_ptr<ComposerSheet> sheet_;
};
