/*
 * Turns a page's message URL into a name and a parameter dictionary, refusing other URLs with
 * null.
 */
#include "ads/foundation/ORVNotification.h"

#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSFormat.h"

bool ORVNotification::isNotificationURL(const NSURL& url) { return orv_isSchemeEqualToString(url, "omsg", false); }

std::shared_ptr<ORVNotification> ORVNotification::notificationFromURL(const NSURLPtr& url) {
  if (!url || !isNotificationURL(*url)) return nullptr;
  std::string path = url->path();
  if (path.empty()) return nullptr;
  auto parameters = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url, false);
  // Dropping the first character removes the path's leading slash: "/close" becomes "close", and
  // "/" alone gives an empty name.
  return std::make_shared<ORVNotification>(path.substr(1), parameters->copy());
}

std::string ORVNotification::description() const {
  return stringWithFormat("%@<%p>: name:%@ parameters:%@", className(), static_cast<const void*>(this), name_,
                          parameters_);
}
