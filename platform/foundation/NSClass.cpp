/*
 * Keeps one process-wide table of class objects by name and answers questions about a class by
 * walking its chain of superclasses. Registration turns a description into an NSClass that the
 * table owns; lookups hand out plain pointers, which stay valid because entries are neither
 * removed nor replaced. Superclass links are names, searched for again at each step of a walk, so
 * an answer can change once a missing superclass is registered. One mutex guards the table and is
 * held only for a single insertion, search or copy, not for a whole walk.
 */
#include "platform/foundation/NSClass.h"

#include <map>
#include <mutex>

#include "platform/foundation/NSLog.h"

namespace {

class ClassRegistry {
 public:
  static ClassRegistry& shared() {
    // Never destroyed: registrations and lookups may come from other static
    // objects' constructors and destructors.
    static auto* registry = new ClassRegistry;
    return *registry;
  }

  std::pair<const NSClass*, bool> add(NSClassDescription description) {
    auto cls = std::make_unique<NSClass>(std::move(description));
    std::lock_guard<std::mutex> guard(lock_);
    // The slot is claimed with a null pointer that no other thread can see, since the lock is held
    // until it is filled. For a name already taken nothing changes, and the new object is dropped
    // on return.
    auto [it, inserted] = classes_.try_emplace(cls->name(), nullptr);
    if (inserted) it->second = std::move(cls);
    return {it->second.get(), inserted};
  }

  const NSClass* find(std::string_view name) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
  }

  std::vector<const NSClass*> all() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<const NSClass*> result;
    result.reserve(classes_.size());
    for (const auto& [name, cls] : classes_) result.push_back(cls.get());
    return result;
  }

 private:
  ClassRegistry() {
    // The root class goes straight into the map: NSRegisterClass would call shared() again while
    // its static is still being initialised. The empty superclass name ends a walk here.
    classes_.emplace("NSObject", std::make_unique<NSClass>(NSClassDescription::of<NSObject>("NSObject", "")));
  }

  mutable std::mutex lock_;
  std::map<std::string, std::unique_ptr<NSClass>, std::less<>> classes_;
};

// Climbs from the class through its superclasses until `test` answers yes.
template <class Test>
bool anyInLineage(const NSClass* cls, Test test) {
  // A registration naming itself (directly or in a loop) as its own
  // ancestor must not hang the lookup; a lineage is never this deep.
  for (int depth = 0; cls && depth < 64; ++depth, cls = cls->superclass()) {
    if (test(*cls)) return true;
  }
  return false;
}

}  // namespace

// The lists become sets, which drops duplicates and lets the tests search by string_view without
// building a string.
NSClass::NSClass(NSClassDescription description)
    : name_(std::move(description.name_)),
      superclassName_(std::move(description.superclassName_)),
      factory_(std::move(description.factory_)),
      protocols_(description.protocols_.begin(), description.protocols_.end()),
      instanceSelectors_(description.instanceSelectors_.begin(), description.instanceSelectors_.end()),
      classMethods_(std::move(description.classMethods_)) {}

const NSClass* NSClass::superclass() const {
  if (superclassName_.empty()) return nullptr;
  return NSClassFromString(superclassName_);
}

bool NSClass::isSubclassOfClass(const NSClass* other) const {
  return other && anyInLineage(this, [other](const NSClass& cls) { return &cls == other; });
}

bool NSClass::conformsToProtocol(std::string_view protocol) const {
  return anyInLineage(this, [protocol](const NSClass& cls) { return cls.protocols_.count(protocol) > 0; });
}

bool NSClass::instancesRespondToSelector(std::string_view selector) const {
  return anyInLineage(this, [selector](const NSClass& cls) { return cls.instanceSelectors_.count(selector) > 0; });
}

// The nearest class with the selector wins, so a subclass overrides its superclass. Within one
// class the inner loop runs to its end, so the method added last under a name is the one found.
const NSClass::ClassMethod* NSClass::classMethodNamed(std::string_view selector) const {
  const ClassMethod* found = nullptr;
  anyInLineage(this, [&](const NSClass& cls) {
    for (const auto& [name, method] : cls.classMethods_) {
      if (name == selector) found = &method;
    }
    return found != nullptr;
  });
  return found;
}

bool NSClass::respondsToClassSelector(std::string_view selector) const { return classMethodNamed(selector) != nullptr; }

id NSClass::performClassSelector(std::string_view selector) const {
  const ClassMethod* method = classMethodNamed(selector);
  return method ? (*method)() : nullptr;
}

id NSClass::createInstance() const { return factory_ ? factory_() : nullptr; }

const NSClass* NSRegisterClass(NSClassDescription description) {
  auto [cls, inserted] = ClassRegistry::shared().add(std::move(description));
  // The mutex is already released here, so logging cannot deadlock on the registry.
  if (!inserted) NSLog("Class %s is registered twice; the first registration stands.", cls->name());
  return cls;
}

const NSClass* NSClassFromString(std::string_view name) { return ClassRegistry::shared().find(name); }

std::string NSStringFromClass(const NSClass* cls) { return cls ? cls->name() : std::string(); }

const NSClass* NSClassOfObject(const NSObject* object) {
  return object ? NSClassFromString(object->className()) : nullptr;
}

std::vector<const NSClass*> NSRegisteredClasses() { return ClassRegistry::shared().all(); }

// Goes by the registered name, not the C++ type: an object whose className() is not registered is
// a kind of nothing.
bool NSObject::isKindOfClass(const NSClass* cls) const {
  const NSClass* own = NSClassOfObject(this);
  return own && cls && own->isSubclassOfClass(cls);
}
