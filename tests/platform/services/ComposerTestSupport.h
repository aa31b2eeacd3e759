/*
 * Fixture for tests of the mail and message composers. SetUp turns on both kinds of sending,
 * installs the URL hooks and shows the window; a test then presents a composer, taps its buttons
 * by label and reads the outcome from the reports and the list of URLs. The fixture does not
 * connect the two, so the test itself has to make the reports object the composer's delegate.
 */
#pragma once
// What the composer tests share: a shown window whose root presents the
// composers, the machine's URL handling standing in for the desktop (the
// URLs handed over are kept, and the desktop takes them or not as the test
// says), and a delegate that writes down what each composer reported.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/ui/ViewAnimations.h"

class ComposerReports : public NSObject,
                        public MFMailComposeViewControllerDelegate,
                        public MFMessageComposeViewControllerDelegate {
 public:
  struct Report {
    // A shared pointer, so the composer can still be examined after its dismissal.
    std::shared_ptr<UIViewController> controller;
    // Plain long, because the mail and message results are different enums kept in one list.
    long result;
    NSErrorPtr error;
  };

  void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>& controller,
                                                MFMailComposeResult result, const NSErrorPtr& error) override {
    // Recorded before the dismissal, so the entry is already there for whatever the dismissal sets
    // off.
    reports.push_back({controller, result, error});
    if (dismisses) controller->dismissViewControllerAnimated(true);
  }
  void messageComposeViewControllerDidFinishWithResult(
      const std::shared_ptr<MFMessageComposeViewController>& controller, MessageComposeResult result) override {
    reports.push_back({controller, result, nullptr});
    if (dismisses) controller->dismissViewControllerAnimated(true);
  }

  // Set to false to keep the composer on screen after it has reported.
  bool dismisses = true;
  std::vector<Report> reports;
};

class ComposerTest : public testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    defaults()->setBool(true, "QuorlinCanSendMail");
    defaults()->setBool(true, "QuorlinCanSendText");
    setOpenableURLSchemes({"http", "https", "mailto", "sms"});
    // The opener captures the fixture, so TearDown must take it out before the fixture is
    // destroyed. A URL is kept even when refused, and the answer is read on each call, so a test
    // may change it midway.
    setURLOpener([this](const NSURLPtr& url) {
      handedOver.push_back(url->absoluteString());
      return desktopTakesURLs;
    });
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    reports = std::make_shared<ComposerReports>();
  }

  void TearDown() override {
    // Pending animations finish first, while the window and the opener are still in place.
    finishAllAnimations();
    setURLOpener(nullptr);
    setOpenableURLSchemes({"http", "https"});
    defaults()->removeObjectForKey("QuorlinCanSendMail");
    defaults()->removeObjectForKey("QuorlinCanSendText");
    NSUserDefaults::resetStandardUserDefaults();
  }

  static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

  void present(const std::shared_ptr<UIViewController>& composer) {
    root->presentViewController(composer, true);
    finishAllAnimations();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(root->presentedViewController(), composer);
  }

  // Taps the composer's button with the accessibility label.
  void tapButton(const std::shared_ptr<UIViewController>& composer, const std::string& label) {
    auto button = accessibleElement(composer->view(), label);
    ASSERT_NE(button, nullptr) << label;
    tapElement(*window, *button);
    // Runs out whatever the tap started, so the caller can check the result straight away.
    finishAllAnimations();
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<ComposerReports> reports;
  // In order of opening; empty at the start of each test, since googletest builds a new fixture
  // every time.
  std::vector<std::string> handedOver;
  bool desktopTakesURLs = true;
};
