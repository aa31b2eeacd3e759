/*
 * Checks that the image decoder hands back a decoded copy of an image through its delegate, later
 * and on the main thread, exactly once for each request. The tests draw small images, pass them to
 * the decoder with a delegate that appends to a shared list, and turn the main run loop until the
 * list fills. The list is owned apart from the delegate, so answers can be read after the decoder
 * has let the delegate go.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSThread.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "webimage/PXWebImageDecoder.h"

namespace {

struct Answer {
  // Only compared as an address; one test gives up its decoder before the answers are read.
  PXWebImageDecoder* decoder;
  UIImagePtr image;
  std::shared_ptr<NSDictionary> userInfo;
  bool onMainThread;
};

class RecordingDelegate : public NSObject, public PXWebImageDecoderDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<std::vector<Answer>> answers) : answers_(std::move(answers)) {}
  void imageDecoderDidFinishDecodingImage(PXWebImageDecoder* decoder, UIImagePtr image,
                                          std::shared_ptr<NSDictionary> userInfo) override {
    // The thread has to be noted here, while the answer is being delivered.
    answers_->push_back({decoder, image, userInfo, NSThread::isMainThread()});
  }

 private:
  std::shared_ptr<std::vector<Answer>> answers_;
};

// An image whose pixels differ from one another, some translucent.
UIImagePtr imageOfSize(int pixelWidth, int pixelHeight, CGFloat scale) {
  // The context is sized in points: 20 pixels at scale 2 make 10 points. It is not opaque, so
  // alpha is kept.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(pixelWidth / scale, pixelHeight / scale), false, scale);
  CGContextRef context = UIGraphicsGetCurrentContext();
  for (int y = 0; y < pixelHeight; ++y) {
    for (int x = 0; x < pixelWidth; ++x) {
      // Red follows x, green follows y, and alpha goes through 0.5, 0.7 and 0.9. Pixel (3, 2) gets
      // red 0.375, green 0.25 and alpha 0.9, so shifted rows or columns or lost alpha would show
      // in a comparison.
      CGContextSetRGBFillColor(context, CGFloat(x % 8) / 8, CGFloat(y % 8) / 8, 0.5, 0.5 + 0.2 * ((x + y) % 3));
      // A square of 1 / scale points covers exactly one pixel.
      CGContextFillRect(context, CGRectMake(x / scale, y / scale, 1 / scale, 1 / scale));
    }
  }
  // The image must be taken before the context is ended.
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// Brings both images into one bitmap form, so their pixels can be compared although their surfaces
// differ.
RGBABitmap pixelsOf(const UIImagePtr& image) { return RGBABitmap::fromCairoSurface(image->cairoSurface()); }

struct DecodeRun {
  std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();
  std::weak_ptr<RecordingDelegate> delegate;
};

// Hands the image to the decoder with a delegate that only the decoder holds,
// and runs the main loop until one answer has come.
DecodeRun decodeAndWait(const std::shared_ptr<PXWebImageDecoder>& decoder, const UIImagePtr& image,
                        const std::shared_ptr<NSDictionary>& userInfo) {
  DecodeRun run;
  auto delegate = std::make_shared<RecordingDelegate>(run.answers);
  run.delegate = delegate;
  // The reference is moved in, so afterwards the test has only the weak one and can see when the
  // decoder releases the delegate.
  decoder->decodeImage(image, std::move(delegate), userInfo);
  EXPECT_TRUE(run.answers->empty()) << "answered inside the call";
  EXPECT_TRUE(runMainLoopUntil([&] { return !run.answers->empty(); }));
  // Runs on after the first answer, so that a second one would be counted by the caller.
  runMainLoopFor(0.05);
  return run;
}

}  // namespace

TEST(PXWebImageDecoderTest, AnswersOnTheMainThreadWithADecodedCopyAtScaleOne) {
  auto decoder = PXWebImageDecoder::sharedImageDecoder();
  EXPECT_EQ(PXWebImageDecoder::sharedImageDecoder(), decoder);
  struct Case {
    std::string name;
    UIImagePtr image;
    CGSize expectedSize;
  };
  const std::vector<Case> cases = {
      {"3 x 2 pixels", imageOfSize(3, 2, 1), CGSizeMake(3, 2)},
      {"10 x 10 points at scale 2", imageOfSize(20, 20, 2), CGSizeMake(20, 20)},
  };
  // The second case is 10 x 10 points but 20 x 20 pixels. The copy has scale 1, so its size in
  // points becomes the pixel size, 20 x 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run = decodeAndWait(decoder, c.image, nullptr);
    ASSERT_EQ(run.answers->size(), 1u);
    const Answer& answer = run.answers->front();
    EXPECT_EQ(answer.decoder, decoder.get());
    EXPECT_TRUE(answer.onMainThread);
    ASSERT_NE(answer.image, nullptr);
    EXPECT_NE(answer.image, c.image);
    // A new image around the old surface would not do: the copy must have pixels of its own, equal
    // to the source's.
    EXPECT_NE(answer.image->cairoSurface(), c.image->cairoSurface());
    EXPECT_EQ(answer.image->scale(), 1);
    EXPECT_EQ(answer.image->size(), c.expectedSize);
    EXPECT_EQ(pixelsOf(answer.image).pixels(), pixelsOf(c.image).pixels());
    EXPECT_TRUE(run.delegate.expired()) << "the delegate is let go once answered";
  }
}

TEST(PXWebImageDecoderTest, UserInfoReachesTheDelegateAsGiven) {
  auto info = NSDictionary::withStringKeys({{"page", NSNumber::numberWithInt(3)}});
  // The pointers are compared, so a missing user info must arrive as null and not as an empty
  // dictionary.
  for (const auto& userInfo : {std::shared_ptr<NSDictionary>(), info}) {
    SCOPED_TRACE(userInfo ? "a user info" : "no user info");
    DecodeRun run = decodeAndWait(PXWebImageDecoder::sharedImageDecoder(), imageOfSize(2, 2, 1), userInfo);
    ASSERT_EQ(run.answers->size(), 1u);
    EXPECT_EQ(run.answers->front().userInfo, userInfo);
  }
}

TEST(PXWebImageDecoderTest, WhatCannotBeDecodedIsAnsweredOnceAsItCame) {
  struct Case {
    std::string name;
    UIImagePtr image;
  };
  const std::vector<Case> cases = {
      {"an image of more pixels than a bitmap may have", [] {
         // 16385 x 1024 comes to 16778240 pixels.
         UIGraphicsBeginImageContextWithOptions(CGSizeMake(16385, 1024), false, 1);
         UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
         UIGraphicsEndImageContext();
         return image;
       }()},
      {"no image", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run = decodeAndWait(PXWebImageDecoder::sharedImageDecoder(), c.image, nullptr);
    ASSERT_EQ(run.answers->size(), 1u);
    // The same pointer comes back: the original image where no copy could be made, and null where
    // none was given.
    EXPECT_EQ(run.answers->front().image, c.image);
    EXPECT_TRUE(run.answers->front().onMainThread);
  }
}

TEST(PXWebImageDecoderTest, ManyDecodesAtOnceAreEachAnsweredOnce) {
  // A decoder of the test's own, released while its decodes are still
  // running: they hold it until they have answered.
  auto decoder = std::make_shared<PXWebImageDecoder>();
  auto answers = std::make_shared<std::vector<Answer>>();
  const int count = 24;
  for (int i = 0; i < count; ++i) {
    auto userInfo = NSDictionary::withStringKeys({{"index", NSNumber::numberWithInt(i)}});
    // The width carries the index, so image and user info can be matched later. The list is shared
    // by all the delegates, and each delegate belongs to the decoder alone.
    decoder->decodeImage(imageOfSize(40 + i, 30, 1), std::make_shared<RecordingDelegate>(answers), userInfo);
  }
  decoder.reset();
  // Waits for at least 24 answers and then runs on, so that a surplus answer fails the exact count
  // below.
  ASSERT_TRUE(runMainLoopUntil([&] { return answers->size() >= std::size_t(count); }));
  runMainLoopFor(0.05);
  ASSERT_EQ(answers->size(), std::size_t(count));
  std::vector<int> seen(count, 0);
  for (const Answer& answer : *answers) {
    // Answers may come in any order, so each is placed by its user info and not by its position.
    int index = as<NSNumber>(answer.userInfo->objectForKey("index"))->intValue();
    ++seen[index];
    EXPECT_TRUE(answer.onMainThread);
    ASSERT_NE(answer.image, nullptr);
    // Index 5 must bring an image 45 pixels wide; another width would mean that two requests were
    // mixed up.
    EXPECT_EQ(answer.image->pixelWidth(), 40 + index);
  }
  // A total of 24 could hide one request answered twice and another not at all; the tally rules
  // that out.
  EXPECT_EQ(seen, std::vector<int>(count, 1));
}
