#include "platform/foundation/MainContextSpin.h"

#include <glib.h>

bool spinMainContextUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * G_USEC_PER_SEC);
  // A ticking timer wakes the blocking iteration so the deadline is honoured
  // even when nothing else happens.
  guint waker = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = done();
  while (!reached && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    reached = done();
  }
  g_source_remove(waker);
  return reached;
}
