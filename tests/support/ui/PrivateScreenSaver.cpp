/*
 * Starts a private dbus-daemon, points the process's session bus address at it, and claims the
 * screen-saver name there over a connection of its own. Calls from clients then arrive in
 * methodCall, which logs them in the State passed as user data. State owns the daemon, the
 * connection and the registration, and its destructor releases them in dependency order.
 */
#include "tests/support/ui/PrivateScreenSaver.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

}  // namespace

struct PrivateScreenSaver::State {
  GPid daemon = 0;
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  unsigned registration = 0;
  std::uint32_t nextCookie = 1;
  std::vector<std::string> calls;
  std::optional<std::string> previousAddress;

  static void methodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, void* data) {
    // The pointer stays valid because State lives on the heap behind a unique_ptr and unregisters
    // the object before it goes.
    auto* state = static_cast<State*>(data);
    if (g_strcmp0(method, "Inhibit") == 0) {
      const char* application = nullptr;
      const char* reason = nullptr;
      // The & in the format borrows the strings from parameters, so they are copied into the log
      // entry and not freed.
      g_variant_get(parameters, "(&s&s)", &application, &reason);
      state->calls.push_back(std::string("Inhibit ") + application + " " + reason);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", state->nextCookie++));
    } else {
      // The introspection data declares just two methods, so what is not Inhibit is UnInhibit.
      std::uint32_t cookie = 0;
      g_variant_get(parameters, "(u)", &cookie);
      state->calls.push_back("UnInhibit " + std::to_string(cookie));
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  // Starts the daemon and answers its address.
  std::optional<std::string> startDaemon() {
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    int output = -1;
    // Its complaints about raising the open-file limit are no concern here.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    // DO_NOT_REAP_CHILD leaves the child for the destructor's waitpid; without it GLib would reap
    // the process itself.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, &daemon,
                                  nullptr, &output, nullptr, nullptr)) {
      return std::nullopt;
    }
    std::string address;
    // Reading stops at the newline, since the daemon keeps its output open while it runs and
    // waiting for end of file would block. An early exit ends the loop too, leaving the address
    // empty.
    char c = 0;
    while (read(output, &c, 1) == 1 && c != '\n') address += c;
    close(output);
    if (address.empty()) return std::nullopt;
    return address;
  }

  bool start() {
    auto address = startDaemon();
    if (!address) return false;
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress = previous;
    setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    connection = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) return false;
    g_dbus_connection_set_exit_on_close(connection, false);
    node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&State::methodCall, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so a client that sees the name owned
    // finds the object already there.
    registration = g_dbus_connection_register_object(connection, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.ScreenSaver", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!owned) return false;
    std::uint32_t answer = 0;
    g_variant_get(owned, "(u)", &answer);
    g_variant_unref(owned);
    // Both halves must succeed: an object without the name would not be reached by clients that
    // look the service up by name.
    return registration != 0 && answer == 1;  // primary owner
  }

  ~State() {
    if (registration) g_dbus_connection_unregister_object(connection, registration);
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (node) g_dbus_node_info_unref(node);
    if (daemon) {
      // Waiting after the signal keeps the daemon from outliving this object or lingering as a
      // zombie.
      kill(daemon, SIGTERM);
      waitpid(daemon, nullptr, 0);
      g_spawn_close_pid(daemon);
    }
    if (previousAddress) {
      setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress->c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
};

PrivateScreenSaver::PrivateScreenSaver() : state_(std::make_unique<State>()) {
  // The registration doubles as the running flag, so a start that registered the object but missed
  // the name is cleared here. The daemon and connection stay in State until its destructor.
  if (!state_->start()) state_->registration = 0;
}

PrivateScreenSaver::~PrivateScreenSaver() = default;

bool PrivateScreenSaver::isRunning() const { return state_->registration != 0; }

// The reference follows later calls, but iterators into it may be invalidated when the main loop
// delivers another.
const std::vector<std::string>& PrivateScreenSaver::calls() const { return state_->calls; }
