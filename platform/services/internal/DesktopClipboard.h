#pragma once
// The desktop's clipboard, shared with every other program of the session,
// where a display is present. What the application copies is offered there
// (text as text, a picture under its MIME type), and what another program
// copied later is read from there. Without a display nothing happens and
// nothing is read.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSData.h"

namespace DesktopClipboard {

// The MIME type the desktop knows a pasteboard type by ("public.png" is
// "image/png"); a type it has no name for keeps its own.
std::string mimeTypeForPasteboardType(const std::string& type);

// Offered on the main thread (from another thread, on its next turn).
void offerText(const std::string& text);
void offerData(const std::shared_ptr<NSData>& data, const std::string& mimeType);

// What another program offers on the clipboard now; none when it offers
// nothing of the kind, when the clipboard still holds this process's
// offer, without a display, and off the main thread.
std::optional<std::string> textOfAnotherProgram();
std::shared_ptr<NSData> dataOfAnotherProgram(const std::string& mimeType);

}  // namespace DesktopClipboard
