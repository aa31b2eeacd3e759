/*
 * Builds the error for an oversized response body in the URL loading domain, with the failing URL
 * stored both as an object and as text when there is one.
 */
#include "ads/foundation/ORVResponseLimits.h"

#include "platform/foundation/NSString.h"
#include "platform/net/NSURLError.h"

NSErrorPtr ORVResponseTooLargeError(const NSURLPtr& url) {
  auto info = NSMutableDictionary::dictionary();
  info->setObjectForKey(NSStr("The response exceeds the maximum length."), NSLocalizedDescriptionKey);
  if (url) {
    info->setObjectForKey(url, NSURLErrorFailingURLErrorKey);
    info->setObjectForKey(NSStr(url->absoluteString()), NSURLErrorFailingURLStringErrorKey);
  }
  return NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum, info);
}
