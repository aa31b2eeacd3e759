/*
 * Turns the targeting, test, mediation and format settings of one request into the key/value
 * dictionary that an ad request carries. The setters mostly just store values; parameters() reads
 * them later through the string helpers, starting from the device's dictionary and adding the
 * signal encoder's entry. Network extras sit in a map keyed by class name, and reading the
 * additional parameters can remove an entry, so the order of such reads matters. copyInto() gives
 * another request its own containers, and constructing the first request triggers set-up for the
 * whole process.
 */
#include "ads/slot/ORVRequest.h"

#include <ctime>
#include <mutex>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/slot/ORVEarlyActivities.h"
#include "ads/slot/ORVSignals.h"
#include "ads/web/ORVSDKVersion.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSFormat.h"

namespace {

// Text made only of white space comes back empty, which contentURLString() and addOPMParameters()
// both treat as no value.
std::string trimmed(const std::string& text) {
  return stringByTrimmingCharactersInSet(text, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

}  // namespace

ORVRequest::ORVRequest() { initializeClass(); }

// Every construction calls this, but call_once runs the body for the first request only, and other
// threads wait until it ends. Nothing run inside may construct an ORVRequest: that would enter the
// same flag again and deadlock.
void ORVRequest::initializeClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    ORVRunEarlyActivities();
    std::string identifier = ORVDevice::currentDevice()->deviceIdentifier();
    if (!ORVDevice::isOSAtLeastMajor(6, 0, 0)) {
      ORVMacros::pubLog("Test ads are only available on iOS 6+.");
    } else if (identifier.empty()) {
      ORVMacros::pubLog(
          "Advertising tracking may be disabled. To get test ads on this device, enable advertising tracking.");
    } else {
      ORVMacros::pubLog(stringWithFormat("To get test ads on this device, call: request.testDevices = @[ %@ ];",
                                         stringWithFormat("@\"%@\"", identifier)));
    }
  });
}

const std::string& ORVRequest::sdkVersion() {
  static const std::string version = ORVSDKVersionString();
  return version;
}

// Gives "-rc.1". The dash belongs to the suffix, so emptying the literal would remove the
// separator too.
const std::string& ORVRequest::sdkVersionIdentifiers() {
  static const std::string identifiers = [] {
    std::string text = "rc.1";
    return text.empty() ? std::string() : stringWithFormat("-%@", text);
  }();
  return identifiers;
}

const std::string& ORVRequest::sdkVersionMetadata() {
  static const std::string metadata = [] {
    std::string text = "5400";
    return text.empty() ? std::string() : stringWithFormat("+%@", text);
  }();
  return metadata;
}

// Each suffix brings its own separator: an sdkVersion() of "1.2.3" would give "1.2.3-rc.1+5400".
// The text is built once, so the returned reference stays valid.
const std::string& ORVRequest::extendedSDKVersionNumber() {
  static const std::string version =
      stringWithFormat("%@%@%@", sdkVersion(), sdkVersionIdentifiers(), sdkVersionMetadata());
  return version;
}

// Matching is exact, including case: "AdSense" gives 0, just as an empty text does.
long ORVRequest::requestTypeFromString(const std::string& text) {
  if (text == "orvmob") return 2;
  if (text == "xfp") return 3;
  if (text == "adsense") return 1;
  return 0;
}

std::shared_ptr<ORVRequest> ORVRequest::copy() const {
  auto other = std::make_shared<ORVRequest>();
  copyInto(*other);
  return other;
}

