/*
 * Bundles the values of one post so that every observer receives the same object. There are no
 * setters, so the contents stay as constructed while the center passes it from handler to handler.
 */
#pragma once
// A named message with its sender and optional details, as posted through a
// notification center.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"

class NSNotification : public NSObject {
 public:
  NSNotification(std::string name, id object, std::shared_ptr<NSDictionary> userInfo)
      : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}
  static std::shared_ptr<NSNotification> notificationWithName(std::string name, id object,
                                                              std::shared_ptr<NSDictionary> userInfo = nullptr) {
    return std::make_shared<NSNotification>(std::move(name), std::move(object), std::move(userInfo));
  }

  NS_DECLARE_CLASS_NAMED("NSConcreteNotification")
  std::string description() const override;

  // The accessors return references into the notification, valid only as long as it lives.
  const std::string& name() const { return name_; }
  const id& object() const { return object_; }
  const std::shared_ptr<NSDictionary>& userInfo() const { return userInfo_; }

 private:
  std::string name_;
  // Shared ownership: the sender lives at least as long as the notification. The center matches it
  // by address.
  id object_;
  std::shared_ptr<NSDictionary> userInfo_;
};

using NSNotificationPtr = std::shared_ptr<NSNotification>;
