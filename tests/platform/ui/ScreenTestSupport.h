/*
 * Lets a test show a view controller in a key window and compare the exact order of its life-cycle
 * calls. Each override of the controller adds one line, headed by its name, to a public journal.
 * The fixture makes a new window of the main screen's size for each test, and showInWindow must be
 * called before anything is on show. Animations are finished after each test so that none runs on
 * into the next.
 */
#pragma once
// Shared pieces of the screen-layer tests: a view controller that writes
// down its life cycle, and a fixture with a shown key window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/ViewAnimations.h"

class JournalingController : public UIViewController {
 public:
  explicit JournalingController(std::string name) : name(std::move(name)) {}

  void loadView() override {
    journal.push_back(name + " loadView");
    // The base class still makes the view; the entry goes in first, so it precedes whatever that
    // call sets off.
    UIViewController::loadView();
  }
  void viewDidLoad() override { journal.push_back(name + " viewDidLoad"); }
  void viewWillAppear(bool animated) override { note("viewWillAppear", animated); }
  void viewDidAppear(bool animated) override { note("viewDidAppear", animated); }
  void viewWillDisappear(bool animated) override { note("viewWillDisappear", animated); }
  void viewDidDisappear(bool animated) override { note("viewDidDisappear", animated); }
  void willMoveToParentViewController(UIViewController* parent) override {
    journal.push_back(name + " willMoveToParent " + (parent ? "set" : "none"));
  }
  void didMoveToParentViewController(UIViewController* parent) override {
    journal.push_back(name + " didMoveToParent " + (parent ? "set" : "none"));
  }

  std::string name;
  std::vector<std::string> journal;

 private:
  // The flag ends the entry as a digit: a controller named "a" told viewWillAppear(true) records
  // "a viewWillAppear 1".
  void note(const char* what, bool animated) { journal.push_back(name + " " + what + " " + (animated ? "1" : "0")); }
};

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds()); }
  void TearDown() override { finishAllAnimations(); }

  void showInWindow(const std::shared_ptr<UIViewController>& controller) {
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<UIWindow> window;
};
