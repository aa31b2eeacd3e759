#include "platform/ui/GtkStartup.h"

#include <gtk/gtk.h>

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
