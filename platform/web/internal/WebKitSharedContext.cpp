#include "platform/web/internal/WebKitSharedContext.h"

#include <webkit2/webkit2.h>

#include "platform/foundation/NSBundle.h"
#include "platform/web/internal/URLProtocolQueryServer.h"
#include "platform/web/internal/WebSubresourceInterception.h"

namespace {

// The build places the web process extension there, beside each program.
std::string webExtensionsFolder() { return NSBundle::mainBundle()->bundlePath() + "/web-extensions"; }

}  // namespace

WebKitWebContext* sharedWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* shared = webkit_web_context_get_default();
    registerSubresourceInterceptionScheme(shared);
    // Web processes then ask the registered URL protocols about every
    // request of their pages.
    const std::string& socketName = urlProtocolQuerySocketName();
    if (!socketName.empty()) {
      webkit_web_context_set_web_extensions_directory(shared, webExtensionsFolder().c_str());
      webkit_web_context_set_web_extensions_initialization_user_data(shared, g_variant_new_string(socketName.c_str()));
    }
    return shared;
  }();
  return context;
}
