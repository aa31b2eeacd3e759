#pragma once
// The debug dialog of an ad web view: a title, a message and buttons whose
// index the web view acts on when one is clicked.

#include <string>
#include <vector>

#include "platform/NSObject.h"

class ORVDebugDialog : public NSObject {
 public:
  ORVDebugDialog(std::string title, std::string message, std::string cancelButtonTitle)
      : title_(std::move(title)), message_(std::move(message)), buttonTitles_{std::move(cancelButtonTitle)} {}
  std::string className() const override { return "ORVDebugDialog"; }

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  // The cancel button first, at index 0.
  const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
  void addButtonWithTitle(std::string title) { buttonTitles_.push_back(std::move(title)); }
  bool isVisible() const { return visible_; }
  void show() { visible_ = true; }
  void dismiss() { visible_ = false; }

 private:
  std::string title_;
  std::string message_;
  std::vector<std::string> buttonTitles_;
  bool visible_ = false;
};
