// A page's alert(), confirm() and prompt() as alert views: the page waits
// for the tap that answers, the application goes on meanwhile.
#include <optional>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/internal/WebViewEngine.h"

// The alert's delegate: hands the tapped button (OK is the last one) and
// the prompt's text back to the page, once.
class UIWebView::ScriptDialogAnswer : public UIAlertViewDelegate {
 public:
  explicit ScriptDialogAnswer(WebScriptDialogReply reply) : reply_(std::move(reply)) {}

  void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override {
    const bool accepted = buttonIndex == alertView->numberOfButtons() - 1;
    std::string text;
    if (auto field = alertView->textFieldAtIndex(0); field && field->text()) text = field->text()->description();
    answer(accepted, text);
  }

  void answer(bool accepted, const std::string& text) {
    if (!reply_) return;
    WebScriptDialogReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(accepted, text);
  }

 private:
  WebScriptDialogReply reply_;
};

void UIWebView::showScriptDialog(const WebScriptDialog& dialog, WebScriptDialogReply reply) {
  if (!UIWindow::keyWindow()) {
    reply(dialog.kind == WebScriptDialogKind::Alert, {});
    return;
  }
  // As browsers do, the title says which site asks.
  NSURLPtr page = NSURL::URLWithString(engine_->currentURL());
  const std::string title = page ? page->host().value_or("") : std::string();
  auto answer = std::make_shared<ScriptDialogAnswer>(std::move(reply));
  std::optional<std::string> cancel;
  if (dialog.kind != WebScriptDialogKind::Alert) cancel = "Cancel";
  auto alert = std::make_shared<UIAlertView>(title, dialog.message, answer, cancel);
  alert->addButtonWithTitle("OK");
  if (dialog.kind == WebScriptDialogKind::Prompt) {
    alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
    alert->textFieldAtIndex(0)->setText(NSStr(dialog.defaultText));
  }
  // A page waits for its answer before it can ask again, so a view has one
  // dialog at a time; the last one's alert is let go here.
  scriptDialog_ = alert;
  scriptDialogAnswer_ = answer;
  alert->show();
}
