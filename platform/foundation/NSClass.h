#pragma once
// Class objects known by name, for code that must find a class at run time:
// the application entry creates its delegate from a class name, registries
// list the classes that conform to a protocol, and optional companions are
// used only when a class of theirs is present.
//
// C++ has no run-time class list, so a class takes part by registering a
// description of itself: its name, its superclass's name, the protocols it
// adopts, the selectors its instances and the class itself answer, and how to
// make an instance with plain `init`. Superclasses are found by name when
// asked, so registrations may run in any order.
//
// Register in the .cpp that holds the class's own code, with
// NS_REGISTER_CLASS at namespace scope: the linker keeps a static library's
// object file only when something else in it is used, so a file holding no
// more than a registration would be dropped.

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSClassDescription;

class NSClass {
 public:
  using Factory = std::function<id()>;
  using ClassMethod = std::function<id()>;

  explicit NSClass(NSClassDescription description);
  NSClass(const NSClass&) = delete;
  NSClass& operator=(const NSClass&) = delete;

  const std::string& name() const { return name_; }
  // The registered superclass; none for a root class or when the named
  // superclass was never registered.
  const NSClass* superclass() const;
  const std::string& superclassName() const { return superclassName_; }

  // Whether this class is `other` or descends from it.
  bool isSubclassOfClass(const NSClass* other) const;
  // Whether the class or one of its superclasses adopts the protocol.
  bool conformsToProtocol(std::string_view protocol) const;
  // Whether instances answer the selector, through this class or a superclass.
  bool instancesRespondToSelector(std::string_view selector) const;
  // Whether the class side answers the selector, through this class or a
  // superclass.
  bool respondsToClassSelector(std::string_view selector) const;
  // Calls the class operation; none when the class does not answer it.
  id performClassSelector(std::string_view selector) const;

  bool canCreateInstances() const { return static_cast<bool>(factory_); }
  // A new instance made with plain `init`; none for a class registered
  // without a way to make one.
  id createInstance() const;

 private:
  const ClassMethod* classMethodNamed(std::string_view selector) const;

  std::string name_;
  std::string superclassName_;
  Factory factory_;
  std::set<std::string, std::less<>> protocols_;
  std::set<std::string, std::less<>> instanceSelectors_;
  std::vector<std::pair<std::string, ClassMethod>> classMethods_;
};

// What a class registers about itself; built with chained calls.
class NSClassDescription {
 public:
  // A class whose instances are made with T's default constructor (when T
  // has one; otherwise give a factory).
  template <class T>
  static NSClassDescription of(std::string name, std::string superclassName = "NSObject") {
    NSClassDescription description(std::move(name), std::move(superclassName));
    if constexpr (std::is_default_constructible_v<T>) {
      description.factory_ = [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); };
    }
    return description;
  }
  // The class T under the name it declares (NS_DECLARE_CLASS), below the
  // class Superclass; instances are made as by of<T>(name).
  template <class T, class Superclass = NSObject>
  static NSClassDescription of() {
    static_assert(std::is_base_of_v<Superclass, T>);
    static_assert(std::string_view(T::kClassName) != std::string_view(Superclass::kClassName),
                  "the class must declare its own name with NS_DECLARE_CLASS");
    return of<T>(T::kClassName, Superclass::kClassName);
  }
  // An empty superclass name makes a root class.
  NSClassDescription(std::string name, std::string superclassName = "NSObject")
      : name_(std::move(name)), superclassName_(std::move(superclassName)) {}

  NSClassDescription& factory(NSClass::Factory make) {
    factory_ = std::move(make);
    return *this;
  }
  NSClassDescription& protocols(std::initializer_list<std::string_view> names) {
    protocols_.insert(protocols_.end(), names.begin(), names.end());
    return *this;
  }
  NSClassDescription& instanceSelectors(std::initializer_list<std::string_view> names) {
    instanceSelectors_.insert(instanceSelectors_.end(), names.begin(), names.end());
    return *this;
  }
  NSClassDescription& classMethod(std::string selector, NSClass::ClassMethod method) {
    classMethods_.emplace_back(std::move(selector), std::move(method));
    return *this;
  }

 private:
  friend class NSClass;
  std::string name_;
  std::string superclassName_;
  NSClass::Factory factory_;
  std::vector<std::string> protocols_;
  std::vector<std::string> instanceSelectors_;
  std::vector<std::pair<std::string, NSClass::ClassMethod>> classMethods_;
};

// Adds the class to the process-wide registry and returns it. A second
// registration of a name already taken is refused with a log line and
// answers the class registered first. Any thread.
const NSClass* NSRegisterClass(NSClassDescription description);

// The registered class of that name, or none.
const NSClass* NSClassFromString(std::string_view name);
// The class's name; "" for none.
std::string NSStringFromClass(const NSClass* cls);
// The registered class of the object's `className()`, or none.
const NSClass* NSClassOfObject(const NSObject* object);
// Every registered class, ordered by name.
std::vector<const NSClass*> NSRegisteredClasses();

#define NS_CLASS_CONCAT_INNER(a, b) a##b
#define NS_CLASS_CONCAT(a, b) NS_CLASS_CONCAT_INNER(a, b)
// Registers a class when the program starts:
//   NS_REGISTER_CLASS(NSClassDescription::of<Foo>().protocols({"Bar"}));
#define NS_REGISTER_CLASS(...)                                                          \
  [[maybe_unused]] static const NSClass* const NS_CLASS_CONCAT(registeredClass_, __COUNTER__) = \
      NSRegisterClass(__VA_ARGS__)
