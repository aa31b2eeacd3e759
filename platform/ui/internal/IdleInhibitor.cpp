/*
 * Asks the session's screen-saver service to hold off idling and lets go again, without blocking
 * on the service's answers. setInhibited() records the wish in wanted_ and starts a request;
 * inhibitAnswered() later compares the answer with the wish as it stands by then. asking_ marks a
 * request under way and cookie_ a hold that was granted, so at most one of them is set at a time.
 */
#include "platform/ui/internal/IdleInhibitor.h"

#include <gio/gio.h>

#include <errno.h>

#include <cstdlib>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kReason = "The application has disabled its idle timer.";
// A service that does not answer must not hold the interface up for long.
constexpr int kCallTimeoutMilliseconds = 5000;

}  // namespace

IdleInhibitor& IdleInhibitor::shared() {
  static auto* inhibitor = new IdleInhibitor();
  return *inhibitor;
}

void IdleInhibitor::setInhibited(bool inhibited) {
  if (inhibited == wanted_) return;
  wanted_ = inhibited;
  if (inhibited) {
    // Switching on, off and on again before the answer comes sends one request only: asking_ is
    // still set, and the answer finds wanted_ true and keeps its cookie.
    if (!asking_ && !cookie_) inhibit();
  } else if (cookie_) {
    uninhibit(*cookie_);
    cookie_.reset();
  }
  // An inhibit still unanswered is let go when its answer comes.
}

// The caller borrows the connection and must not release it; connection_ owns the reference.
// Connecting is synchronous, so the first call waits for the bus.
GDBusConnection* IdleInhibitor::sessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return nullptr;
  if (connection_ && (address_ != address || g_dbus_connection_is_closed(connection_))) g_clear_object(&connection_);
  if (!connection_) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    address_ = address;
    // Losing the bus must not end the process; the next call here sees the closed connection and
    // tries a new one.
    if (connection_) g_dbus_connection_set_exit_on_close(connection_, false);
  }
  return connection_;
}

void IdleInhibitor::inhibit() {
  GDBusConnection* bus = sessionBus();
  if (!bus) return;
  asking_ = true;
  // A service that is not running is not started for this; the call then fails and leaves no
  // cookie. Passing `this` is sound because the shared object is never deleted.
  g_dbus_connection_call(bus, kService, kPath, kInterface, "Inhibit",
                         g_variant_new("(ss)", program_invocation_short_name, kReason),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, nullptr,
                         &IdleInhibitor::inhibitAnswered, this);
}

void IdleInhibitor::inhibitAnswered(GObject* source, GAsyncResult* result, void* self) {
  auto* inhibitor = static_cast<IdleInhibitor*>(self);
  inhibitor->asking_ = false;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;
  std::uint32_t cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  g_variant_unref(reply);
  if (inhibitor->wanted_) {
    inhibitor->cookie_ = cookie;
  } else {
    // The wish was withdrawn while the request was under way, so the hold is released at once and
    // its cookie is not stored.
    inhibitor->uninhibit(cookie);
  }
}

void IdleInhibitor::uninhibit(std::uint32_t cookie) {
  GDBusConnection* bus = sessionBus();
  if (!bus) return;
  g_dbus_connection_call(bus, kService, kPath, kInterface, "UnInhibit", g_variant_new("(u)", cookie), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, nullptr, nullptr, nullptr);
}
