#include "http/ResponseBodyRoom.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/foundation/NSData.h"

namespace {

// A body of a believable announced length gets room of exactly that length:
// growing by doubling would copy it several times and leave up to twice the
// memory touched. Reserved room costs nothing until bytes arrive, and room
// the system refuses is simply not taken; but an allocator that ends the
// process rather than refuse (as the sanitizers' do) must never be asked for
// what a server merely announced, so the exact room has a modest bound.
constexpr std::uint64_t kLargestExactReservation = 128ull << 20;
// Beyond that the announcement is only the server's word: a head start, and
// the body grows as its bytes arrive.
constexpr std::uint64_t kHeadStart = 16ull << 20;
constexpr std::uintptr_t kHugePage = 2u << 20;

// Advice only: where it is refused, the memory works as before.
void adviseHugePages(const std::uint8_t* first, const std::uint8_t* last) {
  if (last - first < static_cast<std::ptrdiff_t>(2 * kHugePage)) return;
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  auto begin = (reinterpret_cast<std::uintptr_t>(first) + pageSize - 1) & ~(pageSize - 1);
  auto end = reinterpret_cast<std::uintptr_t>(last) & ~(pageSize - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Moves the bytes into a larger block that is advised before they are copied
// in, so the copy already lands on huge pages. Without the memory, the room
// stays as it was.
void regrow(std::vector<std::uint8_t>& bytes, std::size_t capacity) {
  std::vector<std::uint8_t> larger;
  try {
    larger.reserve(capacity);
  } catch (const std::bad_alloc&) {
    return;
  }
  adviseHugePages(larger.data(), larger.data() + capacity);
  larger.insert(larger.end(), bytes.begin(), bytes.end());
  bytes.swap(larger);
}

}  // namespace

void reserveForBody(NSMutableData& body, std::uint64_t announcedLength) {
  auto& bytes = body.mutableVector();
  const auto wanted = static_cast<std::size_t>(announcedLength <= kLargestExactReservation ? announcedLength
                                                                                          : kHeadStart);
  if (wanted > bytes.capacity()) regrow(bytes, wanted);
}

void appendToBody(NSMutableData& body, const std::uint8_t* data, std::size_t length) {
  auto& bytes = body.mutableVector();
  const std::size_t needed = bytes.size() + length;
  if (needed > bytes.capacity()) regrow(bytes, std::max(needed, 2 * bytes.capacity()));
  bytes.insert(bytes.end(), data, data + length);
}
