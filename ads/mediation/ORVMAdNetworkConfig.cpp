/*
 * Turns one network's dictionary from the mediation response into a config object and picks the
 * adapter class that will serve it. The identifier is checked first, since without one no object
 * is made; the other fields are then copied in, and the adapter list is searched last. A failed
 * search still yields the object, with the error handed back beside it.
 */
#include "ads/mediation/ORVMAdNetworkConfig.h"

#include <vector>

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/mediation/ORVMJSONValues.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

template <class T>
std::shared_ptr<T> copied(const std::shared_ptr<T>& value) {
  // The cast is unchecked, so it relies on the copy having the same class as the original. Copying
  // keeps later changes to the caller's collections out of the config.
  return std::static_pointer_cast<T>(ORVMDeepCopy(value));
}

std::string joined(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

}  // namespace

std::shared_ptr<ORVMAdNetworkConfig> ORVMAdNetworkConfig::initWithDictionary(const NSDictionary& dictionary,
                                                                           std::shared_ptr<NSError>* error) {
  // Callers may pass null for the error, so each write to it is guarded. Clearing it first keeps
  // an old error from looking like a new one.
  if (error) *error = nullptr;
  id identifier = dictionary.objectForKey("id");
  std::string networkID;
  if (!identifier) {
    if (error) {
      *error = ORVRequestError::errorWithCode(
          kORVErrorMediationDataError,
          "The OrvMob Mediation response was invalid: An ad network config has no network ID.");
    }
    return nullptr;
  }
  if (auto string = as<NSString>(identifier)) {
    networkID = string->str();
  } else if (auto number = as<NSNumber>(identifier)) {
    // A numeric identifier is accepted as text: 42 becomes "42".
    networkID = number->stringValue();
  } else {
    if (error) {
      *error = ORVRequestError::errorWithCode(
          kORVErrorMediationDataError,
          "The OrvMob Mediation response was invalid: An ad network config has an invalid network ID.");
    }
    return nullptr;
  }

  auto config = std::make_shared<ORVMAdNetworkConfig>();
  config->networkID_ = std::move(networkID);
  config->setCredentials(orv_objectForKey<NSDictionary>(dictionary, "data"));
  config->setExtras(orv_objectForKey<NSDictionary>(dictionary, "extras"));
  config->setAd(orv_objectForKey<NSDictionary>(dictionary, "ad"));
  // Takes a value of any class through its description, so a number works as well as a string; a
  // missing key leaves the allocation ID unset.
  if (id allocation = dictionary.objectForKey("allocation_id")) config->allocationID_ = allocation->description();
  config->setImpressionURLs(orv_objectForKey<NSArray>(dictionary, "imp_urls"));
  config->setAdapterList(orv_objectForKey<NSArray>(dictionary, "adapters"));
  // Must follow setAdapterList, because the search reads the stored list. Its error does not stop
  // the config from being returned, so a caller that needs an adapter checks adapterClass as well.
  auto adapterError = config->chooseAdapterClass();
  if (error) *error = adapterError;
  return config;
}

// Walks the list in order and takes the first class that has the current API and is registered as
// an adapter. For example, with an old adapter A followed by a current adapter B, B is chosen, yet
// an error naming A is still returned; with B first, the search ends before A is seen and there is
// no error.
std::shared_ptr<NSError> ORVMAdNetworkConfig::chooseAdapterClass() {
  std::vector<std::string> oldAdapters;
  if (adapterList_) {
    for (const auto& entry : *adapterList_) {
      auto name = as<NSString>(entry);
      const NSClass* cls = name ? NSClassFromString(name->str()) : nullptr;
      // Entries that are not strings, or that name no class in this program, are passed over
      // without a report of their own.
      if (!cls) continue;
      if (!ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(cls)) {
        oldAdapters.push_back(cls->name());
        continue;
      }
      // A class that has the selector but is not in the registry is skipped silently, since no
      // adapter could be made of it.
      if (ORVMAdNetworkAdapter::classIsAdapterClass(cls)) {
        adapterClass_ = cls;
        break;
      }
    }
  }
  if (!oldAdapters.empty()) {
    // The extra sentence appears only when no later entry could take the old adapter's place.
    std::string suffix = adapterClass_ ? "" : " No valid adapters found for this ad network.";
    std::string message =
        oldAdapters.size() == 1
            ? stringWithFormat("Ad network adapter %@ implements an old API. Please update the adapter.%@",
                               oldAdapters.front(), suffix)
            : stringWithFormat("Ad network adapters (%@) implement an old API. Please update the adapters.%@",
                               joined(oldAdapters, ", "), suffix);
    return ORVRequestError::errorWithCode(kORVErrorMediationAdapterError, message);
  }
  // Reached only when no old adapter was met, so old adapters are reported in preference to this
  // error.
  if (!adapterClass_) {
    return ORVRequestError::errorWithCode(
        kORVErrorMediationAdapterError,
        stringWithFormat("Cannot find an ad network adapter with the name(s): %@. Remember to link all required ad "
                         "network adapters and SDKs, and set -ObjC in the 'Other Linker Flags' setting of your build "
                         "target.",
                         adapterList_));
  }
  return nullptr;
}

void ORVMAdNetworkConfig::setCredentials(const std::shared_ptr<NSDictionary>& credentials) {
  credentials_ = copied(credentials);
}

void ORVMAdNetworkConfig::setExtras(const std::shared_ptr<NSDictionary>& extras) { extras_ = copied(extras); }

void ORVMAdNetworkConfig::setAd(const std::shared_ptr<NSDictionary>& ad) { ad_ = copied(ad); }

void ORVMAdNetworkConfig::setAdapterList(const std::shared_ptr<NSArray>& adapterList) {
  adapterList_ = copied(adapterList);
}

void ORVMAdNetworkConfig::setImpressionURLs(const std::shared_ptr<NSArray>& impressionURLs) {
  impressionURLs_ = copied(impressionURLs);
}

std::optional<std::string> ORVMAdNetworkConfig::publisherID() const {
  if (!credentials_) return std::nullopt;
  // Uses the description, so a numeric "pubid" is returned as text too.
  if (id pubid = credentials_->objectForKey("pubid")) return pubid->description();
  return std::nullopt;
}

std::string ORVMAdNetworkConfig::description() const {
  id adapter = adapterClass_ ? NSStr(adapterClass_->name()) : nullptr;
  auto pubid = publisherID();
  // Prints the publisher ID alone when there is one, and the whole credentials dictionary
  // otherwise.
  id data = pubid ? id(NSStr(*pubid)) : id(credentials_);
  return stringWithFormat("networkID:%@ adapter:%@ data:%@", networkID_, adapter, data);
}
