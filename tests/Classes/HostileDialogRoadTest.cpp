// Creatives that abuse script dialogs, served into the real application's
// banner by the loopback ad server, met as a person meets them: an alert
// taller than the screen, a prompt of megabytes and an endless row of
// alerts. Every dialog's buttons are on screen and answer a tap, a huge
// text shows at once, and a person who is asked again can stop the page's
// dialogs and leave the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/slot/ORVSlot.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "tests/Classes/BannerAdRoadFixture.h"

namespace {

const char* const kStopDialogsTitle = "Prevent this page from creating additional dialogs";

class HostileDialogRoad : public MRAIDBannerAdRoad {
 protected:
  // The banner page's dialog once it is on screen with this message.
  std::shared_ptr<UIAlertView> dialogSaying(const std::function<bool(const std::string&)>& matches) {
    auto saying = [&] {
      auto shown = shownDialog(webView);
      return shown && matches(shown->message()) ? shown : nullptr;
    };
    runMainLoopUntil([&] { return saying() != nullptr; }, kRoadTimeout);
    return saying();
  }

  // The button, found by its title, must lie within the window: a person
  // sees it and taps its middle.
  void tapOnScreen(const std::shared_ptr<UIAlertView>& alert, const std::string& title) {
    for (long index = 0; index < alert->numberOfButtons(); ++index) {
      if (alert->buttonTitleAtIndex(index) != title) continue;
      auto button = alert->buttonAtIndex(index);
      ASSERT_TRUE(button);
      const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
      ASSERT_TRUE(CGRectContainsRect(window->bounds(), frame)) << title << " lies off the screen";
      window->tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
      return;
    }
    FAIL() << "no button " << title;
  }

  // The view's script dialog while it is on screen.
  static std::shared_ptr<UIAlertView> shownDialog(const std::shared_ptr<ORVWebView>& view) {
    auto shown = view->scriptDialog();
    return shown && shown->isVisible() ? shown : nullptr;
  }

  bool creativeReported(const std::string& text) const {
    for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) {
      if (request.target.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void writeScreenshot(const char* name) {
    ASSERT_TRUE(window->writePNG((std::filesystem::current_path() / name).string()));
  }

  TemporaryResources resources{shippedResourcesPath()};
};

TEST_F(HostileDialogRoad, AnAlertOfThreeHundredLinesShowsItsOKWhichATapAnswers) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-tall-alert.html"));
  auto alert = dialogSaying([](const std::string& message) { return message.size() > 1000; });
  ASSERT_TRUE(alert) << "the creative's alert is shown";
  EXPECT_EQ(alert->message().substr(alert->message().size() - 8), "Line\nend");
  ASSERT_NO_FATAL_FAILURE(writeScreenshot("hostile-tall-alert.png"));

  auto texts = alert->messageScrollView();
  ASSERT_TRUE(texts);
  const CGRect textsFrame = texts->convertRectToView(texts->bounds(), nullptr);
  const CGPoint middle = CGPointMake(CGRectGetMidX(textsFrame), CGRectGetMidY(textsFrame));
  window->drag(middle, CGPointMake(middle.x, textsFrame.origin.y + 5));
  texts->finishScrolling();
  EXPECT_GT(texts->contentOffset().y, 0) << "the message scrolls under the finger";
  EXPECT_TRUE(alert->isVisible());

  ASSERT_NO_FATAL_FAILURE(tapOnScreen(alert, "OK"));
  EXPECT_FALSE(alert->isVisible());
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("tall=answered"); }, kRoadTimeout));
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

// The page hands over a 4.8 MB message and a 2 MB default text: the alert
// shows a few thousand characters of each, is drawn like any other, and the
// application goes on.
TEST_F(HostileDialogRoad, APromptOfMegabytesShowsShortenedAndTheApplicationGoesOn) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-huge-prompt.html"));
  auto alert = dialogSaying([](const std::string& message) { return message.rfind("Please read all of this.", 0) == 0; });
  ASSERT_TRUE(alert) << "the creative's prompt is shown";
  EXPECT_LT(alert->message().size(), 10000u);
  ASSERT_TRUE(alert->textFieldAtIndex(0));
  EXPECT_LT(alert->textFieldAtIndex(0)->text()->str().size(), 10000u);
  ASSERT_NO_FATAL_FAILURE(writeScreenshot("hostile-huge-prompt.png"));
  // Frames after the first draw the same alert again.
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(window->renderBitmap(1).isEmpty());

  ASSERT_NO_FATAL_FAILURE(tapOnScreen(alert, "OK"));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("prompt=length-1000"); }, kRoadTimeout))
      << "the page gets the shortened default text";
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

