#pragma once
// The base of the message handlers: each owns an action router from page
// message names to its own operations, and takes the "omsg" requests whose
// name it registered. The message bridge offers every message to each of its
// handlers in turn.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ads/web/ORVActionRouter.h"
#include "platform/net/NSURLRequest.h"

class ORVOMSGHandler : public NSObject, public ORVActionReceiving {
 public:
  using Operation = std::function<void(const ORVActionArguments&)>;

  ORVOMSGHandler() = default;
  NS_DECLARE_CLASS(ORVOMSGHandler)

  // Whether the request is a "omsg" message that this handler registered:
  // its operations have then been performed (or were listed but not
  // answered). Anything else: false, nothing done.
  bool handleRequestWebView(const std::shared_ptr<NSURLRequest>& request, const std::shared_ptr<UIWebView>& webView);
  // The same for a message already parsed: the bridge parses each message
  // once for all its handlers.
  bool handleNotificationWebView(const std::shared_ptr<ORVNotification>& note, const std::shared_ptr<UIWebView>& webView);

  const std::shared_ptr<ORVActionRouter>& actionRouter() const { return actionRouter_; }

  bool respondsToActionSelector(std::string_view selector) const override;
  void performActionSelector(std::string_view selector, const ORVActionArguments& arguments) override;

  // A parameter of the message, as text; nothing when absent.
  static std::optional<std::string> parameter(const ORVActionArguments& arguments, std::string_view key);
  // Pings a tracking URL that a page named. Only web addresses: a page
  // cannot make the client read local files or other schemes.
  static void pingTrackingURL(const NSURLPtr& url);

 protected:
  // Makes a handler with its router and runs its registrations; every
  // handler is made through here.
  template <class Handler, class... Args>
  static std::shared_ptr<Handler> make(Args&&... args) {
    auto handler = std::make_shared<Handler>(std::forward<Args>(args)...);
    handler->actionRouter_ = ORVActionRouter::initWithReceiver(handler);
    static_cast<ORVOMSGHandler&>(*handler).registerActions();
    return handler;
  }
  // Answers the operation table and registers message names with the router.
  virtual void registerActions() {}

  // An operation this handler answers under the name.
  void defineOperation(std::string selector, Operation operation);
  void addSelectorForOMSGActionName(std::string selector, const std::string& actionName);
  // Both at once, for a member operation of the handler.
  template <class Handler>
  void route(const std::string& actionName, std::string selector, void (Handler::*operation)(const ORVActionArguments&)) {
    answer(selector, operation);
    addSelectorForOMSGActionName(std::move(selector), actionName);
  }
  template <class Handler>
  void answer(std::string selector, void (Handler::*operation)(const ORVActionArguments&)) {
    auto* handler = static_cast<Handler*>(this);
    defineOperation(std::move(selector), [handler, operation](const ORVActionArguments& a) { (handler->*operation)(a); });
  }

 private:
  std::shared_ptr<ORVActionRouter> actionRouter_;
  std::map<std::string, Operation, std::less<>> operations_;
};
