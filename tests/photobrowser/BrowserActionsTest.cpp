/*
 * Drives the photo browser's action sheet through Save, Copy and Email, and checks what each
 * leaves behind: a file, pasteboard data or a mail composer. SetUp shows a browser of three photos
 * with its action button displayed, points the pictures folder into a new temporary directory and
 * switches mail on through a user default. A choice only starts the work, so after choose() the
 * tests run the main loop until the HUD's text or a presented controller tells that the deferred
 * step is over.
 */
#include <filesystem>
#include <fstream>

#include "photobrowser/PVPhoto.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/SavedPhotosAlbum.h"
#include "platform/services/UIPasteboard.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/services/PicturesFolder.h"
#include "widgets/ZPProgressHUD.h"

namespace fs = std::filesystem;

namespace {

class BrowserActionsTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and pattern holds
    // the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "browser-pictures-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    pointPicturesFolderAt(scratch + "/Pictures");
    NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
    dataSource = std::make_shared<CountingDataSource>(3);
    auto made = PVPhotoBrowser::initWithDelegate(dataSource);
    made->setDisplayActionButton(true);
    show(made);
  }
  void TearDown() override {
    BrowserTest::TearDown();
    // The standard defaults are one shared object, so a key left here would reach the tests that
    // run next in the same process.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("QuorlinCanSendMail");
    fs::remove_all(scratch);
  }

  // Opens the sheet with the action button and taps its button of the title.
  void choose(const std::string& title) {
    browser->actionButton()->performAction();
    auto sheet = browser->actionsSheet();
    // A fatal assertion returns from this helper only; the calling test goes on to its next
    // statement.
    ASSERT_NE(sheet, nullptr);
    for (long i = 0; i < sheet->numberOfButtons(); ++i) {
      if (sheet->buttonTitleAtIndex(i) != title) continue;
      auto button = sheet->buttonAtIndex(i);
      CGRect bounds = button->bounds();
      // The button's centre is converted to window coordinates, so the tap goes in through the
      // window rather than straight to the button's action.
      window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), window.get()));
      return;
    }
    FAIL() << "no button " << title;
  }

  std::string hudText() {
    auto text = browser->progressHUD()->labelText();
    // A HUD without a label reads as an empty string, which lets the polling lambdas compare
    // before any text is set.
    return text ? text->UTF8String() : std::string();
  }

  std::string scratch;
};

TEST_F(BrowserActionsTest, TheSheetOffersSaveCopyAndEmailAndHoldsTheControls) {
  browser->actionButton()->performAction();
  auto sheet = browser->actionsSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->isDescendantOfView(browser->view().get()));
  std::vector<std::string> titles;
  for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"Save", "Copy", "Email", "Cancel"}));
  EXPECT_EQ(sheet->actionSheetStyle(), UIActionSheetStyleBlackTranslucent);
  // No auto-hide timer runs while the sheet is open; closing it arms one again, as checked below.
  EXPECT_EQ(browser->controlVisibilityTimer(), nullptr);

  // Pressing the action button again closes the sheet as a cancel would.
  browser->actionButton()->performAction();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(browser->actionsSheet(), nullptr);
  EXPECT_NE(browser->controlVisibilityTimer(), nullptr);
}

TEST_F(BrowserActionsTest, WithoutMailTheSheetHasNoEmailButtonAndWithoutAPictureNoSheetAtAll) {
  NSUserDefaults::standardUserDefaults()->setBool(false, "QuorlinCanSendMail");
  browser->actionButton()->performAction();
  auto sheet = browser->actionsSheet();
  ASSERT_NE(sheet, nullptr);
  // Save, Copy and Cancel remain, so Copy keeps index 1.
  EXPECT_EQ(sheet->numberOfButtons(), 3);
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Copy");
  // The sheet has to go first: with it still open, the next press of the action button would only
  // close it.
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);

  dataSource->photo(0)->unloadUnderlyingImage();
  browser->actionButton()->performAction();
  EXPECT_EQ(browser->actionsSheet(), nullptr);
}

