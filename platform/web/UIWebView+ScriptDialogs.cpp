// A page's alert(), confirm() and prompt() as alert views: the page waits
// for the tap that answers, the application goes on meanwhile. A page the
// person cannot see, or whose dialogs the person stopped, gets its answer
// without a dialog, as a dismissed dialog's: alert() returns, confirm()
// gives false and prompt() null.
#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/foundation/ControlCharacterEscapes.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/internal/WebViewEngine.h"

namespace {

// A page may hand over megabytes; a person reads a few thousand characters.
constexpr std::size_t kLongestMessage = 3000;
constexpr std::size_t kLongestDefaultText = 1000;
const char* const kPreventTitle = "Prevent this page from creating additional dialogs";
// The title of a page that has no site to name (a document given as text).
const char* const kTitleWithoutSite = "This page";
// A page nobody sees that asks more often than this is answered a while
// later each time: however fast it asks, the answers cannot keep the
// application busy.
constexpr std::size_t kUnseenDialogsAnsweredAtOnce = 5;
constexpr double kUnseenDialogsSpanSeconds = 1;
constexpr double kUnseenDialogPauseSeconds = 1;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The text's first `characters` characters (UTF-8), whole, and whether
// anything was left out.
std::pair<std::string, bool> firstCharacters(const std::string& text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool startsACharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (startsACharacter && seen++ == characters) return {text.substr(0, i), true};
  }
  return {text, false};
}

std::string boundedMessage(const std::string& message) {
  auto [kept, shortened] = firstCharacters(message, kLongestMessage);
  return shortened ? kept + "\u2026" : kept;
}

}  // namespace

// The alert's delegate: hands the tapped button and the prompt's text back
// to the page, once. OK accepts; Cancel and the offer to stop the page's
// dialogs do not, and the offer also stops them.
class UIWebView::ScriptDialogAnswer : public UIAlertViewDelegate {
 public:
  ScriptDialogAnswer(WebScriptDialogReply reply, std::function<void()> stopDialogs)
      : reply_(std::move(reply)), stopDialogs_(std::move(stopDialogs)) {}

  void setButtons(long okIndex, long preventIndex) {
    okIndex_ = okIndex;
    preventIndex_ = preventIndex;
  }

  void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override {
    if (buttonIndex == preventIndex_ && stopDialogs_) stopDialogs_();
    std::string text;
    if (auto field = alertView->textFieldAtIndex(0); field && field->text()) text = field->text()->description();
    answer(buttonIndex == okIndex_, text);
  }

  void answer(bool accepted, const std::string& text) {
    if (!reply_) return;
    WebScriptDialogReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(accepted, text);
  }

 private:
  WebScriptDialogReply reply_;
  std::function<void()> stopDialogs_;
  long okIndex_ = -1;
  long preventIndex_ = -1;
};

bool UIWebView::isSeenByThePerson() const {
  if (!window()) return false;
  for (const UIView* view = this; view; view = view->superview()) {
    if (view->isHidden() || view->alpha() <= 0) return false;
  }
  return !isCoveredInItsWindow();
}

// A screen presented over the application lies in the window above the
// application's own screens and hides them.
bool UIWebView::isCoveredInItsWindow() const {
  UIWindow* shownIn = window();
  const UIView* outermost = this;
  while (outermost->superview() && outermost->superview() != shownIn) outermost = outermost->superview();
  const CGRect shown = convertRectToView(bounds(), nullptr);
  const auto& layers = shownIn->subviews();
  auto above = std::find_if(layers.begin(), layers.end(), [&](const UIViewPtr& layer) { return layer.get() == outermost; });
  if (above == layers.end()) return false;
  return std::any_of(std::next(above), layers.end(), [&](const UIViewPtr& layer) {
    const auto colour = layer->backgroundColor();
    return !layer->isHidden() && layer->alpha() >= 1 && layer->isOpaque() && colour && colour->alpha() >= 1 &&
           CGRectContainsRect(layer->frame(), shown);
  });
}

void UIWebView::scriptDialogsOwnerLoads() {
  scriptDialogsShown_ = 0;
  scriptDialogsStopped_ = false;
}

void UIWebView::answerUnseenScriptDialog(WebScriptDialogReply reply) {
  const double now = secondsNow();
  std::erase_if(unseenScriptDialogTimes_, [now](double answered) { return now - answered > kUnseenDialogsSpanSeconds; });
  if (unseenScriptDialogTimes_.size() < kUnseenDialogsAnsweredAtOnce) {
    unseenScriptDialogTimes_.push_back(now);
    reply(false, {});
    return;
  }
  const auto pause = static_cast<std::int64_t>(kUnseenDialogPauseSeconds * static_cast<double>(NSEC_PER_SEC));
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, pause), dispatch_get_main_queue(),
                 [reply = std::move(reply)] { reply(false, {}); });
}

void UIWebView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // A dialog does not outstay its page's view: the page hears it was
  // dismissed.
  if (window() || !scriptDialog_ || !scriptDialog_->isVisible()) return;
  auto answer = scriptDialogAnswer_;
  scriptDialog_->dismissWithClickedButtonIndex(scriptDialog_->cancelButtonIndex(), false);
  if (answer) answer->answer(false, {});
}

void UIWebView::showScriptDialog(const WebScriptDialog& dialog, WebScriptDialogReply reply) {
  if (scriptDialogsStopped_) engine_->stoppedScriptDialogAsked();
  if (scriptDialogsStopped_ || !UIWindow::keyWindow() || !isSeenByThePerson()) {
    answerUnseenScriptDialog(std::move(reply));
    return;
  }
  // As browsers do, the title says which site asks.
  NSURLPtr page = NSURL::URLWithString(engine_->currentURL());
  std::string title = page ? page->host().value_or("") : std::string();
  if (title.empty()) title = kTitleWithoutSite;
  std::weak_ptr<UIWebView> view = retainedSelf();
  auto answer = std::make_shared<ScriptDialogAnswer>(std::move(reply), [view] {
    if (auto living = view.lock()) living->scriptDialogsStopped_ = true;
  });
  std::optional<std::string> cancel;
  if (dialog.kind != WebScriptDialogKind::Alert) cancel = "Cancel";
  auto alert = std::make_shared<UIAlertView>(title, withFormattingCharactersShown(boundedMessage(dialog.message)),
                                             answer, cancel);
  // The page's dialog holds its page, not the application.
  alert->setModal(false);
  const long okIndex = alert->addButtonWithTitle("OK");
  // A page that asks again may be one that never stops asking.
  const long preventIndex = scriptDialogsShown_ > 0 ? alert->addButtonWithTitle(kPreventTitle) : -1;
  answer->setButtons(okIndex, preventIndex);
  if (dialog.kind == WebScriptDialogKind::Prompt) {
    alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
    alert->textFieldAtIndex(0)->setText(NSStr(firstCharacters(dialog.defaultText, kLongestDefaultText).first));
  }
  ++scriptDialogsShown_;
  // A page waits for its answer before it can ask again, so a view has one
  // dialog at a time; the last one's alert is let go here.
  scriptDialog_ = alert;
  scriptDialogAnswer_ = answer;
  alert->show();
}
