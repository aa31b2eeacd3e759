#pragma once
// The root of every reference-counted object of the system. Objects are held by
// std::shared_ptr; delegates and other unowned references by std::weak_ptr.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSClass;
class NSObject;
class NSDictionary;
using id = std::shared_ptr<NSObject>;

enum NSKeyValueObservingOptions : unsigned {
  NSKeyValueObservingOptionNew = 0x01,
  NSKeyValueObservingOptionOld = 0x02,
  NSKeyValueObservingOptionInitial = 0x04,
  NSKeyValueObservingOptionPrior = 0x08,
};

// Keys of the change dictionary handed to observers.
extern const char* const NSKeyValueChangeNewKey;
extern const char* const NSKeyValueChangeOldKey;
extern const char* const NSKeyValueChangeNotificationIsPriorKey;

class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject();
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject();

  static constexpr const char kClassName[] = "NSObject";
  // The class name as the runtime would report it.
  virtual std::string className() const { return kClassName; }
  // Whether the object's class, as the class registry knows it, is `cls`
  // or descends from it. Classes the registry does not know are a kind of
  // nothing.
  bool isKindOfClass(const NSClass* cls) const;
  // The text a log line shows for the object.
  virtual std::string description() const;
  virtual bool isEqual(const NSObject* other) const { return this == other; }
  virtual std::size_t hash() const { return reinterpret_cast<std::uintptr_t>(this); }

  // Key-value observation. Observers are held weakly; a change is announced by
  // the owner of the property with willChange/didChange around it.
  virtual id valueForKey(const std::string& key) const { return nullptr; }
  void addObserver(const std::shared_ptr<NSObject>& observer, const std::string& keyPath,
                   unsigned options = 0, void* context = nullptr);
  void removeObserver(const NSObject* observer, const std::string& keyPath);
  void removeObserver(const NSObject* observer);
  void willChangeValueForKey(const std::string& key);
  void didChangeValueForKey(const std::string& key);
  virtual void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                      const std::shared_ptr<NSDictionary>& change, void* context) {}

  template <class T>
  std::shared_ptr<T> self() { return std::static_pointer_cast<T>(shared_from_this()); }

 private:
  struct Observation;
  struct ObservationTable;
  std::unique_ptr<ObservationTable> observations_;
};

// Declares a class's name once, inside its public section: the name its
// objects report as className() and the one it registers under (see
// NSClassDescription::of). NS_DECLARE_CLASS_NAMED is for a class whose
// objects report another name than the class's own.
#define NS_DECLARE_CLASS_NAMED(name)                 \
  static constexpr const char kClassName[] = name; \
  std::string className() const override { return kClassName; }
#define NS_DECLARE_CLASS(Class) NS_DECLARE_CLASS_NAMED(#Class)

// `isKindOfClass:` for the C++ classes that stand for platform classes.
template <class T>
inline bool isKindOf(const NSObject* object) { return dynamic_cast<const T*>(object) != nullptr; }
template <class T>
inline bool isKindOf(const id& object) { return dynamic_cast<const T*>(object.get()) != nullptr; }
template <class T>
inline std::shared_ptr<T> as(const id& object) { return std::dynamic_pointer_cast<T>(object); }

// Address text in the platform's "<ClassName: 0x...>" form.
std::string defaultObjectDescription(const NSObject* object);
