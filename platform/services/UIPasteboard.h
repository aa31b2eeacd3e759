#pragma once
// The general pasteboard: text or typed data (a picture as "public.png", for
// example) that one part of the application copies and another pastes. Each
// copy replaces whatever the pasteboard held. Where a display is present it
// is the desktop's clipboard: a copy is offered to other programs (a
// picture under its MIME type, "image/png" for "public.png"), and on the
// main thread what another program copied since is what the pasteboard
// holds. Any thread.

#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"

class UIPasteboard : public NSObject {
 public:
  static std::shared_ptr<UIPasteboard> generalPasteboard();
  NS_DECLARE_CLASS(UIPasteboard)

  std::optional<std::string> string() const;
  void setString(const std::string& text);

  // Data under a type identifier; none when the pasteboard holds no data of
  // that type.
  std::shared_ptr<NSData> dataForPasteboardType(const std::string& type) const;
  void setData(const std::shared_ptr<NSData>& data, const std::string& type);

 private:
  mutable std::mutex lock_;
  std::optional<std::string> string_;
  std::map<std::string, std::shared_ptr<NSData>> data_;
};
