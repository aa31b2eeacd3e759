#include "platform/services/internal/DesktopClipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>

#include "platform/foundation/PerformRequests.h"
#include "platform/ui/GtkStartup.h"

namespace {

// Whether the clipboard holds what this process put there; GTK clears it
// when another program takes the clipboard (or this one replaces it).
std::atomic<bool> offered{false};

GtkClipboard* desktopClipboard() {
  if (!NSThread::isMainThread() || !ensureGtkStarted()) return nullptr;
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// What this process offers: text, offered under every text target, or
// data under its MIME type.
struct Offer {
  std::string text;
  std::shared_ptr<NSData> data;
};

void provide(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner) {
  const auto* offer = static_cast<Offer*>(owner);
  if (!offer->data) {
    gtk_selection_data_set_text(selection, offer->text.c_str(), static_cast<gint>(offer->text.size()));
    return;
  }
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, offer->data->bytes(),
                         static_cast<gint>(offer->data->length()));
}

void release(GtkClipboard*, gpointer owner) {
  delete static_cast<Offer*>(owner);
  offered = false;
}

// Takes the clipboard for the offer, on the main thread.
void offer(Offer* made, const std::string& mimeType) {
  performOnMainThread(
      [made, mimeType] {
        GtkClipboard* clipboard = desktopClipboard();
        if (!clipboard) {
          delete made;
          return;
        }
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        if (made->data) gtk_target_list_add(list, gdk_atom_intern(mimeType.c_str(), FALSE), 0, 0);
        else gtk_target_list_add_text_targets(list, 0);
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        if (gtk_clipboard_set_with_data(clipboard, targets, count, provide, release, made)) offered = true;
        else delete made;
        gtk_target_table_free(targets, count);
        gtk_target_list_unref(list);
      },
      NSThread::isMainThread());
}

}  // namespace

std::string DesktopClipboard::mimeTypeForPasteboardType(const std::string& type) {
  if (type == "public.png") return "image/png";
  if (type == "public.jpeg") return "image/jpeg";
  if (type == "public.utf8-plain-text" || type == "public.text") return "text/plain;charset=utf-8";
  return type;
}

void DesktopClipboard::offerText(const std::string& text) { offer(new Offer{text, nullptr}, {}); }

void DesktopClipboard::offerData(const std::shared_ptr<NSData>& data, const std::string& mimeType) {
  if (data) offer(new Offer{{}, data}, mimeType);
}

GtkClipboard* DesktopClipboard::heldByAnotherProgram() {
  GtkClipboard* clipboard = desktopClipboard();
  if (!clipboard) return nullptr;
  // The release of this process's offer arrives with the next turn of the
  // main loop; the X server knows the owner now.
  const bool oursNow =
      offered && gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD) != nullptr;
  return oursNow ? nullptr : clipboard;
}

std::optional<std::string> DesktopClipboard::textOf(GtkClipboard* clipboard) {
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text) return std::nullopt;
  std::string result = text;
  g_free(text);
  return result;
}

std::shared_ptr<NSData> DesktopClipboard::dataOf(GtkClipboard* clipboard, const std::string& mimeType) {
  // Only a type the owner offers: some owners answer any request with
  // what they hold.
  const GdkAtom wanted = gdk_atom_intern(mimeType.c_str(), FALSE);
  GdkAtom* targets = nullptr;
  gint count = 0;
  if (!gtk_clipboard_wait_for_targets(clipboard, &targets, &count)) return nullptr;
  const bool offers = std::find(targets, targets + count, wanted) != targets + count;
  g_free(targets);
  if (!offers) return nullptr;
  GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, wanted);
  if (!selection) return nullptr;
  std::shared_ptr<NSData> result;
  gint length = gtk_selection_data_get_length(selection);
  if (length >= 0 && gtk_selection_data_get_data_type(selection) == wanted) {
    result = std::make_shared<NSData>(gtk_selection_data_get_data(selection), std::size_t(length));
  }
  gtk_selection_data_free(selection);
  return result;
}
