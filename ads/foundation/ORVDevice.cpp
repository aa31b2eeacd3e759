/*
 * Answers questions about the device, the screen, the system and the audio output, and gathers the
 * answers into the parameters of an ad request. Values treated as fixed are read once and kept in
 * function statics for the life of the process; those that can change, such as orientation, audio
 * route and radio technology, are read on each call. UIKit is asked on the main thread, whichever
 * thread the caller is on. The user agent and the cached advertising identifiers are shared
 * between threads under ownLock_.
 */
#include "ads/foundation/ORVDevice.h"

#include <mutex>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMD5.h"
#include "ads/foundation/ORVMacros.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/services/AVAudioSession.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/SKPaymentQueue.h"
#include "platform/ui/UIApplication.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIScreen.h"

namespace {

// A value read once on the main thread, for the life of the process.
template <class T, class Read>
const T& readOnceOnMainThread(std::once_flag& once, T& value, Read read) {
  // Callers that arrive during the first read wait in call_once until the value is set. The flag
  // and the value must both be statics of the calling method, since a reference to the value is
  // returned.
  std::call_once(once, [&] { ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { value = read(); }); });
  return value;
}

// Takes the digits at the front and ignores the rest: "3b2" gives 3. Text without a leading
// number, or with one too large, makes stoll throw and gives 0.
long long leadingInteger(const std::string& text) {
  try {
    return std::stoll(text);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// Network checking runs for as long as the object lives: it is switched on here and off in the
// destructor.
ORVDevice::ORVDevice()
    : network_(std::make_shared<ORVNetwork>()), telephonyNetworkInfo_(std::make_shared<CTTelephonyNetworkInfo>()) {
  network_->enableNetworkChecking();
}

ORVDevice::~ORVDevice() { network_->disableNetworkChecking(); }

std::shared_ptr<ORVDevice> ORVDevice::currentDevice() {
  // Kept to the very end of the process, like the application record.
  static const auto* device = new std::shared_ptr<ORVDevice>(std::make_shared<ORVDevice>());
  return *device;
}

std::string ORVDevice::osVersion() {
  static std::once_flag once;
  static std::string version;
  return readOnceOnMainThread(once, version, [] { return UIDevice::currentDevice()->systemVersion(); });
}

// Splits the version at its dots and fills in 0 for parts that are not there: "9.3" gives 9, 3 and
// 0. A null output is skipped, and parts after the third are ignored.
void ORVDevice::getOSMajor(long long* major, long long* minor, long long* bugFix) {
  std::vector<std::string> parts;
  std::string version = osVersion();
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  long long* outputs[] = {major, minor, bugFix};
  for (std::size_t i = 0; i < 3; ++i) {
    if (outputs[i]) *outputs[i] = i < parts.size() ? leadingInteger(parts[i]) : 0;
  }
}

bool ORVDevice::isOSAtLeastMajor(long long major, long long minor, long long bug) {
  long long running[3] = {0, 0, 0};
  getOSMajor(&running[0], &running[1], &running[2]);
  const long long wanted[3] = {major, minor, bug};
  for (int i = 0; i < 3; ++i) {
    // The first part that differs decides: 9.3.0 against a wanted 9.2.5 is settled by 3 over 2,
    // and the last part is not looked at. Equal versions count as at least.
    if (running[i] != wanted[i]) return running[i] > wanted[i];
  }
  return true;
}

// Removes the platform name from the SDK name, so "iphoneos9.3" with the platform "iphoneos"
// leaves "9.3". Without an SDK name there is no value, and that answer is kept too.
std::optional<std::string> ORVDevice::baseSDKVersion() {
  static std::once_flag once;
  static std::optional<std::string> version;
  std::call_once(once, [] {
    auto bundle = NSBundle::mainBundle();
    auto sdkName = as<NSString>(bundle->objectForInfoDictionaryKey("DTSDKName"));
    if (!sdkName) return;
    std::string text = sdkName->str();
    // An empty platform name has to be left out: it would be found at every position and erase
    // nothing, so the loop below would never end.
    if (auto platform = as<NSString>(bundle->objectForInfoDictionaryKey("DTPlatformName"));
        platform && !platform->str().empty()) {
      for (std::size_t at; (at = text.find(platform->str())) != std::string::npos;) text.erase(at, platform->str().size());
    }
    version = text;
  });
  return version;
}

// The answer is whether this one path exists, looked up on the first call and kept from then on.
bool ORVDevice::isJailbroken() {
  static const bool jailbroken = NSFileManager::defaultManager()->fileExistsAtPath("/Applications/Cydia.app");
  return jailbroken;
}

std::string ORVDevice::deviceModel() {
  static std::once_flag once;
  static std::string model;
  return readOnceOnMainThread(once, model, [] { return UIDevice::currentDevice()->model(); });
}

std::string ORVDevice::deviceSubmodel() {
  static const std::string machine = UIDevice::machine();
  return machine;
}

// The first preferred language in lower case, so "en-US" becomes "en-us". A change of language is
// not noticed until the next launch.
std::optional<std::string> ORVDevice::locale() {
  static std::once_flag once;
  static std::optional<std::string> value;
  std::call_once(once, [] {
    auto languages = NSUserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
    auto first = languages ? as<NSString>(languages->firstObject()) : nullptr;
    if (first) value = asciiLowercased(first->str());
  });
  return value;
}

double ORVDevice::screenDensity() {
  static std::once_flag once;
  static double density = 1.0;
  return readOnceOnMainThread(once, density, [] { return UIScreen::mainScreen()->scale(); });
}

// Read once, so a later rotation does not swap width and height. Standardizing makes both
// non-negative.
CGRect ORVDevice::standardizedScreenBounds() {
  static std::once_flag once;
  static CGRect bounds;
  return readOnceOnMainThread(once, bounds, [] { return CGRectStandardize(UIScreen::mainScreen()->bounds()); });
}

// Text that makes no URL is answered with false rather than left out, so each string asked about
// has an entry; repeated strings share one.
std::map<std::string, bool> ORVDevice::canOpenURLs(const std::vector<std::string>& urlStrings) const {
  std::map<std::string, bool> answers;
  for (const auto& text : urlStrings) {
    bool canOpen = false;
    if (auto url = NSURL::URLWithString(text)) {
      ORVMacros::runSynchronouslyOnMainThreadWithBlock(
          [&] { canOpen = UIApplication::sharedApplication()->canOpenURL(url); });
    }
    answers[text] = canOpen;
  }
  return answers;
}

// ASIdentifierManager exists from iOS 6 on; before that there is no manager, and
// deviceIdentifier() works with an empty identifier.
std::shared_ptr<ASIdentifierManager> ORVDevice::identifierManager() const {
  return isOSAtLeastMajor(6, 0, 0) ? ASIdentifierManager::sharedManager() : nullptr;
}

// Returns the MD5 text of the advertising identifier, or an empty string when tracking is off or
// there is no identifier. The identifier is read on every call, so a reset or a changed tracking
// setting takes effect at once.
std::string ORVDevice::deviceIdentifier() {
  std::string identifier;
  if (auto manager = identifierManager(); manager && manager->isAdvertisingTrackingEnabled()) {
    if (auto uuid = manager->advertisingIdentifier()) identifier = uuid->UUIDString();
  }
  std::lock_guard guard(ownLock_);
  // The hash is computed again only when the identifier has changed. Both fields are set together
  // under the lock, so they belong to the same identifier.
  if (cachedAdvertisingID_ != identifier) {
    cachedAdvertisingID_ = identifier;
    cachedMD5AdvertisingID_ = identifier.empty() ? std::string() : orv_MD5String(identifier);
  }
  return *cachedMD5AdvertisingID_;
}

unsigned long ORVDevice::audioRoute() const { return audioRouteUsingAVAudioSession(); }

unsigned long ORVDevice::audioRouteUsingAVAudioSession() const {
  auto outputs = AVAudioSession::sharedInstance()->currentRoute().outputs;
  if (outputs.empty()) return ORVAudioRouteNone;
  // Several outputs at once count as other, even when headphones are among them.
  if (outputs.size() > 1) return ORVAudioRouteOther;
  if (outputs[0].portType == AVAudioSessionPortHeadphones) return ORVAudioRouteHeadphones;
  if (outputs[0].portType == AVAudioSessionPortBuiltInSpeaker) return ORVAudioRouteBuiltInSpeaker;
  return ORVAudioRouteOther;
}

bool ORVDevice::isOrientationLandscape() const {
  bool landscape = false;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    landscape = UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication()->statusBarOrientation());
  });
  return landscape;
}

