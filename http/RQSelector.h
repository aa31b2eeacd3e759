#pragma once
// A delegate operation chosen at run time: callers may point a request at any
// operation of their own class, and the request asks a receiver whether it
// answers the operation before sending it.

#include <functional>
#include <string>
#include <type_traits>

#include "platform/foundation/NSObject.h"

// Protocols whose operations are optional answer for themselves which ones
// they implement.
class RQOptionalOperations {
 public:
  virtual ~RQOptionalOperations() = default;
  virtual bool respondsToSelector(const std::string& name) const = 0;
};

template <class... Args>
class RQSelector {
 public:
  RQSelector() = default;

  // The operation `method` of class T, known by `name`. A receiver answers it
  // when it is a T and, for a protocol with optional operations, says it
  // implements the name.
  template <class T>
  static RQSelector of(std::string name, void (T::*method)(Args...)) {
    RQSelector selector;
    selector.name_ = name;
    selector.answers_ = [name](NSObject* receiver) {
      auto* target = dynamic_cast<T*>(receiver);
      if (!target) return false;
      if constexpr (std::is_base_of_v<RQOptionalOperations, T>) {
        return static_cast<const RQOptionalOperations*>(target)->respondsToSelector(name);
      } else {
        return true;
      }
    };
    selector.perform_ = [method](NSObject* receiver, Args... args) {
      if (auto* target = dynamic_cast<T*>(receiver)) (target->*method)(args...);
    };
    return selector;
  }

  const std::string& name() const { return name_; }
  explicit operator bool() const { return static_cast<bool>(answers_); }
  bool isAnsweredBy(NSObject* receiver) const { return receiver && answers_ && answers_(receiver); }
  // Sends the operation when the receiver answers it.
  void performOn(NSObject* receiver, Args... args) const {
    if (isAnsweredBy(receiver)) perform_(receiver, args...);
  }

 private:
  std::string name_;
  std::function<bool(NSObject*)> answers_;
  std::function<void(NSObject*, Args...)> perform_;
};
