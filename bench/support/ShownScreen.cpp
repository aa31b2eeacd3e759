/*
 * Puts a fresh view controller at the root of a 320 by 568 window and makes it key.
 */
#include "bench/support/ShownScreen.h"

#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

ShownScreen showScreen() {
  ShownScreen shown{std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568)), std::make_shared<UIViewController>()};
  shown.window->setRootViewController(shown.screen);
  shown.window->makeKeyAndVisible();
  return shown;
}
