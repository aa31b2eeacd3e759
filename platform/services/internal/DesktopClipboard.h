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

typedef struct _GtkClipboard GtkClipboard;

namespace DesktopClipboard {

// The MIME type the desktop knows a pasteboard type by ("public.png" is
// "image/png"); a type it has no name for keeps its own.
std::string mimeTypeForPasteboardType(const std::string& type);

// Offered on the main thread (from another thread, on its next turn).
void offerText(const std::string& text);
void offerData(const std::shared_ptr<NSData>& data, const std::string& mimeType);

// The desktop's clipboard when another program holds it now (it copied
// after this process); none while it holds this process's offer, without
// a display, and off the main thread.
GtkClipboard* heldByAnotherProgram();

// What the clipboard's owner offers now: its text, or its data of the MIME
// type when it offers that type; none otherwise.
std::optional<std::string> textOf(GtkClipboard* clipboard);
std::shared_ptr<NSData> dataOf(GtkClipboard* clipboard, const std::string& mimeType);

}  // namespace DesktopClipboard
