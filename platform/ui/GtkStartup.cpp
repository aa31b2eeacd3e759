#include "platform/ui/GtkStartup.h"

#include <gtk/gtk.h>

#include <mutex>

bool ensureGtkStarted() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = gtk_init_check(nullptr, nullptr); });
  return started;
}
