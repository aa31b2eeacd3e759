/*
 * Sets up the application at launch and passes a category choice on to the article list. Launch
 * makes the image cache folder first, then builds the window, the list and the navigation
 * controller around it, and shows the window last. The list is kept in a field so that
 * showImageList can reach it later.
 */
#include "Classes/BannerExampleAppDelegate.h"

#include "Classes/FileSystemClass.h"
#include "Classes/MenuV2.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

NS_REGISTER_CLASS(NSClassDescription::of<BannerExampleAppDelegate>()
                      .protocols({"UIApplicationDelegate"}));

std::shared_ptr<BannerExampleAppDelegate> BannerExampleAppDelegate::shared() {
  // The cast gives null when the application's delegate is of another class or not set.
  return std::dynamic_pointer_cast<BannerExampleAppDelegate>(UIApplication::sharedApplication()->delegate());
}

bool BannerExampleAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                        const std::shared_ptr<NSDictionary>&) {
  FileSystemClass::createFolder("RuvImgCache");
  NSLog("%@", FileSystemClass::getDocumentsPath());
  window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  menuV2_ = std::make_shared<MenuV2>(UITableViewStylePlain);
  menuV2_->setContentTypeId(NSStr("-1"));
  viewController_ = UINavigationController::withRootViewController(menuV2_);
  window_->setRootViewController(viewController_);
  window_->makeKeyAndVisible();
  return true;
}

void BannerExampleAppDelegate::showImageList(const std::shared_ptr<NSString>& categoryIndex) {
  NSLog("testtest");
  // Before launch has built the list there is nothing to narrow, so the call does nothing more
  // than log.
  if (menuV2_) menuV2_->goType(categoryIndex);
}
