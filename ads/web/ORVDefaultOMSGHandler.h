#pragma once
// The messages every ad page may send: tracking pings, log lines, touches
// for the signal encoder, vibration, the openable-URL question and closing a
// full-screen ad screen.

#include <functional>
#include <memory>
#include <string_view>

#include "ads/web/ORVOMSGHandler.h"
#include "platform/foundation/NSDictionary.h"

class ORVDefaultOMSGHandler : public ORVOMSGHandler {
 public:
  using TouchRecorder = std::function<void(long long x, long long y, long long duration)>;

  static std::shared_ptr<ORVDefaultOMSGHandler> init() { return make<ORVDefaultOMSGHandler>(); }
  NS_DECLARE_CLASS(ORVDefaultOMSGHandler)

  // The entry's integer when it reads as one (text from its start, as a
  // decimal integer; text without leading digits reads 0); else the default.
  static long long integerForKeyFromDictionaryWithDefaultValue(std::string_view key, const NSDictionary* dictionary,
                                                               long long defaultValue);

  // Where touch messages go: the signal encoder, which sits above this
  // layer, installs itself here. Without one, touches are dropped.
  static void setTouchRecorder(TouchRecorder recorder);

  void didReceiveTrackHTTPNotification(const ORVActionArguments& arguments);
  void didReceiveLogNotification(const ORVActionArguments& arguments);
  void didReceiveTouchNotification(const ORVActionArguments& arguments);
  void didReceiveVibrateNotification(const ORVActionArguments& arguments);
  void didReceiveCanOpenURLsNotification(const ORVActionArguments& arguments);
  void didReceiveCloseNotification(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;
};
