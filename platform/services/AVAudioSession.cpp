/*
 * Holds the one shared session and guards its route with a lock.
 */
#include "platform/services/AVAudioSession.h"

const char* const AVAudioSessionPortBuiltInSpeaker = "Speaker";
const char* const AVAudioSessionPortHeadphones = "Headphones";
const char* const AVAudioSessionPortLineOut = "LineOut";
const char* const AVAudioSessionPortHDMI = "HDMIOutput";

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
  static const auto session = std::make_shared<AVAudioSession>();
  return session;
}

AVAudioSessionRouteDescription AVAudioSession::currentRoute() const {
  std::lock_guard guard(lock_);
  // The copy is made while the lock is held, so a later setCurrentRoute does not change what the
  // caller got.
  return route_;
}

void AVAudioSession::setCurrentRoute(AVAudioSessionRouteDescription route) {
  std::lock_guard guard(lock_);
  route_ = std::move(route);
}
