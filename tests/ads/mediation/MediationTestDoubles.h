#pragma once
// A recording ad slot with targeting and scriptable network adapters for the mediation
// tests. An adapter's behaviour is chosen by its network's "pubid".

#include <memory>
#include <string>
#include <vector>

#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "ads/mediation/ORVMConfig.h"
#include "ads/mediation/ORVMTargetingSource.h"
#include "tests/ads/RecordingSlot.h"
#include "platform/foundation/NSURL.h"

// A slot that also answers the adapters' targeting questions.
class TargetingSlot : public RecordingSlot, public ORVMTargetingSource {
 public:
  bool testDevice = false;

  bool requestIsATestDevice() const override { return testDevice; }
  id requestAdNetworkExtrasFor(const std::string&) const override { return nullptr; }
  long long requestGender() const override { return 0; }
  std::shared_ptr<NSDate> requestBirthday() const override { return nullptr; }
  std::shared_ptr<ORVLocation> requestLocation() const override { return nullptr; }
  std::shared_ptr<NSArray> requestKeywords() const override { return nullptr; }
  std::shared_ptr<NSNumber> requestChildDirectedTreatment() const override { return nullptr; }
};

// Its network's "pubid" says what it does when asked: "fill" delivers at
// once, "nofill" fails at once with the client's no-fill error, "error"
// fails with another error, anything else waits for the test to drive it.
class ScriptedAdapter : public NSObject, public ORVMAdNetworkAdapterProtocol {
 public:
  NS_DECLARE_CLASS(ScriptedAdapter)
  static std::string adapterVersion() { return "1.0.0"; }
  // Every adapter made since the last clear, oldest first.
  static std::vector<std::weak_ptr<ScriptedAdapter>>& made();
  static std::shared_ptr<ScriptedAdapter> last();
  // The most request calls of adapters that were under way at once, one
  // inside another, since the last clear.
  static int& mostRequestCallsAtOnce();

  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) override;
  void getBannerWithSize(ORVMAdSize size) override;
  void getInterstitial() override;
  void stopBeingDelegate() override { stopped = true; }
  bool isBannerAnimationOK(long long) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>&) override {
    presented = true;
  }
  bool changeAdSizeTo(ORVMAdSize size) override {
    resizedTo = size;
    return true;
  }

  void deliverBanner();
  void failBanner(long long code);
  void deliverInterstitial();
  std::shared_ptr<ORVMAdNetworkConnectorProtocol> connector() const { return connector_.lock(); }

  bool stopped = false;
  bool presented = false;
  std::optional<ORVMAdSize> requestedSize;
  std::optional<ORVMAdSize> resizedTo;
  std::shared_ptr<UIView> view = std::make_shared<UIView>();
  id interstitialObject = std::make_shared<NSObject>();

 private:
  std::string behaviour() const;
  std::weak_ptr<ORVMAdNetworkConnectorProtocol> connector_;
};

// A class that registered the adapter protocol's name and the banner
// selector by hand, but is no adapter: nothing can make an adapter of it.
class PretendAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(PretendAdapter)
};

// Collects the mediation pings instead of sending them.
class PingRecorder {
 public:
  PingRecorder();
  ~PingRecorder();
  std::vector<std::string> urls;
};

// The query value of a key in a URL text; "" when absent.
std::string queryValue(const std::string& url, const std::string& key);

// A parsed mediation response from JSON text.
std::shared_ptr<NSDictionary> responseDictionary(const std::string& json);
