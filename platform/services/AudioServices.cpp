/*
 * Counts every request, whatever the sound, then beeps for the vibration sound if GTK starts and
 * has a display.
 */
#include "platform/services/AudioServices.h"

#include <gtk/gtk.h>

#include "platform/services/internal/PlayedSystemSounds.h"
#include "platform/ui/GtkStartup.h"

void AudioServicesPlaySystemSound(SystemSoundID sound) {
  PlayedSystemSounds::countOne();
  if (sound != kSystemSoundID_Vibrate || !ensureGtkStarted()) return;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}
