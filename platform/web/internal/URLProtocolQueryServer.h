#pragma once
// Where the web processes ask whether a URL protocol claims a request: a
// UNIX socket in the abstract namespace, listened on for the whole process,
// that accepts only processes of the same user. Each connection is served
// on a thread of its own, which asks the registered classes (see
// URLProtocolQueryWire.h for what is said).

#include <string>

// Starts listening on first use. The socket's abstract name, without its
// leading zero byte; "" when the process cannot listen.
const std::string& urlProtocolQuerySocketName();
