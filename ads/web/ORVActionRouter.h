#pragma once
// A table from action names to the names of operations of one receiver. A
// message handler routes a page message's name through it; the opener's
// handler routes the sub-actions of "open" through a second one.
//
// Operations are named by text: a receiver lists the operation names it
// answers and performs one by name. The same operation may be listed twice
// under one action and is then performed twice.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ads/foundation/ORVNotification.h"
#include "platform/web/UIWebView.h"

// What every routed operation receives: the web view that sent the message
// (when known) and the parsed message (when it parsed).
struct ORVActionArguments {
  std::shared_ptr<UIWebView> webView;
  std::shared_ptr<ORVNotification> note;
};

class ORVActionReceiving {
 public:
  virtual ~ORVActionReceiving() = default;
  virtual bool respondsToActionSelector(std::string_view selector) const = 0;
  virtual void performActionSelector(std::string_view selector, const ORVActionArguments& arguments) = 0;
};

class ORVActionRouter : public NSObject {
 public:
  // Nothing without a receiver: a router always has one. It is held weakly.
  static std::shared_ptr<ORVActionRouter> initWithReceiver(const std::shared_ptr<ORVActionReceiving>& receiver);
  explicit ORVActionRouter(std::weak_ptr<ORVActionReceiving> receiver) : receiver_(std::move(receiver)) {}
  NS_DECLARE_CLASS(ORVActionRouter)

  // Appends the operation to the list of the action name (compared exactly).
  void addSelectorName(std::string selector, const std::string& name);
  // Performs, in order, every listed operation that the receiver (while it
  // exists) answers, and answers how many are listed under the name,
  // performed or not; 0 means nothing is registered under it.
  unsigned long postNotificationNameArguments(const std::string& name, const ORVActionArguments& arguments);

 private:
  std::weak_ptr<ORVActionReceiving> receiver_;
  std::mutex lock_;
  std::map<std::string, std::vector<std::string>, std::less<>> cachedActions_;
};
