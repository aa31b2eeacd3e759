/*
 * Keeps one copied item, either a text or data under a single type, and passes each new one on to
 * the desktop clipboard. Reads ask that clipboard first and fall back to the members only when no
 * other program holds it. The mutex guards both members, and each write empties the one it does
 * not fill.
 */
#include "platform/services/UIPasteboard.h"

#include "platform/services/internal/DesktopClipboard.h"

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard() {
  static const auto general = std::make_shared<UIPasteboard>();
  return general;
}

std::optional<std::string> UIPasteboard::string() const {
  // What another program copied since replaces everything held here.
  if (auto clipboard = DesktopClipboard::heldByAnotherProgram()) return DesktopClipboard::textOf(clipboard);
  std::lock_guard<std::mutex> guard(lock_);
  return string_;
}

void UIPasteboard::setString(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  data_.clear();
  string_ = text;
  DesktopClipboard::offerText(text);
}

std::shared_ptr<NSData> UIPasteboard::dataForPasteboardType(const std::string& type) const {
  if (auto clipboard = DesktopClipboard::heldByAnotherProgram()) {
    return DesktopClipboard::dataOf(clipboard, DesktopClipboard::mimeTypeForPasteboardType(type));
  }
  std::lock_guard<std::mutex> guard(lock_);
  auto found = data_.find(type);
  return found == data_.end() ? nullptr : found->second;
}

void UIPasteboard::setData(const std::shared_ptr<NSData>& data, const std::string& type) {
  std::lock_guard<std::mutex> guard(lock_);
  string_.reset();
  data_.clear();
  // A copy, so a later change of the caller's mutable data does not reach what was copied.
  if (!data) return;
  auto copy = std::make_shared<NSData>(data->bytes(), data->length());
  data_[type] = copy;
  DesktopClipboard::offerData(copy, DesktopClipboard::mimeTypeForPasteboardType(type));
}
