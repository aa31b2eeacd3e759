#include "platform/web/internal/WebKitSharedContext.h"

#include <webkit2/webkit2.h>

#include "platform/web/internal/URLProtocolSubresources.h"
#include "platform/web/internal/WebSubresourceInterception.h"

WebKitWebContext* sharedWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* shared = webkit_web_context_get_default();
    registerSubresourceInterceptionScheme(shared);
    // Pages then ask the registered URL protocols for their subresources.
    installURLProtocolSubresourceHandler();
    return shared;
  }();
  return context;
}
