#include "platform/ui/GtkStartup.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>

// GTK sets the process's locale from the desktop's environment, so the texts
// shown to a person follow it; wire formats and protocol tokens do not
// (platform/foundation/POSIXNumbers.h and CaseMapping.h).
bool ensureGtkStarted() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = gtk_init_check(nullptr, nullptr); });
  return started;
}

std::string gtkStartFailure() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) return "no display is set (DISPLAY)";
  return "the display \"" + std::string(x && *x ? x : wayland) + "\" could not be opened";
}
