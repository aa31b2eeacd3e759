#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/services/UIPasteboard.h"
#include "platform/ui/GtkStartup.h"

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

namespace {

// Where a display is present the pasteboard is the desktop's clipboard:
// what is copied here is what other programs paste, and what they copy
// later is what the pasteboard holds.
class DesktopClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ensureGtkStarted()) GTEST_SKIP() << "no display";
    clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  }
  void TearDown() override {
    if (clipboard) gtk_clipboard_clear(clipboard);
  }
  GtkClipboard* clipboard = nullptr;
};

TEST_F(DesktopClipboardTest, CopiesReachTheDesktopsClipboard) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  pasteboard->setString("Grüße aus İstanbul");
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Grüße aus İstanbul");
  g_free(text);

  const std::string png = "\x89PNG\r\n\x1a\n picture bytes";
  pasteboard->setData(NSData::dataWithString(png), "public.png");
  GtkSelectionData* pasted = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("image/png"));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(pasted)),
                        std::max(0, gtk_selection_data_get_length(pasted))),
            png);
  gtk_selection_data_free(pasted);
  EXPECT_TRUE(pasteboard->dataForPasteboardType("public.png")->isEqual(NSData::dataWithString(png).get()));
}

TEST_F(DesktopClipboardTest, WhatAnotherProgramCopiedLaterIsWhatThePasteboardHolds) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  pasteboard->setString("ours");
  gtk_clipboard_set_text(clipboard, "theirs", -1);
  EXPECT_EQ(pasteboard->string(), "theirs");
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.png"), nullptr);
  pasteboard->setString("ours again");
  EXPECT_EQ(pasteboard->string(), "ours again");
}

}  // namespace
