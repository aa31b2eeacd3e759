/*
 * Shows a text message's recipients and body on a ComposerSheet and passes it on as a URL when the
 * user sends it. The setters may run before or after loadView, since showFields does nothing
 * without a sheet and loadView calls it at its end. Cancel and send both close through finish,
 * which reports one result to the delegate.
 */
#include "platform/services/MFMessageComposeViewController.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/internal/ComposedMessageURL.h"
#include "platform/services/internal/ComposerSheet.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr char kCanSendTextKey[] = "QuorlinCanSendText";

}  // namespace

bool MFMessageComposeViewController::canSendText() {
  return NSUserDefaults::standardUserDefaults()->boolForKey(kCanSendTextKey);
}

// Gives none unless the user default allows texts, so callers must check the result.
std::shared_ptr<MFMessageComposeViewController> MFMessageComposeViewController::init() {
  if (!canSendText()) return nullptr;
  return std::make_shared<MFMessageComposeViewController>(PassKey());
}

MFMessageComposeViewController::MFMessageComposeViewController(PassKey) {}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
  recipients_ = std::move(recipients);
  showFields();
}

void MFMessageComposeViewController::setBody(std::string body) {
  body_ = std::move(body);
  showFields();
}

void MFMessageComposeViewController::loadView() {
  auto self = this->self<MFMessageComposeViewController>();
  // The sheet gets this controller and two actions bound to it, which are the way into cancel and
  // send.
  sheet_ = std::make_shared<ComposerSheet>(UIScreen::mainScreen()->bounds(), self,
                                           UIBarButtonItem::actionFor(self, &MFMessageComposeViewController::cancel),
                                           UIBarButtonItem::actionFor(self, &MFMessageComposeViewController::send));
  sheet_->setTitle("New Message");
  setView(sheet_);
  showFields();
}

void MFMessageComposeViewController::showFields() {
  if (sheet_) sheet_->showFields({{"To", recipients_}}, body_);
}

void MFMessageComposeViewController::cancel(const id&) { finish(MessageComposeResultCancelled); }

void MFMessageComposeViewController::send(const id&) {
  auto url = smsURL(recipients_, body_);
  // Sent means only that openURL accepted the address; no URL, or a refusal, reports failed.
  finish(url && UIApplication::sharedApplication()->openURL(url) ? MessageComposeResultSent
                                                                 : MessageComposeResultFailed);
}

void MFMessageComposeViewController::finish(MessageComposeResult result) {
  // A second tap while the delegate dismisses the screen must not send or
  // report again.
  sheet_->disableButtons();
  // With no delegate left the result goes unreported, though the buttons are already disabled.
  if (auto delegate = messageComposeDelegate()) {
    delegate->messageComposeViewControllerDidFinishWithResult(self<MFMessageComposeViewController>(), result);
  }
}
