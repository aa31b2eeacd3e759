#pragma once
// A publisher's description of one ad request: test devices, targeting,
// the child-directed tag and network extras; its parameter dictionary is
// the request part of the ad request.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVLocation.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVNetworkExtras.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

enum ORVGender : long { kORVGenderUnknown = 0, kORVGenderMale = 1, kORVGenderFemale = 2 };

class ORVRequest : public NSObject, public ORVRequestParameterSource {
 public:
  ORVRequest();
  static std::shared_ptr<ORVRequest> request() { return std::make_shared<ORVRequest>(); }

  NS_DECLARE_CLASS(ORVRequest)
  // "<ORVRequest 0x...: ...>" with the gender, birthday, location, keywords
  // and additional parameters that are set (reading the latter consumes
  // one-use extras).
  std::string description() const override;

  // A new request of the same kind with copies of every value; the extras
  // objects themselves are shared.
  virtual std::shared_ptr<ORVRequest> copy() const;

  static const std::string& sdkVersion();
  static const std::string& sdkVersionIdentifiers();
  static const std::string& sdkVersionMetadata();
  static const std::string& extendedSDKVersionNumber();
  // "orvmob" 2, "xfp" 3, "adsense" 1, else 0.
  static long requestTypeFromString(const std::string& text);

  // Replaces an earlier extras object of the same class; no object is
  // published as a mistake and changes nothing.
  void registerAdNetworkExtras(const std::shared_ptr<ORVAdNetworkExtras>& extras);
  std::shared_ptr<ORVAdNetworkExtras> adNetworkExtrasFor(const std::string& className) const;
  void removeAdNetworkExtrasFor(const std::string& className);
  // The OPM extras, else the client's own, else nothing.
  std::shared_ptr<ORVOrvMobExtras> networkExtras() const;
  // The OPM extras' parameters; else the client's own, whose entry goes
  // once its parameters hold a true "_useOnce".
  std::shared_ptr<NSDictionary> networkExtrasAdditionalParameters();
  std::shared_ptr<NSDictionary> additionalParameters() { return networkExtrasAdditionalParameters(); }
  void setAdditionalParameters(const std::shared_ptr<NSDictionary>& parameters);

  std::optional<std::string> genderString() const;
  void setBirthdayWithMonthDayYear(long month, long day, long year);
  // "yyyyMMdd" in the device's time zone.
  std::optional<std::string> birthdayString() const;
  // Without surrounding white space; nothing when that leaves nothing.
  std::optional<std::string> contentURLString() const;
  void setLocationWithLatitude(double latitude, double longitude, double accuracy);
  void setLocationWithDescription(const std::string& description);
  // Non-empty keywords only.
  void addKeyword(const std::string& keyword);
  void tagForChildDirectedTreatment(bool childDirected);
  // What an optional analytics library linked beside the client answers.
  std::shared_ptr<NSDictionary> analyticsIDs() const;
  bool isATestDevice() const;
  std::shared_ptr<NSDictionary> parameters() override;
  void addOPMParameters(NSMutableDictionary& parameters) const;

  bool isTesting() const { return testing_; }
  void setTesting(bool testing) { testing_ = testing; }
  const std::shared_ptr<NSDictionary>& mediationExtras() const { return mediationExtras_; }
  void setMediationExtras(const std::shared_ptr<NSDictionary>& extras) { mediationExtras_ = extras ? extras->copy() : nullptr; }
  const std::shared_ptr<NSArray>& testDevices() const { return testDevices_; }
  void setTestDevices(const std::shared_ptr<NSArray>& devices) { testDevices_ = devices ? devices->copy() : nullptr; }
  long gender() const { return gender_; }
  void setGender(long gender) { gender_ = gender; }
  const std::shared_ptr<NSDate>& birthday() const { return birthday_; }
  void setBirthday(std::shared_ptr<NSDate> birthday) { birthday_ = std::move(birthday); }
  const std::shared_ptr<NSMutableArray>& keywords() const { return keywords_; }
  void setKeywords(std::shared_ptr<NSMutableArray> keywords) { keywords_ = std::move(keywords); }
  const std::optional<std::string>& contentURL() const { return contentURL_; }
  void setContentURL(std::optional<std::string> url) { contentURL_ = std::move(url); }
  const std::shared_ptr<NSMutableDictionary>& networkExtrasMap() const { return networkExtrasMap_; }
  const std::shared_ptr<ORVLocation>& location() const { return location_; }
  void setLocation(std::shared_ptr<ORVLocation> location) { location_ = std::move(location); }
  const std::shared_ptr<NSNumber>& childDirectedTreatment() const { return childDirectedTreatment_; }
  const std::shared_ptr<NSDictionary>& privateMediationExtras() const { return privateMediationExtras_; }
  void setPrivateMediationExtras(const std::shared_ptr<NSDictionary>& extras) {
    privateMediationExtras_ = extras ? extras->copy() : nullptr;
  }
  const std::shared_ptr<NSArray>& formatParameters() const { return formatParameters_; }
  void setFormatParameters(const std::shared_ptr<NSArray>& parameters) {
    formatParameters_ = parameters ? parameters->copy() : nullptr;
  }
  long responseType() const { return responseType_; }
  void setResponseType(long type) { responseType_ = type; }

 protected:
  // Fills a new request with copies of this one's values.
  void copyInto(ORVRequest& other) const;

 private:
  // Once per process: early activities and the test-device hint.
  static void initializeClass();

  bool testing_ = false;
  std::shared_ptr<NSDictionary> mediationExtras_;
  std::shared_ptr<NSArray> testDevices_;
  long gender_ = kORVGenderUnknown;
  std::shared_ptr<NSDate> birthday_;
  std::shared_ptr<NSMutableArray> keywords_;
  std::optional<std::string> contentURL_;
  std::shared_ptr<NSMutableDictionary> networkExtrasMap_ = NSMutableDictionary::dictionary();
  std::shared_ptr<ORVLocation> location_;
  std::shared_ptr<NSNumber> childDirectedTreatment_;
  std::shared_ptr<NSDictionary> privateMediationExtras_;
  std::shared_ptr<NSArray> formatParameters_;
  long responseType_ = 0;
};
