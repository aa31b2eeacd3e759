#pragma once
// Named notifications delivered synchronously, on the posting thread, to the
// observers registered for the name (or for every name) and for the sender
// (or for every sender).
//
// An observer registered with a shared pointer is held weakly: once it is
// gone it is never called again. One registered by plain address is held
// unretained and must remove itself before it goes away. A block observer is
// kept by the center until its token is removed. The center may be used from
// any thread; an observer removed during a post is not called after its
// removal, and one added during a post first hears the next post.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"

using NSNotificationHandler = std::function<void(const NSNotificationPtr&)>;

class NSNotificationCenter : public NSObject {
 public:
  NSNotificationCenter() = default;
  // The one process-wide center.
  static std::shared_ptr<NSNotificationCenter> defaultCenter();

  NS_DECLARE_CLASS(NSNotificationCenter)

  // `addObserver:selector:name:object:`. An empty name observes every name; a
  // null sender observes every sender (senders are compared by identity).
  void addObserver(const std::shared_ptr<NSObject>& observer, NSNotificationHandler handler, std::string_view name,
                   const NSObject* sender = nullptr);
  // The selector form: calls `(observer->*method)(notification)`.
  template <class T>
  void addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const NSNotificationPtr&),
                   std::string_view name, const NSObject* sender = nullptr) {
    std::weak_ptr<T> weak = observer;
    addObserver(std::static_pointer_cast<NSObject>(observer),
                [weak, method](const NSNotificationPtr& n) {
                  if (auto strong = weak.lock()) (strong.get()->*method)(n);
                },
                name, sender);
  }
  // Unretained observer, known by its address: it removes itself before it goes.
  void addObserver(const NSObject* observer, NSNotificationHandler handler, std::string_view name,
                   const NSObject* sender = nullptr);

  // `addObserverForName:object:queue:usingBlock:` without a queue: the block
  // runs on the posting thread. Remove the returned token to stop.
  id addObserverForName(std::string_view name, const NSObject* sender, NSNotificationHandler block);

  // Every registration of the observer (or of the token).
  void removeObserver(const NSObject* observer);
  void removeObserver(const id& observer) { removeObserver(observer.get()); }
  // Those for the name (empty: any) and sender (null: any).
  void removeObserver(const NSObject* observer, std::string_view name, const NSObject* sender = nullptr);

  void postNotification(const NSNotificationPtr& notification);
  void postNotificationName(std::string name, id sender = nullptr, std::shared_ptr<NSDictionary> userInfo = nullptr);

 private:
  struct Registration {
    const NSObject* observer;  // identity only
    std::weak_ptr<NSObject> weakObserver;
    bool heldWeakly;
    std::string name;
    const NSObject* sender;
    NSNotificationHandler handler;
    std::atomic<bool> active{true};
  };
  std::mutex lock_;
  std::vector<std::shared_ptr<Registration>> registrations_;

  void add(std::shared_ptr<Registration> registration);
};
