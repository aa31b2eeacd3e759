/*
 * Holds the signal encoder used by the whole process and forwards request, click and touch calls
 * to it. The built-in encoder joins version, device facts and a touch count with bars and encodes
 * the result. encoderLock guards which encoder is installed, while the encoder's own lock guards
 * its version and count; the first is released before an encoder method runs.
 */
#include "ads/slot/ORVSignals.h"

#include <mutex>

#include "ads/foundation/ORVGestureIdUtil.h"
#include "ads/foundation/ORV_GTMStringEncoding.h"
#include "ads/web/ORVDefaultOMSGHandler.h"
#include "platform/foundation/NSFormat.h"

namespace {

// Packs the device facts and a summary of the touches seen into websafe
// base64 without padding.
class BuiltInSignalEncoder : public ORVSignalEncoder {
 public:
  void setSDKVersion(const std::string& version) override {
    std::lock_guard guard(lock_);
    version_ = version;
  }

  bool fillRequestParameter(std::string& parameter) override {
    auto util = ORVGestureIdUtil::sharedInstance();
    std::uint64_t screen = ORVGestureIdMainScreenSize();
    std::lock_guard guard(lock_);
    // The screen value packs two 32-bit numbers, low half printed first: 320 low and 480 high read
    // "320x480".
    std::string facts = stringWithFormat("%@|%ld|%d|%@|%lux%lu|%lld|%lld", version_, util->deviceIdentifierType(),
                                         util->deviceOptedOut() ? 1 : 0, util->osVersion(), screen & 0xffffffffu,
                                         screen >> 32, ORVGestureIdTimeZoneOffsetMinutes(), touches_);
    parameter = "ms=" + encode(facts);
    return true;
  }

  bool fillClickParameter(const std::string& clickIdentifier, std::string& parameter) override {
    // Without an identifier the output parameter is left untouched.
    if (clickIdentifier.empty()) return false;
    std::lock_guard guard(lock_);
    parameter = "nb" + encode(stringWithFormat("%@|%@|%lld", clickIdentifier, version_, touches_));
    return true;
  }

  // Only the number of touches is kept; position and duration are ignored.
  void recordTouch(long long, long long, long long) override {
    std::lock_guard guard(lock_);
    ++touches_;
  }

 private:
  // Dropping the "=" padding lets ORVRequest::parameters() split the request signal at its single
  // "=".
  static std::string encode(const std::string& text) {
    static const auto encoding = ORV_GTMStringEncoding::rfc4648Base64WebsafeStringEncoding();
    std::string encoded = encoding->encodeString(text);
    while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
    return encoded;
  }

  std::mutex lock_;
  std::string version_;
  long long touches_ = 0;
};

std::mutex encoderLock;
// Callers must hold encoderLock while they use the returned reference. The function-local static
// exists from the first call, even one made during static initialisation.
std::shared_ptr<ORVSignalEncoder>& installedEncoder() {
  static std::shared_ptr<ORVSignalEncoder> encoder = std::make_shared<BuiltInSignalEncoder>();
  return encoder;
}

}  // namespace

// Returns a shared pointer, so an encoder replaced during a call lives until that call ends.
std::shared_ptr<ORVSignalEncoder> ORVSignalEncoderInUse() {
  std::lock_guard guard(encoderLock);
  return installedEncoder();
}

void ORVSetSignalEncoder(std::shared_ptr<ORVSignalEncoder> encoder) {
  std::lock_guard guard(encoderLock);
  // A fresh built-in encoder starts with no version and a touch count of zero.
  installedEncoder() = encoder ? std::move(encoder) : std::make_shared<BuiltInSignalEncoder>();
}

void ORVSignalsSetSDKVersion(const std::string& version) { ORVSignalEncoderInUse()->setSDKVersion(version); }

bool ORVSignalsFillRequestParameter(std::string& parameter) {
  return ORVSignalEncoderInUse()->fillRequestParameter(parameter);
}

bool ORVSignalsFillClickParameter(const std::string& clickIdentifier, std::string& parameter) {
  return ORVSignalEncoderInUse()->fillClickParameter(clickIdentifier, parameter);
}

void ORVSignalsRecordTouch(long long x, long long y, long long duration) {
  ORVSignalEncoderInUse()->recordTouch(x, y, duration);
}

// Touch messages of ad pages are read by the web runtime, below this layer.
[[maybe_unused]] static const bool touchMessagesReachTheEncoder = [] {
  // Runs during static initialisation, so no set-up call is needed.
  ORVDefaultOMSGHandler::setTouchRecorder(ORVSignalsRecordTouch);
  return true;
}();
