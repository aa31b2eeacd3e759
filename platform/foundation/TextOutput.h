#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Text written piece by piece into memory that the thread keeps from one
// output to the next: growing a new buffer to a large document's size each
// time costs more than writing the document, and putting a byte costs one
// comparison. An output made while another is open on the same thread (a
// writer asked to write from inside a value it is writing) takes memory of
// its own instead.
class TextOutput {
 public:
  TextOutput() : room_(borrowRoom()), begin_(room_.data()), next_(begin_), end_(begin_ + room_.size()) {}
  ~TextOutput() {
    if (&room_ != &ownRoom_) {
      constexpr std::size_t kRetainedSize = 4u << 20;
      if (room_.size() > kRetainedSize) std::string().swap(room_);
      threadRoomLent() = false;
    }
  }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void put(char c) {
    if (next_ == end_) grow(1);
    *next_++ = c;
  }
  void put(const char* bytes, std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) < count) grow(count);
    std::memcpy(next_, bytes, count);
    next_ += count;
  }
  void put(std::string_view text) { put(text.data(), text.size()); }
  void putRepeated(char c, std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) < count) grow(count);
    std::memset(next_, c, count);
    next_ += count;
  }

  std::size_t size() const { return static_cast<std::size_t>(next_ - begin_); }
  // Drops what was put after the first `size` bytes.
  void truncate(std::size_t size) { next_ = begin_ + std::min(size, this->size()); }
  std::string_view text() const { return {begin_, size()}; }

 private:
  static std::string& threadRoom() {
    thread_local std::string room;
    return room;
  }
  static bool& threadRoomLent() {
    thread_local bool lent = false;
    return lent;
  }
  std::string& borrowRoom() {
    if (threadRoomLent()) return ownRoom_;
    threadRoomLent() = true;
    return threadRoom();
  }

  void grow(std::size_t needed) {
    constexpr std::size_t kFirstSize = 4096;
    std::size_t used = size();
    room_.resize(std::max({room_.size() * 2, used + needed, kFirstSize}));
    begin_ = room_.data();
    next_ = begin_ + used;
    end_ = begin_ + room_.size();
  }

  // Declared before room_, which may refer to it.
  std::string ownRoom_;
  std::string& room_;
  char* begin_;
  char* next_;
  char* end_;
};
