#pragma once
// The registry of mediation adapter classes. A class becomes an adapter class
// in one way only, by registering with
//   ORVM_REGISTER_ADAPTER_CLASS(MyAdapter);               // below NSObject
//   ORVM_REGISTER_ADAPTER_CLASS(MyAdapterVariant, MyAdapter);
// which checks at compile time that the class implements the adapter
// protocol, registers it by name (NSClass) with the protocol and its
// selectors, and keeps the way to make its adapters. So every class the
// registry accepts is one a connector can make an adapter of; a class
// registered any other way, whatever protocol or selector names it
// registered, is not an adapter.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSString.h"

class ORVMAdNetworkAdapter {
 public:
  using AdapterFactory = std::function<std::shared_ptr<ORVMAdNetworkAdapterProtocol>()>;

  template <class T, class Superclass = NSObject>
  static const NSClass* registerAdapterClass();

  // Built once per process on first use; nothing when there is no adapter
  // class.
  static std::shared_ptr<const std::set<std::string>> availableAdapterNames();
  static bool classIsAdapterClass(const NSClass* cls);
  // Adapters whose instances lack getBannerWithSize: follow an older protocol.
  static bool classImplementsCurrentAdapterAPI(const NSClass* cls);
  // A new adapter made with plain `init`; none unless the class is an adapter
  // class.
  static std::shared_ptr<ORVMAdNetworkAdapterProtocol> adapterOfClass(const NSClass* cls);

 private:
  static void addAdapterClass(const NSClass* cls, AdapterFactory factory);
};

template <class T, class Superclass>
const NSClass* ORVMAdNetworkAdapter::registerAdapterClass() {
  static_assert(std::is_base_of_v<ORVMAdNetworkAdapterProtocol, T>,
                "an adapter class implements ORVMAdNetworkAdapterProtocol");
  static_assert(std::is_default_constructible_v<T>, "adapters are made with plain init");
  static_assert(requires { { T::adapterVersion() } -> std::convertible_to<std::string>; },
                "an adapter class tells its version");
  auto description = NSClassDescription::of<T, Superclass>()
                         .instanceSelectors({"initWithORVMAdNetworkConnector:", "getBannerWithSize:",
                                             "getInterstitial", "stopBeingDelegate", "isBannerAnimationOK:",
                                             "presentInterstitialFromRootViewController:"})
                         .classMethod("adapterVersion", [] { return NSStr(std::string(T::adapterVersion())); });
  // A subclass of an adapter class conforms through its superclass.
  if constexpr (!std::is_base_of_v<ORVMAdNetworkAdapterProtocol, Superclass>) {
    description.protocols({kORVMAdNetworkAdapterProtocol});
  }
  if constexpr (requires { { T::networkExtrasClass() } -> std::convertible_to<std::optional<std::string>>; }) {
    description.classMethod("networkExtrasClass", []() -> id {
      std::optional<std::string> name = T::networkExtrasClass();
      return name ? NSStr(*name) : nullptr;
    });
  }
  // A name taken before stays the earlier class's (NSRegisterClass logs the
  // refusal), and that class does not become an adapter class through T.
  const NSClass* earlier = NSClassFromString(T::kClassName);
  const NSClass* cls = NSRegisterClass(std::move(description));
  if (cls != earlier) {
    addAdapterClass(cls, [] { return std::static_pointer_cast<ORVMAdNetworkAdapterProtocol>(std::make_shared<T>()); });
  }
  return cls;
}

// Registers the adapter class (and optionally its superclass) when the
// program starts, in the .cpp that holds the class's own code.
#define ORVM_REGISTER_ADAPTER_CLASS(...)                                                             \
  [[maybe_unused]] static const NSClass* const NS_CLASS_CONCAT(registeredAdapterClass_, __COUNTER__) = \
      ORVMAdNetworkAdapter::registerAdapterClass<__VA_ARGS__>()
