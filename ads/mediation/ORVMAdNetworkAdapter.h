#pragma once
// The registry of mediation adapter classes: the classes of the program that
// adopt the adapter protocol, themselves or through a superclass.

#include <memory>
#include <set>
#include <string>

#include "platform/foundation/NSClass.h"

inline constexpr const char kORVMAdNetworkAdapterProtocol[] = "ORVMAdNetworkAdapter";

class ORVMAdNetworkAdapter {
 public:
  // Built once per process on first use; nothing when no class adopts the
  // protocol.
  static std::shared_ptr<const std::set<std::string>> availableAdapterNames();
  static bool classIsAdapterClass(const NSClass* cls);
  // Adapters whose instances lack getBannerWithSize: follow an older protocol.
  static bool classImplementsCurrentAdapterAPI(const NSClass* cls);
};
