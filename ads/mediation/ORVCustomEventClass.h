#pragma once
// How a publisher makes its custom event class known by name:
//   ORV_REGISTER_CUSTOM_EVENT_CLASS(MyBannerEvent);
// in the .cpp that holds the class's code. The class declares its name with
// NS_DECLARE_CLASS and is registered with the custom event protocols its C++
// bases give it, so the protocol a class claims is always one it answers.

#include <type_traits>

#include "ads/mediation/ORVCustomEventBanner.h"
#include "ads/mediation/ORVCustomEventInterstitial.h"
#include "platform/foundation/NSClass.h"

template <class T>
const NSClass* ORVRegisterCustomEventClass() {
  static_assert(std::is_base_of_v<ORVCustomEventBanner, T> || std::is_base_of_v<ORVCustomEventInterstitial, T>,
                "a custom event class is a banner or an interstitial custom event");
  static_assert(std::is_default_constructible_v<T>, "custom events are made with plain init");
  auto description = NSClassDescription::of<T>();
  if constexpr (std::is_base_of_v<ORVCustomEventBanner, T>) description.protocols({kORVCustomEventBannerProtocol});
  if constexpr (std::is_base_of_v<ORVCustomEventInterstitial, T>) {
    description.protocols({kORVCustomEventInterstitialProtocol});
  }
  return NSRegisterClass(std::move(description));
}

#define ORV_REGISTER_CUSTOM_EVENT_CLASS(Class)                                                          \
  [[maybe_unused]] static const NSClass* const NS_CLASS_CONCAT(registeredCustomEventClass_, __COUNTER__) = \
      ORVRegisterCustomEventClass<Class>()
