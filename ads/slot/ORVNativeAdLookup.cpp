/*
 * Maps an ad type string, or a format name with a template number, to the descriptor of the native
 * ad class that handles it. Both functions search constant maps built on their first call and hand
 * out pointers to the descriptors, so a miss is a null pointer. Only the lookup by ad type can
 * also explain the miss through an error.
 */
#include "ads/slot/ORVNativeAdLookup.h"

#include <map>
#include <utility>

#include "ads/foundation/ORVInternalError.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVNativeAppInstallAd.h"
#include "ads/slot/ORVNativeContentAd.h"
#include "platform/foundation/NSFormat.h"

const char* const ORVNativeAdTypeContent = "1";
const char* const ORVNativeAdTypeAppInstall = "2";

const ORVAdLoadingClass* ORVNativeAdClassForFormat(const std::string& adType, NSErrorPtr* error) {
  static const std::map<std::string, const ORVAdLoadingClass*> adTypes = {
      {ORVNativeAdTypeContent, &ORVAdLoadingClassOf<ORVNativeContentAd>()},
      {ORVNativeAdTypeAppInstall, &ORVAdLoadingClassOf<ORVNativeAppInstallAd>()},
  };
  if (const auto found = adTypes.find(adType); found != adTypes.end()) return found->second;
  if (error) {
    *error = orv_errorWithDomain(ORVRequestErrorDomain, kORVErrorInvalidArgument,
                                 stringWithFormat("Invalid ad format requested: \"%@\".", adType));
  }
  return nullptr;
}

const ORVAdLoadingClass* ORVNativeAdClassForTemplate(const std::string& format, long long templateID) {
  static const std::map<std::pair<std::string, std::string>, const ORVAdLoadingClass*> templates = {
      {{"native", "1"}, &ORVAdLoadingClassOf<ORVNativeContentAd>()},
      {{"native", "2"}, &ORVAdLoadingClassOf<ORVNativeAppInstallAd>()},
  };
  // The number becomes decimal text to match the string keys: "native" with 2 looks up {"native",
  // "2"} and finds the app-install class, while "native" with 3 finds nothing.
  const auto found = templates.find({format, std::to_string(templateID)});
  return found == templates.end() ? nullptr : found->second;
}