// A field added to the class has to be added here as well, or copies silently fall back to its
// default.
void ORVRequest::copyInto(ORVRequest& other) const {
  other.testDevices_ = testDevices_ ? testDevices_->copy() : nullptr;
  other.testing_ = testing_;
  other.formatParameters_ = formatParameters_ ? formatParameters_->copy() : nullptr;
  // The copy gets its own map, so when reading one request consumes a one-use entry, the other
  // request still has it.
  other.networkExtrasMap_ = networkExtrasMap_->mutableCopy();
  other.mediationExtras_ = mediationExtras_ ? mediationExtras_->copy() : nullptr;
  other.privateMediationExtras_ = privateMediationExtras_ ? privateMediationExtras_->copy() : nullptr;
  other.gender_ = gender_;
  other.birthday_ = birthday_ ? std::make_shared<NSDate>(birthday_->timeIntervalSinceReferenceDate()) : nullptr;
  other.location_ = location_ ? location_->copy() : nullptr;
  // With a separate array, addKeyword() on one request leaves the other's keywords alone.
  other.keywords_ = keywords_ ? keywords_->mutableCopy() : nullptr;
  // Sharing the number is enough, because tagForChildDirectedTreatment() replaces the pointer and
  // leaves the old number unchanged.
  other.childDirectedTreatment_ = childDirectedTreatment_;
  other.contentURL_ = contentURL_;
  other.responseType_ = responseType_;
}

std::string ORVRequest::description() const {
  std::string genderPart = gender_ == kORVGenderMale ? "\ngender:Male" : gender_ == kORVGenderFemale ? "\ngender:Female" : "";
  std::string birthdayPart = birthday_ ? stringWithFormat("\nbirthday:%@", birthday_) : "";
  std::string locationPart = location_ ? stringWithFormat("\nlocation:%@", location_) : "";
  std::string keywordsPart = keywords_ ? stringWithFormat("\nkeywords:%@", keywords_) : "";
  // The cast is needed because this read can remove a one-use entry from the map. After such a
  // description, parameters() no longer finds those extras.
  auto additional = const_cast<ORVRequest*>(this)->additionalParameters();
  std::string additionalPart = additional ? stringWithFormat("\nadditionalParameters:%@", additional) : "";
  return stringWithFormat("<%@ %p: %@%@%@%@%@>", className(), static_cast<const void*>(this), genderPart, birthdayPart,
                          locationPart, keywordsPart, additionalPart);
}

void ORVRequest::registerAdNetworkExtras(const std::shared_ptr<ORVAdNetworkExtras>& extras) {
  if (!extras) {
    ORVMacros::pubLog(stringWithFormat("Must specify extras for %@.", "registerAdNetworkExtras:"));
    return;
  }
  // The key is the object's own class name, the same text that the lookups for "OPMExtras" and
  // "ORVOrvMobExtras" use.
  networkExtrasMap_->setObjectForKey(extras, extras->className());
}

std::shared_ptr<ORVAdNetworkExtras> ORVRequest::adNetworkExtrasFor(const std::string& className) const {
  return as<ORVAdNetworkExtras>(networkExtrasMap_->objectForKey(className));
}

void ORVRequest::removeAdNetworkExtrasFor(const std::string& className) { networkExtrasMap_->removeObjectForKey(className); }

// Only looks: unlike networkExtrasAdditionalParameters(), it leaves a one-use entry in the map.
std::shared_ptr<ORVOrvMobExtras> ORVRequest::networkExtras() const {
  if (auto opm = as<ORVOrvMobExtras>(adNetworkExtrasFor("OPMExtras"))) return opm;
  return as<ORVOrvMobExtras>(adNetworkExtrasFor("ORVOrvMobExtras"));
}

// Registered OPM extras settle the answer even when their parameters are null; the client's own
// are not tried then. A "_useOnce" in the OPM parameters has no effect here, as that branch
// returns before the check.
std::shared_ptr<NSDictionary> ORVRequest::networkExtrasAdditionalParameters() {
  if (auto opm = as<ORVOrvMobExtras>(adNetworkExtrasFor("OPMExtras"))) return opm->additionalParameters();
  auto own = as<ORVOrvMobExtras>(adNetworkExtrasFor("ORVOrvMobExtras"));
  if (!own) return nullptr;
  auto parameters = own->additionalParameters();
  if (parameters) {
    auto useOnce = as<NSNumber>(parameters->objectForKey("_useOnce"));
    // The local pointer keeps the dictionary alive after its entry is gone, so this call still
    // returns it and the next one finds nothing.
    if (useOnce && useOnce->boolValue()) removeAdNetworkExtrasFor("ORVOrvMobExtras");
  }
  return parameters;
}

