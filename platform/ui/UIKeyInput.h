#pragma once
// Responders that take typed text: the window hands its key input to the
// first responder when that one is such a responder.

#include <string>

class UIKeyInput {
 public:
  virtual ~UIKeyInput() = default;
  virtual bool hasText() const = 0;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
};
