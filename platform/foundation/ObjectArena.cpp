#include "platform/foundation/ObjectArena.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// A block larger than this that does not fit in the current chunk gets a
// chunk of its own, so that the current chunk is not retired half used.
constexpr std::size_t kLargestSharedBlock = 8 * 1024;
// Added to an open chunk's count so that blocks freed while it is still cut
// from never bring it to zero; taken off, less the blocks cut, on retiring.
constexpr std::uint32_t kOpenChunkHold = 1u << 30;
constexpr std::size_t kChunkHeader = 16;
static_assert(kChunkHeader % ObjectArena::kAlignment == 0);

// Emptied chunks of the largest size, kept for the next arena that needs one:
// parsing documents in a row would otherwise give megabytes back to the
// system and take them again page by page, each page a fault.
class EmptiedChunks {
 public:
  static constexpr std::size_t kCapacity = 64;  // 4 MiB of 64 KiB chunks

  static EmptiedChunks& shared() {
    // Never destroyed: chunks are freed on any thread until the process ends.
    static auto* chunks = new EmptiedChunks();
    return *chunks;
  }

  void* take() {
    std::lock_guard lock(mutex_);
    return count_ ? chunks_[--count_] : nullptr;
  }
  // False when full; the caller frees the chunk.
  bool keep(void* chunk) {
    std::lock_guard lock(mutex_);
    if (count_ == kCapacity) return false;
    chunks_[count_++] = chunk;
    return true;
  }

 private:
  std::mutex mutex_;
  std::array<void*, kCapacity> chunks_{};
  std::size_t count_ = 0;
};

}  // namespace

struct ObjectArena::Chunk {
  std::atomic<std::uint32_t> liveBlocks;
  std::uint32_t bytes;

  void release(std::uint32_t blocks) {
    if (liveBlocks.fetch_sub(blocks, std::memory_order_acq_rel) != blocks) return;
    if (bytes == kLargestChunkBytes && EmptiedChunks::shared().keep(this)) return;
    std::free(this);
  }
};

void* ObjectArena::allocateInNewChunk(std::size_t bytes) {
  std::size_t needed = blockBytes(bytes);
  if (needed > kLargestSharedBlock) return allocateAlone(bytes);
  retireChunk();
  // A block too big for the chunk that is due skips to a size that holds it.
  while (kChunkHeader + needed > nextChunkBytes_) nextChunkBytes_ *= 2;
  openChunk();
  return allocate(bytes);
}

void ObjectArena::openChunk() {
  static_assert(sizeof(Chunk) <= kChunkHeader);
  std::size_t bytes = nextChunkBytes_;
  void* memory = bytes == kLargestChunkBytes ? EmptiedChunks::shared().take() : nullptr;
  if (!memory) memory = std::malloc(bytes);
  if (!memory) throw std::bad_alloc();
  chunk_ = new (memory) Chunk{{kOpenChunkHold}, static_cast<std::uint32_t>(bytes)};
  next_ = static_cast<std::byte*>(memory) + kChunkHeader;
  limit_ = static_cast<std::byte*>(memory) + bytes;
  nextChunkBytes_ = std::min(bytes * 2, kLargestChunkBytes);
}

void* ObjectArena::allocateAlone(std::size_t bytes) {
  std::size_t chunkBytes = kChunkHeader + kBlockHeader + bytes;
  void* memory = std::malloc(chunkBytes);
  if (!memory) throw std::bad_alloc();
  // Its size is never the largest chunk's, so it is not kept when emptied.
  auto* chunk = new (memory) Chunk{{1}, 0};
  std::byte* header = static_cast<std::byte*>(memory) + kChunkHeader;
  *reinterpret_cast<Chunk**>(header) = chunk;
  return header + kBlockHeader;
}

namespace {

// A document's values are freed one after the other, mostly chunk by chunk:
// a thread counts the blocks it frees of one chunk and releases them from it
// together, instead of paying an atomic operation for each. It holds back the
// count of one chunk at most, until it frees a block of another chunk or ends.
//
// The count is plain thread-local data, which stays usable while the thread
// ends; destructors that free blocks after the count's last release (other
// thread-local objects) release their blocks one by one.
struct HeldBackRelease {
  ObjectArena::Chunk* chunk;
  std::uint32_t blocks;
  bool releasesAtThreadEnd;
  bool threadEnding;

  void releaseHeld() {
    if (chunk) chunk->release(blocks);
    chunk = nullptr;
    blocks = 0;
  }
};

thread_local HeldBackRelease heldBack{};

struct ReleaseAtThreadEnd {
  bool armed = false;
  ~ReleaseAtThreadEnd() {
    heldBack.releaseHeld();
    heldBack.threadEnding = true;
  }
};

thread_local ReleaseAtThreadEnd releaseAtThreadEnd;

}  // namespace

void ObjectArena::deallocate(void* block) {
  auto* header = static_cast<std::byte*>(block) - kBlockHeader;
  Chunk* chunk = *reinterpret_cast<Chunk**>(header);
  if (heldBack.threadEnding) {
    chunk->release(1);
    return;
  }
  if (!heldBack.releasesAtThreadEnd) {
    releaseAtThreadEnd.armed = true;  // its first use has it run when the thread ends
    heldBack.releasesAtThreadEnd = true;
  }
  if (chunk != heldBack.chunk) {
    heldBack.releaseHeld();
    heldBack.chunk = chunk;
  }
  ++heldBack.blocks;
}

void ObjectArena::retireChunk() {
  if (!chunk_) return;
  chunk_->release(kOpenChunkHold - blocksCut_);
  chunk_ = nullptr;
  next_ = limit_ = nullptr;
  blocksCut_ = 0;
}

void ObjectArena::close() {
  retireChunk();
  nextChunkBytes_ = kFirstChunkBytes;
}
