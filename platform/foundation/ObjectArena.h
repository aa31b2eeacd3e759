#pragma once
// Memory for many small objects made together and mostly freed together, such
// as the values of a parsed document. Blocks are cut from chunks that grow
// from 1 KiB to 64 KiB; a chunk goes back to the heap when the arena has moved
// on from it and its last block is freed, whichever thread frees it. Making a
// block is a bump of a pointer; freeing one is a decrement.
//
// Only one thread at a time may allocate from an arena. A block kept long
// keeps its whole chunk: the price of not paying the heap for every object.
// A thread that frees blocks may keep one emptied chunk until it frees a
// block of another chunk or ends.

#include <atomic>
#include <cstddef>
#include <cstdint>

class ObjectArena {
 public:
  // Every block is aligned to this; objects needing more are not served.
  static constexpr std::size_t kAlignment = alignof(void*);

  ObjectArena() = default;
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;
  ~ObjectArena() { close(); }

  void* allocate(std::size_t bytes) {
    std::size_t needed = blockBytes(bytes);
    if (needed > static_cast<std::size_t>(limit_ - next_)) return allocateInNewChunk(bytes);
    std::byte* header = next_;
    next_ += needed;
    ++blocksCut_;
    *reinterpret_cast<Chunk**>(header) = chunk_;
    return header + kBlockHeader;
  }
  // Frees a block of any arena, on any thread.
  static void deallocate(void* block);
  // Lets the current chunk go once its blocks are freed; the next block
  // starts a new chunk, small again.
  void close();

  // A chunk's count of live blocks; its layout is the arena's own.
  struct Chunk;

 private:
  static constexpr std::size_t kFirstChunkBytes = 1024;
  static constexpr std::size_t kLargestChunkBytes = 64 * 1024;

  // Each block is preceded by the address of its chunk.
  static constexpr std::size_t kBlockHeader = sizeof(void*);

  // What a block of the asked size takes of a chunk, header and padding included.
  static constexpr std::size_t blockBytes(std::size_t bytes) {
    return kBlockHeader + (bytes + kAlignment - 1) / kAlignment * kAlignment;
  }

  void* allocateInNewChunk(std::size_t bytes);
  void openChunk();
  void retireChunk();
  void* allocateAlone(std::size_t bytes);

  Chunk* chunk_ = nullptr;
  std::byte* next_ = nullptr;
  std::byte* limit_ = nullptr;
  // Blocks cut from the current chunk; added to its count when it is retired,
  // so that cutting one needs no atomic operation.
  std::uint32_t blocksCut_ = 0;
  std::size_t nextChunkBytes_ = kFirstChunkBytes;
};

// An allocator for std::allocate_shared that takes the object's block, with
// its counts, from an arena.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= ObjectArena::kAlignment);

  explicit ArenaAllocator(ObjectArena& arena) : arena_(&arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena_->allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t) { ObjectArena::deallocate(block); }

  ObjectArena* arena() const { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const { return arena_ == other.arena(); }

 private:
  ObjectArena* arena_;
};