TEST_F(BrowserActionsTest, CopyPutsThePNGOnThePasteboardAndShowsTheCheckmark) {
  // Replaces whatever an earlier test left on the pasteboard, so PNG data found later comes from
  // this copy.
  UIPasteboard::generalPasteboard()->setString("before");
  choose("Copy");
  // Read before the main loop runs again: the progress text and the disabled bar are set during
  // the tap itself, the copying comes later.
  EXPECT_EQ(hudText(), "Copying\u2026");
  EXPECT_EQ(browser->progressHUD()->mode(), ZPProgressHUDModeIndeterminate);
  EXPECT_FALSE(navigation->navigationBar()->isUserInteractionEnabled());
  ASSERT_TRUE(runMainLoopUntil([&] { return hudText() == "Copied"; }));
  EXPECT_EQ(browser->progressHUD()->mode(), ZPProgressHUDModeCustomView);
  EXPECT_TRUE(navigation->navigationBar()->isUserInteractionEnabled());
  auto png = UIPasteboard::generalPasteboard()->dataForPasteboardType("public.png");
  ASSERT_NE(png, nullptr);
  auto copied = UIImage::imageWithData(png);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->size(), CGSizeMake(640, 480));
  EXPECT_NE(browser->controlVisibilityTimer(), nullptr);
}

TEST_F(BrowserActionsTest, SaveWritesThePictureAmongTheUsersPicturesAndSaysSo) {
  choose("Save");
  EXPECT_EQ(hudText(), "Saving\u2026");
  ASSERT_TRUE(runMainLoopUntil([&] { return hudText() == "Saved"; }));
  // The scratch directory is new for each test, so the first picture is number 0001 whatever other
  // tests have saved.
  auto saved = UIImage::imageWithContentsOfFile(scratch + "/Pictures/IMG_0001.png");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->size(), CGSizeMake(640, 480));
}

TEST_F(BrowserActionsTest, ASaveThatCannotWriteSaysFailed) {
  // No directory can be made beneath a regular file, so the save fails whatever rights the user
  // running the test has. The temporary stream closes at the end of the statement, which puts the
  // file in place before the save.
  std::ofstream(scratch + "/in the way") << "a file where the folder should be";
  pointPicturesFolderAt(scratch + "/in the way/Pictures");
  choose("Save");
  ASSERT_TRUE(runMainLoopUntil([&] { return hudText() == "Failed"; }));
}

TEST_F(BrowserActionsTest, EmailOpensAComposerWithThePictureAttached) {
  choose("Email");
  EXPECT_EQ(hudText(), "Preparing\u2026");
  ASSERT_TRUE(runMainLoopUntil([&] { return navigation->presentedViewController() != nullptr; }));
  settle();
  auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(navigation->presentedViewController());
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->subject(), "Photo");
  // Fatal, because the lines below index the first attachment.
  ASSERT_EQ(composer->attachments().size(), 1u);
  EXPECT_EQ(composer->attachments()[0].mimeType, "png");
  EXPECT_EQ(composer->attachments()[0].fileName, "Photo.png");
  EXPECT_NE(UIImage::imageWithData(composer->attachments()[0].data), nullptr);
  EXPECT_TRUE(navigation->navigationBar()->isUserInteractionEnabled());

  // A failed send is told in an alert; the composer goes in every case.
  browser->mailComposeControllerDidFinishWithResult(composer, MFMailComposeResultFailed, nullptr);
  settle();
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  // A plain pointer is enough here, as the window's subviews own the alert until it is dismissed.
  UIAlertView* alert = nullptr;
  for (const auto& subview : window->subviews()) {
    if (auto shown = std::dynamic_pointer_cast<UIAlertView>(subview)) alert = shown.get();
  }
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Email");
  EXPECT_EQ(alert->message(), "Email failed to send. Please try again.");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Dismiss");
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(BrowserActionsTest, APictureUnloadedBeforeTheDeferredStepTakesTheProgressDown) {
  for (const char* action : {"Save", "Copy", "Email"}) {
    UIPasteboard::generalPasteboard()->setString("before");
    choose(action);
    // A memory warning lands between the choice and the step that does the work.
    browser->didReceiveMemoryWarning();
    // Long enough for the deferred step to run and find its picture gone; the longer wait below
    // then outlasts the HUD's minimum show time, before which it would still be visible.
    runMainLoopFor(0.1);
    finishAllAnimations();
    runMainLoopFor(1.2);  // the HUD's minimum show time
    finishAllAnimations();
    EXPECT_EQ(browser->progressHUD()->alpha(), 0) << action;
    EXPECT_TRUE(navigation->navigationBar()->isUserInteractionEnabled()) << action;
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << action;
    // All three possible results are checked after each action: the pasteboard keeps its text, no
    // composer is presented and no file appears.
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "before") << action;
    EXPECT_FALSE(fs::exists(scratch + "/Pictures/IMG_0001.png")) << action;
    // Loaded again for the next round.
    dataSource->photo(0)->preload();
  }
}

}  // namespace
