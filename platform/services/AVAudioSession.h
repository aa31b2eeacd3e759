#pragma once
// The audio session's current route: the outputs sound goes to. This machine
// reports one built-in speaker unless a route is configured.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

extern const char* const AVAudioSessionPortBuiltInSpeaker;
extern const char* const AVAudioSessionPortHeadphones;
extern const char* const AVAudioSessionPortLineOut;
extern const char* const AVAudioSessionPortHDMI;

struct AVAudioSessionPortDescription {
  std::string portType;
  std::string portName;
};

struct AVAudioSessionRouteDescription {
  std::vector<AVAudioSessionPortDescription> outputs;
};

class AVAudioSession : public NSObject {
 public:
  static std::shared_ptr<AVAudioSession> sharedInstance();
  NS_DECLARE_CLASS(AVAudioSession)

  AVAudioSessionRouteDescription currentRoute() const;
  // Plugging in headphones and the like.
  void setCurrentRoute(AVAudioSessionRouteDescription route);

 private:
  mutable std::mutex lock_;
  AVAudioSessionRouteDescription route_{{{AVAudioSessionPortBuiltInSpeaker, "Speaker"}}};
};
