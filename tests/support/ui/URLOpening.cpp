#include "tests/support/ui/URLOpening.h"

#include "platform/ui/internal/URLHandlers.h"

void setOpenableURLSchemes(std::set<std::string> lowercaseSchemes) {
  URLHandlers::shared().setSchemes(std::move(lowercaseSchemes));
}

void useDesktopURLSchemes() { URLHandlers::shared().useDesktopSchemes(); }

void setURLOpener(std::function<bool(const NSURLPtr&)> opener) { URLHandlers::shared().setOpener(std::move(opener)); }