// Replaces whatever was set before under the same class name. While OPM extras are registered,
// reads return theirs and not these.
void ORVRequest::setAdditionalParameters(const std::shared_ptr<NSDictionary>& parameters) {
  auto extras = std::make_shared<ORVOrvMobExtras>();
  extras->setAdditionalParameters(parameters);
  registerAdNetworkExtras(extras);
}

std::optional<std::string> ORVRequest::genderString() const {
  if (gender_ == kORVGenderMale) return "1";
  if (gender_ == kORVGenderFemale) return "2";
  return std::nullopt;
}

// Stores local midnight of the given day. For month 3, day 5, year 1990 the fields become tm_mon
// 2, tm_mday 5 and tm_year 90, since tm counts months from 0 and years from 1900. mktime carries
// over days past the month's end, so 31 April becomes 1 May.
void ORVRequest::setBirthdayWithMonthDayYear(long month, long day, long year) {
  std::tm components{};
  components.tm_year = static_cast<int>(year - 1900);
  components.tm_mon = static_cast<int>(month - 1);
  components.tm_mday = static_cast<int>(day);
  // A negative value makes mktime work out for itself whether daylight saving applies on that
  // date.
  components.tm_isdst = -1;
  std::time_t seconds = std::mktime(&components);
  birthday_ = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(seconds));
}

// Uses local time to match setBirthdayWithMonthDayYear(); in UTC, midnight in a zone east of
// Greenwich would read as the day before. 5 March 1990 gives "19900305".
std::optional<std::string> ORVRequest::birthdayString() const {
  if (!birthday_) return std::nullopt;
  auto seconds = static_cast<std::time_t>(birthday_->timeIntervalSince1970());
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return std::string(text);
}

std::optional<std::string> ORVRequest::contentURLString() const {
  if (!contentURL_) return std::nullopt;
  std::string text = trimmed(*contentURL_);
  if (text.empty()) return std::nullopt;
  return text;
}

// Both location setters write the same field, so the last call wins, whichever form it uses.
void ORVRequest::setLocationWithLatitude(double latitude, double longitude, double accuracy) {
  location_ = ORVLocation::locationWithLatitude(latitude, longitude, accuracy);
}

void ORVRequest::setLocationWithDescription(const std::string& description) {
  location_ = ORVLocation::locationWithDescription(description);
}

void ORVRequest::addKeyword(const std::string& keyword) {
  if (keyword.empty()) return;
  // The array is made on the first keyword, so a request without any has a null pointer and sends
  // no "kw". An array passed to setKeywords() is shared with its caller, who sees the additions
  // made here.
  if (!keywords_) keywords_ = NSMutableArray::array();
  keywords_->addObject(NSStr(keyword));
}

// There are three states: null until this is called, which sends no tag, then "1" for true or "0"
// for false.
void ORVRequest::tagForChildDirectedTreatment(bool childDirected) {
  childDirectedTreatment_ = NSNumber::numberWithBool(childDirected);
}

// The class is looked up by name at run time, so the client links without that library. The
// selector is checked before it is performed, so a class lacking it yields null.
std::shared_ptr<NSDictionary> ORVRequest::analyticsIDs() const {
  const NSClass* analytics = NSClassFromString("OAIOrvMobInfo");
  if (!analytics || !analytics->respondsToClassSelector("orvMobInfo")) return nullptr;
  return as<NSDictionary>(analytics->performClassSelector("orvMobInfo"));
}

bool ORVRequest::isATestDevice() const {
  std::string identifier = ORVDevice::isOSAtLeastMajor(6, 0, 0) ? ORVDevice::currentDevice()->deviceIdentifier() : "";
  if (!testDevices_) return false;
  for (const id& entry : *testDevices_) {
    auto text = as<NSString>(entry);
    // Empty entries must be skipped: the identifier is itself empty below iOS 6, and two empty
    // texts would otherwise count as a match.
    if (text && !text->str().empty() && text->str() == identifier) return true;
  }
  return false;
}