bool ORVDevice::userInterfaceIdiomIsPhone() const {
  bool phone = false;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock(
      [&] { phone = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPhone; });
  return phone;
}

// The radio technology is given only while the network is cellular, so a device on Wi-Fi reports
// none. The telephony property exists from iOS 7 on, hence the version check before it.
std::optional<std::string> ORVDevice::currentRadioAccessTechnology() const {
  if (!isOSAtLeastMajor(7, 0, 0) || network_->networkType() != ORVNetworkTypeWWAN) return std::nullopt;
  return telephonyNetworkInfo_->currentRadioAccessTechnology();
}

// Returns a copy made under the lock, so a caller can keep using it while another thread sets a
// new one.
std::optional<std::string> ORVDevice::userAgentString() const {
  std::lock_guard guard(ownLock_);
  return userAgentString_;
}

// A missing or empty text is ignored, so a known user agent is never erased.
void ORVDevice::setUserAgentString(const std::optional<std::string>& userAgent) {
  if (!userAgent || userAgent->empty()) return;
  std::lock_guard guard(ownLock_);
  userAgentString_ = userAgent;
}

std::optional<std::string> ORVDevice::cachedAdvertisingID() const {
  std::lock_guard guard(ownLock_);
  return cachedAdvertisingID_;
}

