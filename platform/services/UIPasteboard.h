#pragma once
// The general pasteboard: text that one part of the application copies and
// another pastes. It lives in the process; any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class UIPasteboard : public NSObject {
 public:
  static std::shared_ptr<UIPasteboard> generalPasteboard();
  NS_DECLARE_CLASS(UIPasteboard)

  std::optional<std::string> string() const;
  void setString(const std::string& text);

 private:
  mutable std::mutex lock_;
  std::optional<std::string> string_;
};
