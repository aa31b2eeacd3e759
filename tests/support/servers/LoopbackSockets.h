#pragma once
// The socket steps the loopback test proxies share.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace LoopbackSockets {

// A new connection to the loopback port, or -1.
int connectTo(std::uint16_t port);
bool sendAll(int fd, const void* data, std::size_t count);
// Copies bytes both ways until either side closes or `stopping` is set.
void relay(int client, int target, const std::atomic<bool>& stopping);

}  // namespace LoopbackSockets
