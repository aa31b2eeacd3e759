#include <gtest/gtest.h>

#include "platform/services/UIPasteboard.h"

namespace {

TEST(PasteboardTest, EachCopyReplacesWhatThePasteboardHeld) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  auto png = NSData::dataWithString("\x89PNG picture");
  pasteboard->setString("text");
  pasteboard->setData(png, "public.png");
  EXPECT_FALSE(pasteboard->string().has_value());
  ASSERT_NE(pasteboard->dataForPasteboardType("public.png"), nullptr);
  EXPECT_TRUE(pasteboard->dataForPasteboardType("public.png")->isEqual(png.get()));
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.jpeg"), nullptr);

  pasteboard->setString("later text");
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.png"), nullptr);
  EXPECT_EQ(pasteboard->string(), "later text");
}

TEST(PasteboardTest, CopiedDataDoesNotFollowLaterChangesOfTheCallersBytes) {
  auto bytes = std::make_shared<NSMutableData>();
  bytes->appendBytes("abc", 3);
  UIPasteboard::generalPasteboard()->setData(bytes, "public.png");
  bytes->appendBytes("def", 3);
  EXPECT_EQ(UIPasteboard::generalPasteboard()->dataForPasteboardType("public.png")->length(), 3u);
}

}  // namespace
