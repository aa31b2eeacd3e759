#pragma once
// Room for a number of items behind an object made by std::allocate_shared,
// in the same arena block as the object and its counts:
//
//   TrailingRoom room(sizeof(Item) * count, arena);
//   auto object = std::allocate_shared<T>(TrailingAllocator<T>(room), room, ...);
//
// T's constructor takes its items' memory from room.start(), which the
// allocation has set by then.

#include <cstddef>

#include "platform/foundation/ObjectArena.h"

class TrailingRoom {
 public:
  TrailingRoom(std::size_t bytes, ObjectArena& arena) : bytes_(bytes), arena_(&arena) {}
  std::size_t bytes() const { return bytes_; }
  ObjectArena& arena() const { return *arena_; }
  void* start() const { return start_; }
  void setStart(void* start) { start_ = start; }

 private:
  std::size_t bytes_;
  ObjectArena* arena_;
  void* start_ = nullptr;
};

template <class T>
class TrailingAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= ObjectArena::kAlignment);

  // Only the allocation reads the room, while std::allocate_shared runs.
  explicit TrailingAllocator(TrailingRoom& room) : room_(&room) {}
  template <class U>
  TrailingAllocator(const TrailingAllocator<U>& other) : room_(other.room()) {}

  T* allocate(std::size_t n) {
    // Rounded up so that the items behind the object stay aligned.
    constexpr std::size_t kAlignment = ObjectArena::kAlignment;
    std::size_t blockBytes = (n * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
    auto* block = static_cast<std::byte*>(room_->arena().allocate(blockBytes + room_->bytes()));
    room_->setStart(block + blockBytes);
    return reinterpret_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { ObjectArena::deallocate(block); }

  TrailingRoom* room() const { return room_; }
  template <class U>
  bool operator==(const TrailingAllocator<U>& other) const { return room_ == other.room(); }

 private:
  TrailingRoom* room_;
};
