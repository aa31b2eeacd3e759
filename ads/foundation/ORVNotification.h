#pragma once
// One message of an ad page: an "omsg" URL's path names it and its query
// carries the parameters.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

class ORVNotification : public NSObject {
 public:
  // Whether the scheme is "omsg", in any letter case.
  static bool isNotificationURL(const NSURL& url);
  // Nothing for another scheme or an empty path.
  static std::shared_ptr<ORVNotification> notificationFromURL(const NSURLPtr& url);

  ORVNotification(std::string name, std::shared_ptr<NSDictionary> parameters)
      : name_(std::move(name)), parameters_(std::move(parameters)) {}

  NS_DECLARE_CLASS(ORVNotification)
  std::string description() const override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<NSDictionary>& parameters() const { return parameters_; }
  void setParameters(std::shared_ptr<NSDictionary> parameters) { parameters_ = std::move(parameters); }

 private:
  std::string name_;
  std::shared_ptr<NSDictionary> parameters_;
};
