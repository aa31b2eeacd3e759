#pragma once
// What the viewability tests share: a key window whose root view belongs to
// a view controller, an active application, a loopback ad server whose
// SDK-core pages take the updates, sampling intervals in the SDK-core
// controller, and the updates as the server received them.

#include <string>
#include <vector>

#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVSDKCoreController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

// Long enough for a web engine starting up on a loaded machine.
inline constexpr double kViewabilityDeadline = 60;

// One unit of an "ORMA_updateActiveView" call, as the SDK-core page got it.
struct ReceivedUnit {
  std::shared_ptr<NSDictionary> unit;

  id value(const char* key) const { return unit->objectForKey(key); }
  std::string text(const char* key) const {
    auto string = std::dynamic_pointer_cast<NSString>(value(key));
    return string ? string->str() : "(not text)";
  }
  unsigned long long hashCode() const {
    auto number = std::dynamic_pointer_cast<NSNumber>(value("hashCode"));
    return number ? number->unsignedLongLongValue() : 0;
  }
  bool unloaded() const { return text("doneReasonCode") == "u"; }
  double box(const char* key, const char* side) const {
    auto box = std::dynamic_pointer_cast<NSDictionary>(value(key));
    auto number = box ? std::dynamic_pointer_cast<NSNumber>(box->objectForKey(side)) : nullptr;
    return number ? number->doubleValue() : -1;
  }
};

// The units the server's SDK-core pages received, in order of arrival; an
// update that is not {"units": [one unit]} shows up as an empty unit.
inline std::vector<ReceivedUnit> receivedUnits(const AdServer& server) {
  std::vector<ReceivedUnit> units;
  for (const auto& text : server.activeViewUpdates()) {
    auto update = std::dynamic_pointer_cast<NSDictionary>(
        NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text)));
    auto list = update ? std::dynamic_pointer_cast<NSArray>(update->objectForKey("units")) : nullptr;
    auto unit = list && list->count() == 1 ? std::dynamic_pointer_cast<NSDictionary>(list->objectAtIndex(0)) : nullptr;
    units.push_back({unit ? unit : NSDictionary::withStringKeys({})});
  }
  return units;
}

inline bool hasUnit(const AdServer& server, unsigned long long hashCode, bool unloaded) {
  for (const auto& unit : receivedUnits(server)) {
    if (unit.hashCode() == hashCode && unit.unloaded() == unloaded) return true;
  }
  return false;
}

// Runs the main loop until every block queued on the main queue before the
// call has run (the queued script calls among them).
inline bool drainMainQueue() {
  auto drained = std::make_shared<bool>(false);
  dispatch_async(dispatch_get_main_queue(), [drained] { *drained = true; });
  return runMainLoopUntil([drained] { return *drained; }, kViewabilityDeadline);
}

class ViewabilityScene {
 public:
  ViewabilityScene() {
    UIApplication::setSharedApplication(application);
    application->becomeActive();
    window->setRootViewController(rootController);
    window->makeKeyAndVisible();
    controller->setActiveViewMonitorRefreshIntervals(intervalsOf({0.2, 0.5, 1}));
  }
  ~ViewabilityScene() {
    controller->setActiveViewMonitorRefreshIntervals(previousIntervals);
    UIApplication::setSharedApplication(previousApplication);
  }
  ViewabilityScene(const ViewabilityScene&) = delete;
  ViewabilityScene& operator=(const ViewabilityScene&) = delete;

  static std::shared_ptr<NSArray> intervalsOf(std::initializer_list<double> seconds) {
    auto list = NSMutableArray::array();
    for (double s : seconds) list->addObject(NSNumber::numberWithDouble(s));
    return list;
  }
  UIViewPtr rootView() { return rootController->view(); }

  TemporaryHome home;
  TrustedAdServer ads;
  std::shared_ptr<ORVSDKCoreController> controller = ORVSDKCoreController::sharedInstance();
  std::shared_ptr<NSArray> previousIntervals = controller->activeViewMonitorRefreshIntervals();
  std::shared_ptr<UIApplication> previousApplication = UIApplication::sharedApplication();
  std::shared_ptr<UIApplication> application = std::make_shared<UIApplication>();
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIViewController> rootController = std::make_shared<UIViewController>();
};
