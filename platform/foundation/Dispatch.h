#pragma once
// The dispatch functions: time, queues (see DispatchQueue.h), once and
// groups.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"

// --- time ---
using dispatch_time_t = std::uint64_t;  // nanoseconds of the monotonic clock
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
inline constexpr std::uint64_t NSEC_PER_SEC = 1000000000ull;
inline constexpr std::uint64_t NSEC_PER_MSEC = 1000000ull;
inline constexpr std::uint64_t NSEC_PER_USEC = 1000ull;
inline constexpr std::uint64_t USEC_PER_SEC = 1000000ull;
// `when` (or now, for DISPATCH_TIME_NOW) plus delta nanoseconds.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);

// --- queues ---
struct DispatchQueueAttributes {
  bool concurrent;
};
using dispatch_queue_attr_t = const DispatchQueueAttributes*;
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = nullptr;
extern const dispatch_queue_attr_t DISPATCH_QUEUE_CONCURRENT;

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attributes);
dispatch_queue_t dispatch_get_main_queue();

inline constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;
// The shared concurrent queue of that priority (flags are unused, pass 0).
dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);
const char* dispatch_queue_get_label(const dispatch_queue_t& queue);

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block);
// Submits the block to the queue at `when` (not before).
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block);

// --- once ---
using dispatch_once_t = std::once_flag;
template <class Block>
inline void dispatch_once(dispatch_once_t* predicate, Block&& block) {
  std::call_once(*predicate, std::forward<Block>(block));
}

// --- groups ---
class DispatchGroup;
using dispatch_group_t = std::shared_ptr<DispatchGroup>;
dispatch_group_t dispatch_group_create();
void dispatch_group_enter(const dispatch_group_t& group);
void dispatch_group_leave(const dispatch_group_t& group);
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// Submits the block to the queue once the group is empty (at once when it is).
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// 0 once the group is empty; non-zero when `timeout` came first.
long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout);