void ORVRequest::addOPMParameters(NSMutableDictionary& parameters) const {
  auto opm = as<OPMExtras>(adNetworkExtrasFor("OPMExtras"));
  if (!opm || !opm->publisherProvidedID()) return;
  std::string identifier = trimmed(*opm->publisherProvidedID());
  if (!identifier.empty()) parameters.setObjectForKey(NSStr(identifier), "ppid");
}

// Later steps overwrite earlier ones that use the same key, so the order counts where keys could
// meet. Not const, because collecting the extras may consume them.
std::shared_ptr<NSDictionary> ORVRequest::parameters() {
  auto device = ORVDevice::currentDevice();
  auto result = device->parameters();
  if (auto names = ORVMAdNetworkAdapter::availableAdapterNames()) {
    auto adapters = NSMutableArray::array();
    for (const auto& name : *names) adapters->addObject(NSStr(name));
    result->setObjectForKey(adapters->copy(), "adapters");
  }
  result->setObjectForKey(NSStr(sdkVersion()), "js");
  if (auto net = device->network()->networkTypeString()) result->setObjectForKey(NSStr(*net), "net");
  if (testing_) result->setObjectForKey(NSStr("1"), "testing");
  if (isATestDevice()) result->setObjectForKey(NSStr("on"), "adtest");
  // One-use extras leave the request here, so a second parameters() call on the same request has
  // no such "extras" entry.
  orv_setIfNotNilObject(*result, additionalParameters(), "extras");
  orv_setIfNotNilObject(*result, mediationExtras_, "mediation_extras");
  if (auto gender = genderString()) result->setObjectForKey(NSStr(*gender), "cust_gender");
  if (auto age = birthdayString()) result->setObjectForKey(NSStr(*age), "cust_age");
  if (keywords_) result->setObjectForKey(keywords_->copy(), "kw");
  if (childDirectedTreatment_) {
    result->setObjectForKey(NSStr(childDirectedTreatment_->boolValue() ? "1" : "0"), "tag_for_child_directed_treatment");
  }
  if (auto url = contentURLString()) result->setObjectForKey(NSStr(*url), "url");
  if (location_) orv_setIfNotNilObject(*result, location_->dictionaryRepresentation(), "uule");
  orv_setIfNotNilObject(*result, analyticsIDs(), "analytics_join_id");

  // Has to come before the fill call, because the built-in encoder writes the version into the
  // text it produces.
  ORVSignalsSetSDKVersion(sdkVersion());
  std::string signal;
  if (ORVSignalsFillRequestParameter(signal)) {
    // Splits at each "=": "ms=abc" gives "ms" and "abc". Only the first two pieces are used, so
    // "a=b=c" would keep just "b"; the built-in encoder strips its "=" padding and so loses
    // nothing.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
      std::size_t at = signal.find('=', start);
      parts.push_back(signal.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + 1;
    }
    // A signal without "=" makes a single piece and adds nothing, and neither does one with an
    // empty key or value.
    if (parts.size() >= 2 && !parts[0].empty() && !parts[1].empty()) {
      result->setObjectForKey(NSStr(parts[1]), parts[0]);
    }
  }
  addOPMParameters(*result);

  // Entries that are not dictionaries or have no "format" are skipped without leaving a stray
  // comma: formats "a" and "b" around such an entry give "a,b".
  if (formatParameters_) {
    std::string templates;
    for (const id& entry : *formatParameters_) {
      auto dictionary = as<NSDictionary>(entry);
      auto format = dictionary ? dictionary->objectForKey("format") : nullptr;
      if (!format) continue;
      if (!templates.empty()) templates += ",";
      templates += format->description();
    }
    // The two keys travel together: without a format, or with a response type of 0, neither is
    // sent.
    if (!templates.empty() && responseType_ != 0) {
      result->setObjectForKey(NSStr(templates), "native_templates");
      result->setObjectForKey(NSNumber::numberWithLongLong(responseType_), "native_version");
    }
  }
  return result;
}
