#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"

namespace {

class TestAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(TestAdapter)
};
class TestAdapterSubclass : public TestAdapter {
 public:
  NS_DECLARE_CLASS(TestAdapterSubclass)
};
class TestOldAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(TestOldAdapter)
};
class TestBystander : public NSObject {
 public:
  NS_DECLARE_CLASS(TestBystander)
};

NS_REGISTER_CLASS(NSClassDescription::of<TestAdapter>()
                      .protocols({kORVMAdNetworkAdapterProtocol})
                      .instanceSelectors({"getBannerWithSize:"}));
NS_REGISTER_CLASS(NSClassDescription::of<TestAdapterSubclass, TestAdapter>());
NS_REGISTER_CLASS(NSClassDescription::of<TestOldAdapter>().protocols({kORVMAdNetworkAdapterProtocol}));
NS_REGISTER_CLASS(NSClassDescription::of<TestBystander>());

TEST(AdapterRegistry, ListsEveryAdoptingClassOnce) {
  ORVApplication::sharedApplication()->runEarlyActivities();
  auto names = ORVMAdNetworkAdapter::availableAdapterNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->count("TestAdapter"));
  EXPECT_TRUE(names->count("TestAdapterSubclass"));
  EXPECT_TRUE(names->count("TestOldAdapter"));
  EXPECT_FALSE(names->count("TestBystander"));
  EXPECT_EQ(ORVMAdNetworkAdapter::availableAdapterNames(), names);
}

TEST(AdapterRegistry, CurrentAPIIsTheBannerSelector) {
  EXPECT_TRUE(ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(NSClassFromString("TestAdapterSubclass")));
  EXPECT_FALSE(ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(NSClassFromString("TestOldAdapter")));
  EXPECT_FALSE(ORVMAdNetworkAdapter::classIsAdapterClass(NSClassFromString("TestBystander")));
  EXPECT_FALSE(ORVMAdNetworkAdapter::classIsAdapterClass(nullptr));
}

}  // namespace
