/*
 * Keeps a process-wide table from adapter class to the factory that makes its adapters.
 * Registration fills it while static objects are set up; the lookups then answer from it whether a
 * class is an adapter class and make new adapters. One mutex guards the table.
 */
#include "ads/mediation/ORVMAdNetworkAdapter.h"

#include <map>
#include <mutex>

#include "ads/mediation/ORVMAdapterCustomEvents.h"
#include "ads/mediation/ORVMAdapterHTML.h"

namespace {

// The built-in adapters register from their own files, which nothing else
// names: naming them here keeps those files in every program that uses the
// registry.
[[gnu::used]] const auto keptHTMLAdapter = &ORVMAdapterHTML::errorWithCodeText;
[[gnu::used]] const auto keptCustomEventsAdapter = &ORVMAdapterCustomEvents::adapterClass;

class AdapterClasses {
 public:
  // Built on the first call, so a registration finds the table ready whichever file's static
  // objects are set up first.
  static AdapterClasses& shared() {
    // Never destroyed: registrations run from other static objects.
    static auto* classes = new AdapterClasses;
    return *classes;
  }

  void add(const NSClass* cls, ORVMAdNetworkAdapter::AdapterFactory factory) {
    std::lock_guard<std::mutex> guard(lock_);
    // The first factory for a class stays; a second one for the same class is ignored.
    factories_.try_emplace(cls, std::move(factory));
  }

  ORVMAdNetworkAdapter::AdapterFactory factoryOf(const NSClass* cls) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = factories_.find(cls);
    // Hands out a copy, so the factory runs after the lock is released and may itself use the
    // registry.
    return it == factories_.end() ? nullptr : it->second;
  }

  std::set<std::string> names() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::set<std::string> names;
    for (const auto& [cls, factory] : factories_) names.insert(cls->name());
    return names;
  }

 private:
  mutable std::mutex lock_;
  std::map<const NSClass*, ORVMAdNetworkAdapter::AdapterFactory> factories_;
};

}  // namespace

void ORVMAdNetworkAdapter::addAdapterClass(const NSClass* cls, AdapterFactory factory) {
  if (cls) AdapterClasses::shared().add(cls, std::move(factory));
}

std::shared_ptr<const std::set<std::string>> ORVMAdNetworkAdapter::availableAdapterNames() {
  static std::once_flag once;
  static std::shared_ptr<const std::set<std::string>> names;
  std::call_once(once, [] {
    auto found = AdapterClasses::shared().names();
    // Names registered after the first call never show up here, and an empty table leaves the
    // result null for good.
    if (!found.empty()) names = std::make_shared<const std::set<std::string>>(std::move(found));
  });
  return names;
}

bool ORVMAdNetworkAdapter::classIsAdapterClass(const NSClass* cls) {
  return cls && AdapterClasses::shared().factoryOf(cls) != nullptr;
}

bool ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(const NSClass* cls) {
  // Looks only at the selector, not at the table, so a class can pass here and still be no adapter
  // class.
  return cls && cls->instancesRespondToSelector("getBannerWithSize:");
}

std::shared_ptr<ORVMAdNetworkAdapterProtocol> ORVMAdNetworkAdapter::adapterOfClass(const NSClass* cls) {
  auto factory = cls ? AdapterClasses::shared().factoryOf(cls) : nullptr;
  return factory ? factory() : nullptr;
}