std::optional<std::string> ORVDevice::cachedMD5AdvertisingID() const {
  std::lock_guard guard(ownLock_);
  return cachedMD5AdvertisingID_;
}

// Builds a new dictionary on each call. Several keys are present only when they apply, such as
// "ios_jb" and "cap_bs", while "cap_noiap" is always sent as "0" or "1".
std::shared_ptr<NSMutableDictionary> ORVDevice::parameters() {
  auto parameters = NSMutableDictionary::dictionary();
  // An iPad that reports the phone idiom is running an iPhone application in compatibility mode.
  if (deviceModel() == "iPad" && userInterfaceIdiomIsPhone()) parameters->setObjectForKey(NSStr("1"), "ios_ipadc");
  orv_setIfNotNilObject(*parameters, ORVApplication::sharedApplication()->iTunesMetadata(), "ios_metadata");
  if (auto sdk = baseSDKVersion()) parameters->setObjectForKey(NSStr(*sdk), "ios_base_sdk");

  auto bundle = NSBundle::mainBundle();
  // A bundle version "1.2" and the identifier "com.example.app" give "1.2.iphone.com.example.app";
  // without a version the name starts at "iphone.".
  std::string appName;
  if (auto version = bundle->objectForInfoDictionaryKey("CFBundleVersion")) {
    appName = stringWithFormat("%@.", version);
  }
  appName += stringWithFormat("iphone.%@", bundle->bundleIdentifier());
  parameters->setObjectForKey(NSStr(appName), "app_name");

  unsigned long route = audioRoute();
  bool landscape = isOrientationLandscape();
  if (isJailbroken()) parameters->setObjectForKey(NSStr("1"), "ios_jb");
  parameters->setObjectForKey(NSStr(deviceModel()), "platform");
  parameters->setObjectForKey(NSStr(deviceSubmodel()), "submodel");
  if (auto language = locale()) parameters->setObjectForKey(NSStr(*language), "hl");
  parameters->setObjectForKey(NSStr(stringWithFormat("%lu", route)), "u_audio");
  parameters->setObjectForKey(NSStr(landscape ? "l" : "p"), "u_so");
  if (auto radio = currentRadioAccessTechnology()) parameters->setObjectForKey(NSStr(*radio), "ios_radio");

  // UIKit gives the bounds in points, so the receiver needs the density beside the width and
  // height to work out pixels.
  CGRect bounds = standardizedScreenBounds();
  orv_setStringForCGFloat(*parameters, NSNumber::numberWithDouble(screenDensity()), "u_sd");
  orv_setStringForCGFloat(*parameters, NSNumber::numberWithDouble(bounds.size.width), "u_w");
  orv_setStringForCGFloat(*parameters, NSNumber::numberWithDouble(bounds.size.height), "u_h");

  auto openable = canOpenURLs({"itms-books://", "kindle://home"});
  unsigned long long bookStores = (openable["itms-books://"] ? 1 : 0) + (openable["kindle://home"] ? 2 : 0);
  if (bookStores != 0) parameters->setObjectForKey(NSNumber::numberWithUnsignedLongLong(bookStores), "cap_bs");
  // The key has the opposite sense of the call: "1" means that payments cannot be made.
  parameters->setObjectForKey(NSStr(SKPaymentQueue::canMakePayments() ? "0" : "1"), "cap_noiap");
  return parameters;
}
