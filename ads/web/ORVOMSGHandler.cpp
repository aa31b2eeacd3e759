/*
 * Turns a page's message request into calls of the operations a handler registered. The request is
 * checked, parsed into a notification and posted to the action router under its name; the router
 * has this handler as its receiver, and the selector it hands back is looked up in the handler's
 * operation table. The router must exist before names are registered, which make() sees to by
 * setting it ahead of registerActions().
 */
#include "ads/web/ORVOMSGHandler.h"

#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSString.h"

bool ORVOMSGHandler::handleRequestWebView(const std::shared_ptr<NSURLRequest>& request,
                                          const std::shared_ptr<UIWebView>& webView) {
  if (!request || !request->URL() || !ORVNotification::isNotificationURL(*request->URL())) return false;
  return handleNotificationWebView(ORVNotification::notificationFromURL(request->URL()), webView);
}

bool ORVOMSGHandler::handleNotificationWebView(const std::shared_ptr<ORVNotification>& note,
                                               const std::shared_ptr<UIWebView>& webView) {
  if (!note || !actionRouter_) return false;
  return actionRouter_->postNotificationNameArguments(note->name(), ORVActionArguments{webView, note}) != 0;
}

bool ORVOMSGHandler::respondsToActionSelector(std::string_view selector) const {
  return operations_.find(selector) != operations_.end();
}

void ORVOMSGHandler::performActionSelector(std::string_view selector, const ORVActionArguments& arguments) {
  auto found = operations_.find(selector);
  if (found == operations_.end()) return;
  // A copy, so an operation that redefines operations cannot pull itself away.
  Operation operation = found->second;
  operation(arguments);
}

std::optional<std::string> ORVOMSGHandler::parameter(const ORVActionArguments& arguments, std::string_view key) {
  if (!arguments.note || !arguments.note->parameters()) return std::nullopt;
  // A value under the key that is not a string counts as absent, like a missing key.
  auto value = std::dynamic_pointer_cast<NSString>(arguments.note->parameters()->objectForKey(key));
  if (!value) return std::nullopt;
  return value->str();
}

void ORVOMSGHandler::pingTrackingURL(const NSURLPtr& url) {
  // Null is accepted, so callers can pass on the outcome of a URL lookup unchecked.
  if (!url || !(orv_isSchemeEqualToString(*url, "http", false) || orv_isSchemeEqualToString(*url, "https", false))) {
    return;
  }
  ORVClickTrackerCollection::sharedInstance()->trackURL(url);
}

void ORVOMSGHandler::defineOperation(std::string selector, Operation operation) {
  // Assignment replaces an earlier operation under the same selector, so several message names can
  // share one selector and define it repeatedly.
  operations_[std::move(selector)] = std::move(operation);
}

void ORVOMSGHandler::addSelectorForOMSGActionName(std::string selector, const std::string& actionName) {
  actionRouter_->addSelectorName(std::move(selector), actionName);
}
