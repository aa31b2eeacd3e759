/*
 * Checks which registered classes count as mediation adapters and that the registry's answers
 * agree with each other: the list of names, the class checks and the making of an instance. The
 * small classes below cover a full adapter, a subclass that inherits its conformance, a class that
 * only names the protocol, and one unrelated to it. They are registered at namespace scope, so
 * they are known before a test runs; ScriptedAdapter and PretendAdapter are looked up by name as
 * well.
 */
#include <gtest/gtest.h>

#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "platform/foundation/NSString.h"
#include "tests/ads/mediation/MediationTestDoubles.h"

namespace {

class TestAdapter : public NSObject, public ORVMAdNetworkAdapterProtocol {
 public:
  NS_DECLARE_CLASS(TestAdapter)
  static std::string adapterVersion() { return "2.1.0"; }
  // An optional class method: ScriptedAdapter does not answer it, so callers have to ask
  // respondsToClassSelector first.
  static std::optional<std::string> networkExtrasClass() { return "TestAdapterExtras"; }

  // The instance methods do nothing because these tests only make adapters and never ask one for
  // an ad.
  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>&) override {}
  void getBannerWithSize(ORVMAdSize) override {}
  void getInterstitial() override {}
  void stopBeingDelegate() override {}
  bool isBannerAnimationOK(long long) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>&) override {}
};
// Declares nothing but its own version, so its conformance can only come from TestAdapter.
class TestAdapterSubclass : public TestAdapter {
 public:
  NS_DECLARE_CLASS(TestAdapterSubclass)
  static std::string adapterVersion() { return "2.1.1"; }
};
class TestOldAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(TestOldAdapter)
};
class TestBystander : public NSObject {
 public:
  NS_DECLARE_CLASS(TestBystander)
};

ORVM_REGISTER_ADAPTER_CLASS(TestAdapter);
// The second argument names the superclass, which is how conformance is found through the parent.
ORVM_REGISTER_ADAPTER_CLASS(TestAdapterSubclass, TestAdapter);
// The protocol is listed by name only; the C++ type does not derive from
// ORVMAdNetworkAdapterProtocol, so no adapter can be made from it.
NS_REGISTER_CLASS(NSClassDescription::of<TestOldAdapter>().protocols({kORVMAdNetworkAdapterProtocol}));
NS_REGISTER_CLASS(NSClassDescription::of<TestBystander>());

TEST(AdapterRegistry, ListsEveryAdapterClassOnce) {
  auto names = ORVMAdNetworkAdapter::availableAdapterNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->count("TestAdapter"));
  EXPECT_TRUE(names->count("ScriptedAdapter"));
  // A subclass conforms through its superclass without naming the protocol.
  EXPECT_TRUE(names->count("TestAdapterSubclass"));
  EXPECT_TRUE(NSClassFromString("TestAdapterSubclass")->conformsToProtocol(kORVMAdNetworkAdapterProtocol));
  // Names registered by hand make no adapter: a connector could not make one.
  EXPECT_FALSE(names->count("TestOldAdapter"));
  EXPECT_FALSE(names->count("PretendAdapter"));
  EXPECT_FALSE(names->count("TestBystander"));
  // Asking again gives an equal answer.
  EXPECT_EQ(ORVMAdNetworkAdapter::availableAdapterNames(), names);
}

TEST(AdapterRegistry, WhatTheRegistryAcceptsIsWhatAConnectorCanMake) {
  struct {
    const char* name;
    bool adapter;
    // A separate question from being an adapter: PretendAdapter passes this check and is still
    // refused as an adapter.
    bool currentAPI;
  } cases[] = {
      {"TestAdapter", true, true},        {"TestAdapterSubclass", true, true}, {"ScriptedAdapter", true, true},
      {"PretendAdapter", false, true},    {"TestOldAdapter", false, false},    {"TestBystander", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NSClass* cls = NSClassFromString(c.name);
    ASSERT_TRUE(cls);
    EXPECT_EQ(ORVMAdNetworkAdapter::classIsAdapterClass(cls), c.adapter);
    EXPECT_EQ(ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(cls), c.currentAPI);
    // Making an instance must succeed exactly where classIsAdapterClass says yes; otherwise a
    // network could be accepted and then have no adapter to run.
    EXPECT_EQ(ORVMAdNetworkAdapter::adapterOfClass(cls) != nullptr, c.adapter);
  }
  EXPECT_FALSE(ORVMAdNetworkAdapter::classIsAdapterClass(nullptr));
  EXPECT_FALSE(ORVMAdNetworkAdapter::adapterOfClass(nullptr));
  auto made = ORVMAdNetworkAdapter::adapterOfClass(NSClassFromString("TestAdapterSubclass"));
  // The cast shows that the named class itself was made and not its registered superclass.
  EXPECT_TRUE(std::dynamic_pointer_cast<TestAdapterSubclass>(made));
}

TEST(AdapterRegistry, AdapterClassesTellTheirVersionAndExtrasClass) {
  auto text = [](const char* name, const char* selector) {
    // The static C++ methods are reached by selector name and their text arrives as an NSString;
    // anything else reads as "(none)".
    auto value = as<NSString>(NSClassFromString(name)->performClassSelector(selector));
    return value ? value->str() : std::string("(none)");
  };
  EXPECT_EQ(text("TestAdapter", "adapterVersion"), "2.1.0");
  EXPECT_EQ(text("TestAdapterSubclass", "adapterVersion"), "2.1.1");
  EXPECT_EQ(text("ScriptedAdapter", "adapterVersion"), "1.0.0");
  EXPECT_EQ(text("TestAdapter", "networkExtrasClass"), "TestAdapterExtras");
  EXPECT_FALSE(NSClassFromString("ScriptedAdapter")->respondsToClassSelector("networkExtrasClass"));
}

}  // namespace
