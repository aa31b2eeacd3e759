/*
 * Keeps a list of registrations and delivers each notification to those whose name and sender
 * match. The public add methods fill in a Registration and hand it to add; posting copies the
 * matching entries under the lock and calls their handlers after releasing it. Removal takes
 * entries off the list and clears their active flag, which is how a post already under way learns
 * of it.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

namespace {
// A block observer's token; the center keeps it alive until it is removed.
class NotificationObserverToken : public NSObject {
 public:
  NS_DECLARE_CLASS_NAMED("__NSObserver")
};
}  // namespace

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
  static auto center = std::make_shared<NSNotificationCenter>();
  return center;
}

void NSNotificationCenter::add(std::shared_ptr<Registration> registration) {
  std::lock_guard guard(lock_);
  // Registrations of observers that are gone are dropped here, so a
  // long-lived center does not accumulate them.
  std::erase_if(registrations_, [](const std::shared_ptr<Registration>& r) {
    // The heldWeakly test is needed because an unretained registration never sets its weak
    // pointer, which therefore counts as expired and would be dropped at the next add.
    return r->heldWeakly && r->weakObserver.expired();
  });
  // Appending makes delivery follow the order of registration.
  registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::addObserver(const std::shared_ptr<NSObject>& observer, NSNotificationHandler handler,
                                       std::string_view name, const NSObject* sender) {
  if (!observer || !handler) return;
  auto registration = std::make_shared<Registration>();
  // The plain address is kept beside the weak pointer so that removal can match by identity
  // without locking it.
  registration->observer = observer.get();
  registration->weakObserver = observer;
  registration->heldWeakly = true;
  registration->name = std::string(name);
  registration->sender = sender;
  registration->handler = std::move(handler);
  add(std::move(registration));
}

void NSNotificationCenter::addObserver(const NSObject* observer, NSNotificationHandler handler, std::string_view name,
                                       const NSObject* sender) {
  if (!observer || !handler) return;
  auto registration = std::make_shared<Registration>();
  registration->observer = observer;
  registration->heldWeakly = false;
  registration->name = std::string(name);
  registration->sender = sender;
  registration->handler = std::move(handler);
  add(std::move(registration));
}

id NSNotificationCenter::addObserverForName(std::string_view name, const NSObject* sender, NSNotificationHandler block) {
  auto token = std::make_shared<NotificationObserverToken>();
  // Without a block nothing is registered, but the caller still gets a token; removing it later
  // finds no entry and does nothing.
  if (!block) return token;
  auto registration = std::make_shared<Registration>();
  registration->observer = token.get();
  registration->heldWeakly = false;
  registration->name = std::string(name);
  registration->sender = sender;
  // The registration owns the token, which keeps its address unique while registered.
  registration->handler = [token, block = std::move(block)](const NSNotificationPtr& n) { block(n); };
  add(std::move(registration));
  return token;
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
  if (!observer) return;
  std::vector<std::shared_ptr<Registration>> removed;
  {
    std::lock_guard guard(lock_);
    // A stable partition keeps the remaining observers in their delivery order.
    auto split = std::stable_partition(registrations_.begin(), registrations_.end(),
                                       [&](const std::shared_ptr<Registration>& r) { return r->observer != observer; });
    removed.assign(split, registrations_.end());
    registrations_.erase(split, registrations_.end());
  }
  // A post may already hold copies of these entries; the cleared flag makes it skip them when it
  // reaches them.
  for (auto& registration : removed) registration->active = false;
  // The handlers (and a block token) are released here, outside the lock.
}

void NSNotificationCenter::removeObserver(const NSObject* observer, std::string_view name, const NSObject* sender) {
  if (!observer) return;
  std::vector<std::shared_ptr<Registration>> removed;
  {
    std::lock_guard guard(lock_);
    auto split = std::stable_partition(
        registrations_.begin(), registrations_.end(), [&](const std::shared_ptr<Registration>& r) {
          // A given name or sender must match exactly what was registered. Removing for one name
          // leaves the observer's registration for every name in place, and the same holds for a
          // registration with a null sender.
          bool matches = r->observer == observer && (name.empty() || r->name == name) &&
                         (!sender || r->sender == sender);
          return !matches;
        });
    removed.assign(split, registrations_.end());
    registrations_.erase(split, registrations_.end());
  }
  for (auto& registration : removed) registration->active = false;
}

void NSNotificationCenter::postNotification(const NSNotificationPtr& notification) {
  if (!notification) return;
  // A notification without a sender gives null here and reaches only registrations that accept
  // every sender.
  const NSObject* sender = notification->object().get();
  std::vector<std::shared_ptr<Registration>> matching;
  {
    std::lock_guard guard(lock_);
    for (const auto& registration : registrations_) {
      if (!registration->name.empty() && registration->name != notification->name()) continue;
      if (registration->sender && registration->sender != sender) continue;
      // The copied pointer keeps the registration and its handler alive even if the handler
      // removes itself during the call. Calling without the lock lets handlers add, remove or
      // post; the mutex is not recursive, so doing that under it would deadlock.
      matching.push_back(registration);
    }
  }
  for (const auto& registration : matching) {
    // Tested just before each call, so a removal made by an earlier handler takes effect within
    // the same post.
    if (!registration->active) continue;
    if (registration->heldWeakly) {
      // Held for the length of the call so the observer cannot vanish midway.
      std::shared_ptr<NSObject> alive = registration->weakObserver.lock();
      // The dead entry stays in the list until the next add sweeps it out.
      if (!alive) continue;
      registration->handler(notification);
    } else {
      registration->handler(notification);
    }
  }
}

void NSNotificationCenter::postNotificationName(std::string name, id sender, std::shared_ptr<NSDictionary> userInfo) {
  postNotification(NSNotification::notificationWithName(std::move(name), std::move(sender), std::move(userInfo)));
}
