#pragma once
// Keeps the desktop session from going idle (blanking or locking the
// screen) while the application has disabled its idle timer, through the
// session's screen-saver service ("org.freedesktop.ScreenSaver" on the
// session bus: Inhibit gives a cookie, UnInhibit with it lets go). Without
// a session bus or that service nothing is inhibited and nothing fails.
// Main thread only; the service's answers arrive on the main loop.

#include <cstdint>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GObject GObject;

class IdleInhibitor {
 public:
  static IdleInhibitor& shared();

  void setInhibited(bool inhibited);

 private:
  IdleInhibitor() = default;
  // The session bus named by the environment, connected again when the
  // address changed or the connection closed; none without a session bus.
  GDBusConnection* sessionBus();
  void inhibit();
  void uninhibit(std::uint32_t cookie);
  static void inhibitAnswered(GObject* source, GAsyncResult* result, void* self);

  bool wanted_ = false;
  bool asking_ = false;
  std::optional<std::uint32_t> cookie_;
  GDBusConnection* connection_ = nullptr;
  std::string address_;
};
