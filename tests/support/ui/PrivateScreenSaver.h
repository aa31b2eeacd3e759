#pragma once
// A session bus of the test's own (a dbus-daemon started for it, named in
// DBUS_SESSION_BUS_ADDRESS for its lifetime) with a stand-in for the
// desktop's screen-saver service that answers Inhibit with cookies 1, 2, ...
// and records every call, as "Inhibit <application> <reason>" and
// "UnInhibit <cookie>". The service answers on the main loop.

#include <memory>
#include <string>
#include <vector>

class PrivateScreenSaver {
 public:
  PrivateScreenSaver();
  ~PrivateScreenSaver();
  PrivateScreenSaver(const PrivateScreenSaver&) = delete;
  PrivateScreenSaver& operator=(const PrivateScreenSaver&) = delete;

  // False when the bus or the service could not be set up.
  bool isRunning() const;
  const std::vector<std::string>& calls() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};
