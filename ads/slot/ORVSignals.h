#pragma once
// The signal encoder: short opaque texts that ad requests and click URLs
// carry, made from the device facts and the touches on ads. Replaceable, so
// that tests can give it fixed answers.

#include <memory>
#include <string>

class ORVSignalEncoder {
 public:
  virtual ~ORVSignalEncoder() = default;
  virtual void setSDKVersion(const std::string& version) = 0;
  // On success `parameter` holds "key=value".
  virtual bool fillRequestParameter(std::string& parameter) = 0;
  // On success `parameter` holds a text usable as a URL query key.
  virtual bool fillClickParameter(const std::string& clickIdentifier, std::string& parameter) = 0;
  virtual void recordTouch(long long x, long long y, long long duration) = 0;
};

// The encoder in use; the built-in one unless replaced.
std::shared_ptr<ORVSignalEncoder> ORVSignalEncoderInUse();
// None puts the built-in encoder back.
void ORVSetSignalEncoder(std::shared_ptr<ORVSignalEncoder> encoder);

void ORVSignalsSetSDKVersion(const std::string& version);
bool ORVSignalsFillRequestParameter(std::string& parameter);
bool ORVSignalsFillClickParameter(const std::string& clickIdentifier, std::string& parameter);
void ORVSignalsRecordTouch(long long x, long long y, long long duration);