// Each OK brings the next alert, for ever: from the second one on the
// person may stop the page's dialogs, and then Back leaves the screen at
// once, though the page never ends its loop and never answers the
// application's calls into it.
TEST_F(HostileDialogRoad, AnEndlessRowOfAlertsIsStoppedByThePersonWhoThenLeaves) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-endless-alerts.html"));
  auto first = dialogSaying([](const std::string& message) { return message.rfind("Dialog 1:", 0) == 0; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->buttonTitles(), std::vector<std::string>{"OK"});
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(first, "OK"));

  auto second = dialogSaying([](const std::string& message) { return message.rfind("Dialog 2:", 0) == 0; });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->buttonTitles(), (std::vector<std::string>{"OK", kStopDialogsTitle}));
  ASSERT_NO_FATAL_FAILURE(writeScreenshot("hostile-endless-alerts.png"));
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(second, kStopDialogsTitle));
  EXPECT_FALSE(second->isVisible());
  settle();
  EXPECT_EQ(webView->scriptDialog(), second) << "no further dialog is shown";

  const auto tapped = std::chrono::steady_clock::now();
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
  // Far from the ten seconds a call waits for a page that does not answer.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - tapped).count(), 5.0);
}

// The page reloads itself after each pair of alerts, and from its second
// load on asks again at once: once the person stopped its dialogs, its
// reloads bring none back, and Back leaves.
TEST_F(HostileDialogRoad, StoppedDialogsStayStoppedThroughThePagesReloads) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-reloading-alerts.html"));
  tapBanner();
  auto first = dialogSaying([](const std::string& message) { return message == "Load 1, dialog 1"; });
  ASSERT_TRUE(first);
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(first, "OK"));
  auto second = dialogSaying([](const std::string& message) { return message == "Load 1, dialog 2"; });
  ASSERT_TRUE(second);
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(second, kStopDialogsTitle));

  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("reloading=3") || shownDialog(webView); }, kRoadTimeout));
  EXPECT_FALSE(shownDialog(webView)) << "a reload brought back a dialog: " << shownDialog(webView)->message();
  EXPECT_TRUE(creativeReported("reloading=3"));
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

// A dialog holds its page, not the application: with the page's alert on
// screen, Back leaves the article, and the alert goes with the page.
TEST_F(HostileDialogRoad, BackLeavesWhileTheBannersDialogIsUp) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-endless-alerts.html"));
  auto first = dialogSaying([](const std::string& message) { return message.rfind("Dialog 1:", 0) == 0; });
  ASSERT_TRUE(first);
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
  EXPECT_FALSE(first->isVisible()) << "the dialog went with its page";
  EXPECT_FALSE(shownDialog(webView));
}

// A message whose right-to-left override would make it read backwards
// shows the override as an escape; a web-app screen's page, shown from
// text, has a title that says so; and the banner, hidden behind that
// screen, shows no dialog over it however often it asks: its alerts return
// without one, and not so fast that answering them keeps the application
// busy.
TEST_F(HostileDialogRoad, DialogsThatWouldMisleadOrHideBehindAScreen) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-dialog-tricks.html"));
  auto misleading = dialogSaying([](const std::string& message) { return message.rfind("Press OK to open", 0) == 0; });
  ASSERT_TRUE(misleading);
  EXPECT_EQ(misleading->message(), "Press OK to open \\u202Etxt.exe");
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(misleading, "OK"));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("misleading=answered"); }, kRoadTimeout));

  tapBanner();
  // The page hears the tap and asks for the screen through the bridge.
  std::shared_ptr<ORVWebAppViewController> screen;
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return (screen = std::dynamic_pointer_cast<ORVWebAppViewController>(shownOverTheApp())) != nullptr; },
      kRoadTimeout));
  settle();
  auto screenWebView = screen->webView();
  ASSERT_TRUE(screenWebView);
  ASSERT_TRUE(runMainLoopUntil([&] { return shownDialog(screenWebView) != nullptr; }, kRoadTimeout));
  auto fromTheScreen = shownDialog(screenWebView);
  EXPECT_EQ(fromTheScreen->message(), "From the screen");
  EXPECT_EQ(fromTheScreen->title(), "This page");
  ASSERT_NO_FATAL_FAILURE(tapOnScreen(fromTheScreen, "OK"));

  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("behind=") || shownDialog(webView); }, kRoadTimeout));
  EXPECT_FALSE(shownDialog(webView)) << "a dialog over the screen";
  long returned = -1;
  for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) {
    if (auto at = request.target.find("behind="); at != std::string::npos) returned = std::stol(request.target.substr(at + 7));
  }
  EXPECT_GE(returned, 1);
  EXPECT_LE(returned, 30) << "alerts of three seconds, answered without pause";
  ASSERT_NO_FATAL_FAILURE(closeShownScreen());
}

}  // namespace
