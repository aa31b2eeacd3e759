/*
 * Lower-cases text with GLib's Unicode mapping, or only A to Z when it is pure ASCII or not valid
 * UTF-8.
 */
#include "Classes/LQDB/LQText.h"

#include <glib.h>

#include <algorithm>

std::string lowercased(std::string_view text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // Bytes from 0x80 up pass through unchanged here.
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string lower(down ? down : "");
  g_free(down);
  return lower;
}
