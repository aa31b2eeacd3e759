#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A listening TCP socket on the loopback, on a port the system picks;
// `port` receives that port.
int openLoopbackListener(int backlog, std::uint16_t& port);

// Sends every byte, or answers false once the peer has gone.
bool sendAll(int fd, const char* data, std::size_t size);
inline bool sendAll(int fd, const std::string& data) { return sendAll(fd, data.data(), data.size()); }
