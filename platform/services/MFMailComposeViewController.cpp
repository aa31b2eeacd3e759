/*
 * Collects a mail's fields, shows them on a ComposerSheet and hands the message over when the user
 * sends it. The setters store their value and call showFields, which redraws the sheet once
 * loadView has made it. The sheet's buttons call cancel and send; a send goes through
 * finishSending, at once for a "mailto:" address or later from the mail program's callback. Both
 * ways end in finish, which disables the buttons and tells the delegate.
 */
#include "platform/services/MFMailComposeViewController.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/internal/ComposedMessageURL.h"
#include "platform/services/internal/ComposerSheet.h"
#include "platform/services/internal/MailProgram.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

const char* const MFMailComposeErrorDomain = "MFMailComposeErrorDomain";

namespace {

constexpr char kCanSendMailKey[] = "QuorlinCanSendMail";

}  // namespace

bool MFMailComposeViewController::canSendMail() {
  return NSUserDefaults::standardUserDefaults()->boolForKey(kCanSendMailKey);
}

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::init() {
  // Checked only here: a later change of the default does not affect a composer already made.
  if (!canSendMail()) return nullptr;
  return std::make_shared<MFMailComposeViewController>(PassKey());
}

// Public so that std::make_shared can reach it, while the private PassKey type keeps other code on
// the init path, with its check.
MFMailComposeViewController::MFMailComposeViewController(PassKey) {}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  toRecipients_ = std::move(recipients);
  showFields();
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
  ccRecipients_ = std::move(recipients);
  showFields();
}

void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
  bccRecipients_ = std::move(recipients);
  showFields();
}

void MFMailComposeViewController::setSubject(std::string subject) {
  subject_ = std::move(subject);
  showFields();
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  messageBody_ = std::move(body);
  messageBodyIsHTML_ = isHTML;
  showFields();
}

void MFMailComposeViewController::addAttachmentData(std::shared_ptr<NSData> data, std::string mimeType,
                                                    std::string fileName) {
  attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
  showFields();
}

void MFMailComposeViewController::loadView() {
  auto self = this->self<MFMailComposeViewController>();
  sheet_ = std::make_shared<ComposerSheet>(UIScreen::mainScreen()->bounds(), self,
                                           UIBarButtonItem::actionFor(self, &MFMailComposeViewController::cancel),
                                           UIBarButtonItem::actionFor(self, &MFMailComposeViewController::send));
  setView(sheet_);
  // Brings in what was set before the sheet existed; sheet_ must be assigned first, or showFields
  // returns at once.
  showFields();
}

void MFMailComposeViewController::showFields() {
  if (!sheet_) return;
  sheet_->setTitle(subject_.empty() ? "New Message" : subject_);
  std::vector<ComposerSheet::Field> fields{
      {"To", toRecipients_}, {"Cc", ccRecipients_}, {"Bcc", bccRecipients_}, {"Subject", {subject_}}};
  // The row appears only with attachments: files "a.pdf" and "b.png" add a fifth row listing both
  // names.
  if (!attachments_.empty()) {
    std::vector<std::string> attached;
    for (const auto& attachment : attachments_) attached.push_back(attachment.fileName);
    fields.push_back({"Attached", attached});
  }
  sheet_->showFields(fields, messageBody_);
}

void MFMailComposeViewController::cancel(const id&) { finish(MFMailComposeResultCancelled, nullptr); }

void MFMailComposeViewController::send(const id&) {
  const MailMessage message{toRecipients_, ccRecipients_, bccRecipients_, subject_, messageBody_};
  if (!attachments_.empty()) {
    // The mail program answers later; meanwhile the message is not sent twice.
    sheet_->disableButtons();
    // The pending callback must not keep the composer alive; if it is gone by the time the answer
    // comes, the answer is dropped and no delegate is called.
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    handToMailProgram(message, attachments_, [weak](bool taken) {
      if (auto composer = weak.lock()) composer->finishSending(taken);
    });
    return;
  }
  auto url = mailtoURL(message);
  // Without a URL nothing is opened, and the send counts as failed just as when openURL returns
  // false.
  finishSending(url && UIApplication::sharedApplication()->openURL(url));
}

void MFMailComposeViewController::finishSending(bool taken) {
  if (taken) {
    finish(MFMailComposeResultSent, nullptr);
    return;
  }
  finish(MFMailComposeResultFailed,
         NSError::errorWithDomain(MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed,
                                  NSDictionary::withStringKeys(
                                      {{NSLocalizedDescriptionKey, NSStr("No mail application took the message.")}})));
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const NSErrorPtr& error) {
  // A second tap while the delegate dismisses the screen must not send or
  // report again.
  sheet_->disableButtons();
  // The delegate is held weakly and may be gone; the result is then reported to nobody and the
  // buttons stay disabled.
  if (auto delegate = mailComposeDelegate()) {
    delegate->mailComposeControllerDidFinishWithResult(self<MFMailComposeViewController>(), result, error);
  }
}
