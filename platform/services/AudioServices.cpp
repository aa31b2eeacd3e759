#include "platform/services/AudioServices.h"

#include <gtk/gtk.h>

#include <atomic>

#include "platform/ui/GtkStartup.h"

namespace {
std::atomic<std::size_t> playedSounds{0};
}

void AudioServicesPlaySystemSound(SystemSoundID sound) {
  ++playedSounds;
  if (sound != kSystemSoundID_Vibrate || !ensureGtkStarted()) return;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

std::size_t AudioServicesPlayedSystemSoundCount() { return playedSounds.load(); }
