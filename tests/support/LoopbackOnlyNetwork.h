#pragma once
// Keeps the test programs on this machine: while a test program runs, every
// connection it opens to an address beyond the loopback (127.0.0.0/8, ::1)
// and every look-up of a host name that is not a loopback name is refused
// at once, with a log line that names what was refused, and the running
// test fails: a test that would reach out is a faulty test. Connections of
// other kinds (local sockets, netlink) pass.
//
// The guard sits in front of the C library's connect() and getaddrinfo(),
// so it holds for everything in the process that connects through them
// (libcurl, GIO); web views load in WebKit's own network process, which the
// web test support keeps on the loopback (tests/support/web).

#include <string>

namespace LoopbackOnlyNetwork {

// Looks up the C library's own functions, so the first guarded call on any
// thread needs no set-up; main calls it before the tests run.
void install();

// Logs a refused reach beyond the loopback and fails the running test,
// unless the test expects refusals.
void reportRefusal(const std::string& message);

// While one lives, refusals are only logged: for the tests of the guard.
class RefusalsExpected {
 public:
  RefusalsExpected();
  ~RefusalsExpected();
  RefusalsExpected(const RefusalsExpected&) = delete;
  RefusalsExpected& operator=(const RefusalsExpected&) = delete;
};

}  // namespace LoopbackOnlyNetwork
