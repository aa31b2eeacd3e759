// A page's alert(), confirm() and prompt(), handed to the observer, which
// may answer at once or later while the page waits.
#include "platform/web/internal/WebViewEngine.h"

#include <webkit2/webkit2.h>

#include <algorithm>

namespace {

void setScriptDialogAnswer(WebKitScriptDialog* dialog, bool accepted, const std::string& text) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, accepted); break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text the prompt answers null, as a cancelled one does.
      if (accepted) webkit_script_dialog_prompt_set_text(dialog, text.c_str());
      break;
    default: break;
  }
}

}  // namespace

struct WebViewEngine::ScriptDialogCallbacks {
  static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    WebScriptDialog asked;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_ALERT: asked.kind = WebScriptDialogKind::Alert; break;
      case WEBKIT_SCRIPT_DIALOG_CONFIRM: asked.kind = WebScriptDialogKind::Confirm; break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        asked.kind = WebScriptDialogKind::Prompt;
        asked.defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
        break;
      default:
        // Nothing holds a page back from being left.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return TRUE;
    }
    asked.message = webkit_script_dialog_get_message(dialog);
    // An answer given before this handler returns is the dialog's result
    // when it returns; one given later needs the dialog held and closed.
    struct Asking {
      bool inHandler = true;
      bool answered = false;
    };
    auto asking = std::make_shared<Asking>();
    std::weak_ptr<bool> alive = engine->alive_;
    WebScriptDialogReply reply = [engine, alive, dialog, asking](bool accepted, const std::string& text) {
      if (asking->inHandler) {
        if (!asking->answered) setScriptDialogAnswer(dialog, accepted, text);
        asking->answered = true;
      } else if (auto living = alive.lock(); living && *living) {
        engine->answerScriptDialog(dialog, accepted, text);
      }
    };
    if (engine->observer_) {
      engine->observer_->webEngineRunScriptDialog(asked, std::move(reply));
    } else {
      reply(false, {});
    }
    asking->inHandler = false;
    auto living = alive.lock();
    if (asking->answered || !living || !*living) return TRUE;
    // WebKit keeps the page waiting while the reference is held and the
    // dialog is not closed.
    webkit_script_dialog_ref(dialog);
    engine->openDialogs_.push_back(dialog);
    engine->answerWait_.scriptDialogOpened();
    return TRUE;
  }
};

void WebViewEngine::watchScriptDialogs() {
  g_signal_connect(webView_, "script-dialog", G_CALLBACK(ScriptDialogCallbacks::scriptDialog), this);
}

void WebViewEngine::answerScriptDialog(WebKitScriptDialog* dialog, bool accepted, const std::string& text) {
  auto open = std::find(openDialogs_.begin(), openDialogs_.end(), dialog);
  if (open == openDialogs_.end()) return;
  openDialogs_.erase(open);
  setScriptDialogAnswer(dialog, accepted, text);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  answerWait_.scriptDialogClosed();
}
