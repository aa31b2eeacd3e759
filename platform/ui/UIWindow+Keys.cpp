// Key input of a window: typed text reaches the first responder that takes
// text.

#include "platform/ui/UIKeyInput.h"
#include "platform/ui/UIWindow.h"

namespace {

UIKeyInput* textInput() { return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get()); }

}  // namespace

void UIWindow::insertText(const std::string& text) {
  if (auto* input = textInput()) input->insertText(text);
  setNeedsRedisplay();
}

void UIWindow::deleteBackward() {
  if (auto* input = textInput()) input->deleteBackward();
  setNeedsRedisplay();
}
