/*
 * Tests a pool that hands out cairo image surfaces and takes a pixel buffer back when its surface
 * is destroyed, for a later bitmap of the same byte size. The tests see reuse by comparing data
 * pointers and see the pool's state through keptBuffers and keptBytes. The helpers fill a surface
 * with one value and check that it holds nothing else, which shows whether a buffer was cleared,
 * left alone or written by someone else. The last test does this from several threads at once.
 */
#include "platform/graphics/internal/BitmapPool.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// cairo wants a flush before its pixels are accessed directly, so that pending drawing has reached
// memory; fill marks the surface dirty afterwards for the opposite direction.
std::uint32_t* pixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
}

// Goes by the stride, in bytes and 4 to a pixel, so any padding at the end of a row is counted,
// filled and checked too.
std::size_t pixelCount(cairo_surface_t* surface) {
  return std::size_t(cairo_image_surface_get_stride(surface) / 4) * cairo_image_surface_get_height(surface);
}

void fill(cairo_surface_t* surface, std::uint32_t value) {
  std::uint32_t* pixels = pixelsOf(surface);
  for (std::size_t i = 0; i < pixelCount(surface); ++i) pixels[i] = value;
  cairo_surface_mark_dirty(surface);
}

bool holdsOnly(cairo_surface_t* surface, std::uint32_t value) {
  const std::uint32_t* pixels = pixelsOf(surface);
  for (std::size_t i = 0; i < pixelCount(surface); ++i) {
    if (pixels[i] != value) return false;
  }
  return true;
}

TEST(BitmapPoolTest, ABitmapOfTheSameByteSizeGetsTheBufferOfOneDestroyed) {
  BitmapPool pool(4, kMiB);
  cairo_surface_t* first = pool.createBitmap(30, 20, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cairo_image_surface_get_format(first), CAIRO_FORMAT_ARGB32);
  unsigned char* pixels = cairo_image_surface_get_data(first);
  // Destroying the last reference is what gives the buffer back. The pointer saved above is only
  // compared from now on, never read through.
  cairo_surface_destroy(first);
  EXPECT_EQ(pool.keptBuffers(), 1u);
  // 30 pixels * 4 bytes * 20 rows = 2400 bytes. The 20 by 20 bitmap below needs 1600 and cannot
  // use it, while 20 by 30 is 2400 again.
  EXPECT_EQ(pool.keptBytes(), 30u * 4 * 20);

  cairo_surface_t* other = pool.createBitmap(20, 20, false);  // another size: a buffer of its own
  EXPECT_NE(cairo_image_surface_get_data(other), pixels);
  EXPECT_EQ(pool.keptBuffers(), 1u);

  cairo_surface_t* same = pool.createBitmap(20, 30, false);  // same byte size, other shape
  EXPECT_EQ(cairo_image_surface_get_data(same), pixels);
  EXPECT_EQ(cairo_image_surface_get_width(same), 20);
  EXPECT_EQ(cairo_image_surface_get_height(same), 30);
  EXPECT_EQ(pool.keptBuffers(), 0u);
  EXPECT_EQ(pool.keptBytes(), 0u);
  cairo_surface_destroy(other);
  cairo_surface_destroy(same);
  EXPECT_EQ(pool.keptBuffers(), 2u);
}

