/*
 * Returns WebKit's default context; the static initializer registers the subresource scheme once,
 * before any caller gets the context.
 */
#include "platform/WebKitSharedContext.h"

#include <webkit2/webkit2.h>

#include "platform/WebSubresourceInterception.h"

WebKitWebContext* sharedWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* shared = webkit_web_context_get_default();
    registerSubresourceInterceptionScheme(shared);
    return shared;
  }();
  return context;
}
