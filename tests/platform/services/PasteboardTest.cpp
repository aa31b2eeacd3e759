/*
 * Checks that the general pasteboard holds one thing at a time and, where there is a display, that
 * it stays in step with the desktop's clipboard in both directions. The first tests use the
 * pasteboard alone. The later ones read and write the GTK clipboard directly, or start a separate
 * program that takes it over, and are skipped without a display.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/services/UIPasteboard.h"
#include "platform/ui/GtkStartup.h"

namespace {

TEST(PasteboardTest, EachCopyReplacesWhatThePasteboardHeld) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  auto png = NSData::dataWithString("\x89PNG picture");
  pasteboard->setString("text");
  // Storing a picture must drop the text, and storing text below must drop the picture. Otherwise
  // a paste could bring back something from an older copy.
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
  // The pasteboard has to take its own copy here: the caller's object grows to six bytes
  // afterwards, but the stored data must stay at three.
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
    // GTK owns this object, so it is never freed here.
    clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when the pointer is still null.
    if (clipboard) gtk_clipboard_clear(clipboard);
  }
  GtkClipboard* clipboard = nullptr;
};

TEST_F(DesktopClipboardTest, CopiesReachTheDesktopsClipboard) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  pasteboard->setString("Grüße aus İstanbul");
  // Waits by running the main loop, and returns a string the caller must free.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Grüße aus İstanbul");
  g_free(text);

  const std::string png = "\x89PNG\r\n\x1a\n picture bytes";
  pasteboard->setData(NSData::dataWithString(png), "public.png");
  // Data stored under "public.png" is offered to other programs under the MIME type they ask for.
  GtkSelectionData* pasted = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("image/png"));
  ASSERT_NE(pasted, nullptr);
  // GTK gives a negative length when the transfer failed. Clamping it to zero makes the comparison
  // fail plainly instead of asking for a string of enormous size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(pasted)),
                        std::max(0, gtk_selection_data_get_length(pasted))),
            png);
  gtk_selection_data_free(pasted);
  EXPECT_TRUE(pasteboard->dataForPasteboardType("public.png")->isEqual(NSData::dataWithString(png).get()));
}

TEST_F(DesktopClipboardTest, WhatAnotherProgramCopiedLaterIsWhatThePasteboardHolds) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  pasteboard->setString("ours");
  // Writes past the pasteboard, so its own record of "ours" is now out of date and must not be
  // returned. The -1 lets GTK measure the text itself.
  gtk_clipboard_set_text(clipboard, "theirs", -1);
  EXPECT_EQ(pasteboard->string(), "theirs");
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.png"), nullptr);
  pasteboard->setString("ours again");
  EXPECT_EQ(pasteboard->string(), "ours again");
}

// Another program of the desktop, started by the test, copies text.
class AnotherProgramCopies {
 public:
  // Starts the program with a pipe on its output and blocks until it has written a line or ended,
  // so the copy has happened once the constructor returns.
  explicit AnotherProgramCopies(const std::string& text) {
    const std::string program = CLIPBOARD_OWNER;
    gchar* argv[] = {const_cast<gchar*>(program.c_str()), const_cast<gchar*>(text.c_str()), nullptr};
    gint output = -1;
    GError* error = nullptr;
    // The flag leaves reaping the child to the destructor, so the process id stays valid until
    // then.
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                  nullptr, &output, nullptr, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    // It says so once the display knows it as the clipboard's owner.
    std::string said;
    // Reads up to the newline. If the program ends early, the read stops at the end of the pipe,
    // the text does not match and copied() stays false.
    char byte;
    while (read(output, &byte, 1) == 1 && byte != '\n') said += byte;
    close(output);
    copied_ = said == "copied";
  }
  ~AnotherProgramCopies() {
    // The id is still 0 when the start failed, and kill with 0 would signal the test's own process
    // group.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Collects the stopped child, so it does not remain as a zombie.
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
  }
  bool copied() const { return copied_; }

 private:
  GPid pid_ = 0;
  bool copied_ = false;
};

// What another program copies replaces all the application held, at once:
// its text, and no picture, which it does not offer.
TEST_F(DesktopClipboardTest, AfterAnotherProgramCopiesTextThePasteboardHoldsOnlyThatText) {
  auto pasteboard = UIPasteboard::generalPasteboard();
  pasteboard->setData(NSData::dataWithString("\x89PNG\r\n\x1a\n our picture"), "public.png");
  ASSERT_NE(pasteboard->dataForPasteboardType("public.png"), nullptr);

  // The program owns the clipboard only while it runs, so this object has to live through the
  // checks below.
  AnotherProgramCopies other("Text from another program");
  ASSERT_TRUE(other.copied());
  EXPECT_EQ(pasteboard->string(), "Text from another program");
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.png"), nullptr) << "not our old picture, nor their text";
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.jpeg"), nullptr);

  // The other program is still running here, so this also shows that the application can take the
  // clipboard back from a live owner.
  pasteboard->setString("ours again");
  EXPECT_EQ(pasteboard->string(), "ours again");
}

}  // namespace