TEST(BitmapPoolTest, KeepsNoMoreThanItsBoundsAllowOldestGoingFirst) {
  struct Case {
    const char* name;
    std::size_t maximumBuffers, maximumBytes;
    std::vector<int> sides;  // square bitmaps made together, then destroyed in order
    std::size_t keptBuffers, keptBytes;
  };
  // A side of 10 is 400 bytes and a side of 20 is 1600. In the third case 1600 + 400 = 2000 just
  // fits; the next 400 would make 2400, so the oldest, 1600, goes and 800 remain.
  const Case cases[] = {
      {"buffer count", 2, kMiB, {10, 10, 10}, 2, 800},
      {"byte cap", 8, 1000, {10, 10, 10}, 2, 800},
      {"oldest dropped for a newer one", 8, 2000, {20, 10, 10}, 2, 800},
      {"buffer above the cap never kept", 8, 1000, {20}, 0, 0},
      {"buffer of exactly the cap kept", 8, 1600, {20}, 1, 1600},
      {"pool that keeps nothing", 0, kMiB, {10}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapPool pool(c.maximumBuffers, c.maximumBytes);
    std::vector<cairo_surface_t*> surfaces;
    // All are made before any is destroyed; otherwise a later one could take over an earlier
    // buffer and fewer would come back.
    for (int side : c.sides) surfaces.push_back(pool.createBitmap(side, side, false));
    for (cairo_surface_t* surface : surfaces) {
      ASSERT_NE(surface, nullptr);
      cairo_surface_destroy(surface);
    }
    EXPECT_EQ(pool.keptBuffers(), c.keptBuffers);
    EXPECT_EQ(pool.keptBytes(), c.keptBytes);
  }
}

TEST(BitmapPoolTest, ARecycledBitmapAskedForClearIsClearAndNotOneAskedForUncleared) {
  BitmapPool pool(4, kMiB);
  cairo_surface_t* used = pool.createBitmap(16, 16, false);
  unsigned char* pixels = cairo_image_surface_get_data(used);
  fill(used, 0xff336699u);
  cairo_surface_destroy(used);

  cairo_surface_t* cleared = pool.createBitmap(16, 16, true);
  // Stops here unless the used buffer came back, since a fresh one would say nothing about
  // clearing old pixels.
  ASSERT_EQ(cairo_image_surface_get_data(cleared), pixels);
  EXPECT_TRUE(holdsOnly(cleared, 0));
  fill(cleared, 0xff336699u);
  cairo_surface_destroy(cleared);

  // Left as it comes for a caller that writes it whole.
  cairo_surface_t* uncleared = pool.createBitmap(16, 16, false);
  EXPECT_TRUE(holdsOnly(uncleared, 0xff336699u));
  cairo_surface_destroy(uncleared);

  // 40 by 40 matches no kept buffer, so this checks that a new allocation is clear as well.
  cairo_surface_t* fresh = pool.createBitmap(40, 40, true);
  EXPECT_TRUE(holdsOnly(fresh, 0));
  cairo_surface_destroy(fresh);
}

TEST(BitmapPoolTest, RefusesSizesNoBitmapHas) {
  BitmapPool pool(4, kMiB);
  // Besides zero and negative sides there is a width of 2^30, whose row would take 2^32 bytes and
  // overflow a 32-bit int. Refusal is a null pointer, not a cairo surface in an error state.
  for (auto [width, height] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {1 << 30, 1}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(pool.createBitmap(width, height, true), nullptr);
  }
  EXPECT_EQ(pool.keptBuffers(), 0u);
}

// A drawing recorded from a bitmap still shows its pixels after the bitmap
// is destroyed and its buffer handed to another one that overwrites it.
TEST(BitmapPoolTest, ARecordedDrawingKeepsThePixelsOfABitmapWhoseBufferIsReused) {
  BitmapPool pool(4, kMiB);
  cairo_surface_t* picture = pool.createBitmap(8, 8, false);
  unsigned char* pixels = cairo_image_surface_get_data(picture);
  fill(picture, 0xff00ff00u);
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Gives up the test's own reference while the recording still needs the pixels.
  cairo_surface_destroy(picture);

  cairo_surface_t* scribble = pool.createBitmap(8, 8, false);
  // The buffer may or may not be handed out again by now, and both are accepted; the pixels are
  // overwritten only when it was.
  if (cairo_image_surface_get_data(scribble) == pixels) fill(scribble, 0xffff0000u);

  cairo_surface_t* replayed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cr = cairo_create(replayed);
  cairo_set_source_surface(cr, recording, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The recording is replayed after the overwrite, so a single red pixel would show that it read
  // the reused buffer.
  EXPECT_TRUE(holdsOnly(replayed, 0xff00ff00u));
  cairo_surface_destroy(replayed);
  cairo_surface_destroy(recording);
  cairo_surface_destroy(scribble);
}

// Threads make, fill, check and destroy bitmaps at once: no two live
// bitmaps share a buffer, and the pool stays within its bounds.
TEST(BitmapPoolTest, BitmapsMadeAndDestroyedOnManyThreadsAtOnceNeverShareABuffer) {
  BitmapPool pool(4, 64 * 1024);
  constexpr int kThreads = 8, kRounds = 300;
  // One slot for each thread, so the threads count their faults without a lock and the main thread
  // reads them after the joins.
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &faults, t] {
      for (int round = 0; round < kRounds; ++round) {
        int side = 16 + 16 * (round % 3);
        cairo_surface_t* surface = pool.createBitmap(side, side, round % 2 == 0);
        if (!surface) {
          ++faults[t];
          continue;
        }
        // The thread number sits above bit 16 and the round, at most 299, below it, so no two
        // bitmaps of the whole run have the same mark.
        std::uint32_t mark = 0xff000000u | std::uint32_t(t << 16) | std::uint32_t(round);
        fill(surface, mark);
        // Gives other threads a chance to write between the fill and the check, where a shared
        // buffer would show.
        std::this_thread::yield();
        if (!holdsOnly(surface, mark)) ++faults[t];
        cairo_surface_destroy(surface);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
  // The largest buffer is 48 * 4 * 48 = 9216 bytes, so four take 36,864 at most and the count is
  // the limit that bites, not the bytes.
  EXPECT_LE(pool.keptBuffers(), 4u);
  EXPECT_LE(pool.keptBytes(), 64u * 1024);
}

}  // namespace
