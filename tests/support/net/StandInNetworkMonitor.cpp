/*
 * Registers a GObject network monitor whose two flags tests can set, and makes it GIO's default
 * for the process. A global test environment selects it before the first test; the free functions
 * then find it through GIO's default monitor and do nothing when that is of another type. The
 * setters write the field before they notify, so a handler that reads the property back sees the
 * new value. A test listener restores the starting state after each test.
 */
#include "tests/support/net/StandInNetworkMonitor.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

constexpr const char kExtensionName[] = "stand-in";

// The GObject has to stay the first member: the casts between GObject, GNetworkMonitor and this
// struct rely on their sharing one address.
struct StandInMonitor {
  GObject parent;
  gboolean available;
  gboolean metered;
};

struct StandInMonitorClass {
  GObjectClass parent_class;
};

// GObject reserves property id 0, so the real ids start at 1.
enum { PROP_0, PROP_NETWORK_AVAILABLE, PROP_NETWORK_METERED, PROP_CONNECTIVITY };

GType stand_in_monitor_get_type();
void stand_in_monitor_initable_iface_init(GInitableIface* iface);
void stand_in_monitor_iface_init(GNetworkMonitorInterface* iface);

// A network monitor must be initable; this one has nothing to set up.
G_DEFINE_TYPE_WITH_CODE(StandInMonitor, stand_in_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, stand_in_monitor_initable_iface_init)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, stand_in_monitor_iface_init))

StandInMonitor* standIn() {
  // This call creates the monitor if none exists yet. GIO may have chosen another type, so the
  // check comes before the cast.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  return G_TYPE_CHECK_INSTANCE_TYPE(monitor, stand_in_monitor_get_type()) ? reinterpret_cast<StandInMonitor*>(monitor)
                                                                          : nullptr;
}

// The target is ignored: while available is set every host counts as reachable. A FALSE result
// comes with the error filled in, as GIO's callers expect.
gboolean canReach(GNetworkMonitor* monitor, GSocketConnectable*, GCancellable*, GError** error) {
  if (reinterpret_cast<StandInMonitor*>(monitor)->available) return TRUE;
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "Network unreachable");
  return FALSE;
}

gboolean initialize(GInitable*, GCancellable*, GError**) { return TRUE; }

void stand_in_monitor_initable_iface_init(GInitableIface* iface) { iface->init = initialize; }

void stand_in_monitor_iface_init(GNetworkMonitorInterface* iface) { iface->can_reach = canReach; }

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  auto* monitor = reinterpret_cast<StandInMonitor*>(object);
  switch (id) {
    case PROP_NETWORK_AVAILABLE:
      g_value_set_boolean(value, monitor->available);
      break;
    case PROP_NETWORK_METERED:
      g_value_set_boolean(value, monitor->metered);
      break;
    case PROP_CONNECTIVITY:
      // Connectivity has no field of its own but follows available, which is why a change of
      // availability must notify this property as well.
      g_value_set_enum(value, monitor->available ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void stand_in_monitor_class_init(StandInMonitorClass* klass) {
  GObjectClass* objectClass = G_OBJECT_CLASS(klass);
  objectClass->get_property = getProperty;
  // The interface already declares these properties, so the class overrides them by name and only
  // ties them to its own ids.
  g_object_class_override_property(objectClass, PROP_NETWORK_AVAILABLE, "network-available");
  g_object_class_override_property(objectClass, PROP_NETWORK_METERED, "network-metered");
  g_object_class_override_property(objectClass, PROP_CONNECTIVITY, "connectivity");
}

void stand_in_monitor_init(StandInMonitor* monitor) {
  monitor->available = TRUE;
  monitor->metered = FALSE;
}

// A test that took the network away or made it metered leaves it as it
// found it for the next test of the program.
class StartingStateAfterEachTest : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo&) override { installStandInNetworkMonitor(); }
};

// Makes the stand-in the process's monitor before the first test runs; the
// choice is left out of the environment afterwards, so that the programs
// the tests start (which know no stand-in) take their usual monitor.
class StandInMonitorFirst : public testing::Environment {
 public:
  void SetUp() override {
    // An implementation can only be added to a registered extension point, so this comes before
    // the next call.
    g_io_extension_point_register(G_NETWORK_MONITOR_EXTENSION_POINT_NAME);
    g_io_extension_point_implement(G_NETWORK_MONITOR_EXTENSION_POINT_NAME, stand_in_monitor_get_type(), kExtensionName,
                                   G_MAXINT);
    // GIO reads this variable when it picks the default monitor. It must therefore be set before
    // the call below, which creates the monitor and settles the choice for the process.
    g_setenv("GIO_USE_NETWORK_MONITOR", kExtensionName, TRUE);
    g_network_monitor_get_default();
    g_unsetenv("GIO_USE_NETWORK_MONITOR");
    // GoogleTest takes ownership of the listener, so it is not deleted here.
    testing::UnitTest::GetInstance()->listeners().Append(new StartingStateAfterEachTest);
  }
};

[[maybe_unused]] testing::Environment* const standInMonitorFirst =
    testing::AddGlobalTestEnvironment(new StandInMonitorFirst);

}  // namespace

bool installStandInNetworkMonitor() {
  if (!standIn()) return false;
  // Going through the setters tells listeners even when the values were already the starting ones.
  setStandInNetworkAvailable(true);
  setStandInNetworkMetered(false);
  return true;
}

void setStandInNetworkAvailable(bool available) {
  StandInMonitor* monitor = standIn();
  if (!monitor) return;
  monitor->available = available;
  g_object_notify(G_OBJECT(monitor), "network-available");
  g_object_notify(G_OBJECT(monitor), "connectivity");
  g_signal_emit_by_name(monitor, "network-changed", static_cast<gboolean>(available));
}

void setStandInNetworkMetered(bool metered) {
  StandInMonitor* monitor = standIn();
  if (!monitor) return;
  monitor->metered = metered;
  g_object_notify(G_OBJECT(monitor), "network-metered");
}
