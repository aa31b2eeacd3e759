#pragma once

#include <memory>

class UIViewController;
class UIWindow;

// A screen at the root of the key window, the size of the application's.
struct ShownScreen {
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> screen;
};

ShownScreen showScreen();
