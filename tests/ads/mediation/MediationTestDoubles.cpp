/*
 * Implements the scripted adapter, the ping recorder and the helpers that the mediation tests
 * share. An adapter enters itself in a process-wide list when it is given its connector, and the
 * test finds it there. A request then reads the publisher id from the connector and delivers,
 * fails or stays silent; a test can also call the deliver and fail methods itself later.
 */
#include "tests/ads/mediation/MediationTestDoubles.h"

#include <algorithm>

#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMAdManager.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSJSONSerialization.h"

ORVM_REGISTER_ADAPTER_CLASS(ScriptedAdapter);
NS_REGISTER_CLASS(NSClassDescription::of<PretendAdapter>()
                      .protocols({kORVMAdNetworkAdapterProtocol})
                      .instanceSelectors({"getBannerWithSize:"}));

// Holds weak pointers, so the list keeps no adapter alive. Its size still counts adapters already
// destroyed, and last() can be null although the list is not empty.
std::vector<std::weak_ptr<ScriptedAdapter>>& ScriptedAdapter::made() {
  static std::vector<std::weak_ptr<ScriptedAdapter>> adapters;
  return adapters;
}

std::shared_ptr<ScriptedAdapter> ScriptedAdapter::last() { return made().empty() ? nullptr : made().back().lock(); }

void ScriptedAdapter::initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) {
  connector_ = connector;
  made().push_back(self<ScriptedAdapter>());
}

// A connector that is gone or has no publisher id gives "", which matches no scripted name, so the
// adapter just waits.
std::string ScriptedAdapter::behaviour() const {
  auto connector = this->connector();
  return connector ? connector->publisherId().value_or("") : "";
}

// Returned by reference so that a test can set it back to 0; clearing made() does not touch it.
int& ScriptedAdapter::mostRequestCallsAtOnce() {
  static int most = 0;
  return most;
}

// underWay counts calls that have not yet returned. If a failure callback asks the next adapter
// before it returns, the inner call raises the count to 2 and the maximum records it; calls made
// one after another never get past 1.
void ScriptedAdapter::getBannerWithSize(ORVMAdSize size) {
  static int underWay = 0;
  mostRequestCallsAtOnce() = std::max(mostRequestCallsAtOnce(), ++underWay);
  requestedSize = size;
  std::string what = behaviour();
  if (what == "fill") deliverBanner();
  if (what == "nofill") failBanner(kORVErrorNoFill);
  if (what == "error") failBanner(kORVErrorNetworkError);
  --underWay;
}

// Only "fill" is scripted for interstitials; "nofill" and "error" leave the request waiting.
void ScriptedAdapter::getInterstitial() {
  if (behaviour() == "fill") deliverInterstitial();
}

void ScriptedAdapter::deliverBanner() {
  // The local shared pointer keeps the connector alive during the callback. After
  // stopBeingDelegate nothing is sent.
  if (auto connector = this->connector(); connector && !stopped) connector->adapterDidReceiveAdView(this, view);
}

void ScriptedAdapter::failBanner(long long code) {
  if (auto connector = this->connector(); connector && !stopped) {
    connector->adapterDidFailAd(this, ORVRequestError::errorWithCode(code));
  }
}

void ScriptedAdapter::deliverInterstitial() {
  if (auto connector = this->connector(); connector && !stopped) {
    connector->adapterDidReceiveInterstitial(this, interstitialObject);
  }
}

// The pinger captures this, so the destructor has to remove it. Use one recorder at a time, since
// a second one replaces the first one's pinger.
PingRecorder::PingRecorder() {
  ORVMAdManager::setURLPinger([this](const NSURLPtr& url) { urls.push_back(url->absoluteString()); });
}

PingRecorder::~PingRecorder() { ORVMAdManager::setURLPinger(nullptr); }

// A hit counts only at the start or after '?' or '&'. For key "id" in "xid=1&id=2" the hit at 1
// follows an 'x' and is skipped; the one at 6 gives "2".
std::string queryValue(const std::string& url, const std::string& key) {
  std::string needle = key + "=";
  for (std::size_t at = url.find(needle); at != std::string::npos; at = url.find(needle, at + 1)) {
    if (at == 0 || url[at - 1] == '?' || url[at - 1] == '&') {
      std::size_t start = at + needle.size();
      // Without a further '&' the length comes out very large and substr stops at the end of the
      // text. The value is not percent-decoded.
      return url.substr(start, url.find('&', start) - start);
    }
  }
  return "";
}

std::shared_ptr<NSDictionary> responseDictionary(const std::string& json) {
  return as<NSDictionary>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(json)));
}
