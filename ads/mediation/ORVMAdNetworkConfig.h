#pragma once
// One ad network of a mediation response: its identifier, credentials,
// extras, ad object, ping templates and the adapter class chosen for it.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

class ORVMAdNetworkConfig : public NSObject {
 public:
  // Nothing, with a code 7 error, when the network has no usable "id". A
  // network whose adapters are missing or old comes back together with a
  // code 8 error; it stays usable by the other networks' waterfall.
  static std::shared_ptr<ORVMAdNetworkConfig> initWithDictionary(const NSDictionary& dictionary,
                                                                 std::shared_ptr<NSError>* error);

  NS_DECLARE_CLASS(ORVMAdNetworkConfig)
  std::string description() const override;

  const std::string& networkID() const { return networkID_; }
  void setNetworkID(std::string networkID) { networkID_ = std::move(networkID); }
  std::shared_ptr<NSDictionary> credentials() const { return credentials_; }
  void setCredentials(const std::shared_ptr<NSDictionary>& credentials);
  std::shared_ptr<NSDictionary> extras() const { return extras_; }
  void setExtras(const std::shared_ptr<NSDictionary>& extras);
  std::shared_ptr<NSDictionary> ad() const { return ad_; }
  void setAd(const std::shared_ptr<NSDictionary>& ad);
  std::shared_ptr<NSArray> adapterList() const { return adapterList_; }
  void setAdapterList(const std::shared_ptr<NSArray>& adapterList);
  const NSClass* adapterClass() const { return adapterClass_; }
  void setAdapterClass(const NSClass* adapterClass) { adapterClass_ = adapterClass; }
  const std::optional<std::string>& allocationID() const { return allocationID_; }
  void setAllocationID(std::optional<std::string> allocationID) { allocationID_ = std::move(allocationID); }
  std::shared_ptr<NSArray> impressionURLs() const { return impressionURLs_; }
  void setImpressionURLs(const std::shared_ptr<NSArray>& impressionURLs);
  // The credentials' "pubid".
  std::optional<std::string> publisherID() const;

 private:
  // The error of a network whose adapters are missing or implement an older
  // protocol; nothing when an adapter class was chosen cleanly.
  std::shared_ptr<NSError> chooseAdapterClass();

  std::string networkID_;
  std::shared_ptr<NSDictionary> credentials_;
  std::shared_ptr<NSDictionary> extras_;
  std::shared_ptr<NSDictionary> ad_;
  std::shared_ptr<NSArray> adapterList_;
  const NSClass* adapterClass_ = nullptr;
  std::optional<std::string> allocationID_;
  std::shared_ptr<NSArray> impressionURLs_;
};
