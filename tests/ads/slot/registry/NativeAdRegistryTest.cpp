// A program that uses native ads only through the ad loader, as an
// application does, and never names a native ad class: the class registry
// still finds both classes, so a static link keeps them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/slot/ORVAdLoader.h"
#include "platform/foundation/NSClass.h"
#include "platform/ui/UIViewController.h"

namespace {

TEST(NativeAdRegistry, FindsTheNativeAdClassesWithoutTheProgramNamingThem) {
  // The program's one use of native ads.
  ASSERT_TRUE(ORVAdLoader::initWithAdUnitID(std::string("unit"), std::make_shared<UIViewController>(), {"1"}));

  std::vector<std::string> loading;
  for (const NSClass* cls : NSRegisteredClasses()) {
    if (cls->conformsToProtocol("ORVAdLoading")) loading.push_back(cls->name());
  }
  EXPECT_EQ(loading, (std::vector<std::string>{"ORVNativeAppInstallAd", "ORVNativeContentAd"}));
  const NSClass* base = NSClassFromString("ORVNativeAd");
  ASSERT_TRUE(base);
  EXPECT_TRUE(NSClassFromString("ORVNativeContentAd")->isSubclassOfClass(base));
  EXPECT_TRUE(NSClassFromString("ORVNativeAppInstallAd")->isSubclassOfClass(base));
}

}  // namespace
