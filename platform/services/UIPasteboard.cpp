#include "platform/services/UIPasteboard.h"

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard() {
  static const auto general = std::make_shared<UIPasteboard>();
  return general;
}

std::optional<std::string> UIPasteboard::string() const {
  std::lock_guard<std::mutex> guard(lock_);
  return string_;
}

void UIPasteboard::setString(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  string_ = text;
}
