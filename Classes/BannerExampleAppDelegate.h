#pragma once
// The application delegate: builds the window, the navigation controller and
// the article list at launch, and is the meeting point of the screens (the
// list hands the tapped item to the detail screen through it, and the
// category picker reaches the list through it).

#include <memory>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIApplication.h"

class UIWindow;
class UIViewController;
class UINavigationController;
class MenuV2;

class BannerExampleAppDelegate : public NSObject, public UIApplicationDelegate {
 public:
  NS_DECLARE_CLASS(BannerExampleAppDelegate)

  // The shared application's delegate.
  static std::shared_ptr<BannerExampleAppDelegate> shared();

  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                const std::shared_ptr<NSDictionary>& launchOptions) override;
  // Narrows the list to the category with that decimal index.
  void showImageList(const std::shared_ptr<NSString>& categoryIndex);

  std::shared_ptr<UIWindow> window() const { return window_; }
  void setWindow(const std::shared_ptr<UIWindow>& window) { window_ = window; }
  // Declared for the screens' sake but never assigned.
  std::shared_ptr<UINavigationController> nav() const { return nav_; }
  void setNav(const std::shared_ptr<UINavigationController>& nav) { nav_ = nav; }
  std::shared_ptr<UIViewController> viewController() const { return viewController_; }
  void setViewController(const std::shared_ptr<UIViewController>& controller) { viewController_ = controller; }
  std::shared_ptr<MenuV2> menuV2() const { return menuV2_; }
  void setMenuV2(const std::shared_ptr<MenuV2>& menu) { menuV2_ = menu; }
  // The list item last tapped.
  std::shared_ptr<NSDictionary> dicShare() const { return dicShare_; }
  void setDicShare(const std::shared_ptr<NSDictionary>& item) { dicShare_ = item; }

 private:
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UINavigationController> nav_;
  std::shared_ptr<UIViewController> viewController_;
  std::shared_ptr<MenuV2> menuV2_;
  std::shared_ptr<NSDictionary> dicShare_;
};
