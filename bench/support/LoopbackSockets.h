#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A listening TCP socket on the loopback, on a port the system picks;
// `port` receives that port.
int openLoopbackListener(int backlog, std::uint16_t& port);

// Sends every byte, or answers false once the peer has gone.
bool sendAll(int fd, const char* data, std::size_t size);
inline bool sendAll(int fd, const std::string& data) { return sendAll(fd, data.data(), data.size()); }

// Serves every connection accepted on the listener, for the life of the
// process, on a thread of its own; the connection is closed once `serve`
// returns.
void serveEachConnection(int listener, std::function<void(int fd)> serve);

// Reads until `pending` holds a whole request head, then moves that head
// (with its blank line) from `pending` into `head`. False once the peer has
// gone.
bool readRequestHead(int fd, std::string& pending, std::string& head);
