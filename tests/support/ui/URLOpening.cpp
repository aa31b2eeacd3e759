/*
 * Passes each setting to the shared URLHandlers, and builds the scoped recorder from the same
 * functions.
 */
#include "tests/support/ui/URLOpening.h"

#include "platform/ui/internal/URLHandlers.h"

void setOpenableURLSchemes(std::set<std::string> lowercaseSchemes) {
  URLHandlers::shared().setSchemes(std::move(lowercaseSchemes));
}

void useDesktopURLSchemes() { URLHandlers::shared().useDesktopSchemes(); }

void setURLOpener(std::function<bool(const NSURLPtr&)> opener) { URLHandlers::shared().setOpener(std::move(opener)); }

RecordedURLOpens::RecordedURLOpens(std::set<std::string> openableSchemes) {
  setOpenableURLSchemes(std::move(openableSchemes));
  setURLOpener([this](const NSURLPtr& url) {
    // A null URL is still recorded, as an empty string.
    opened.push_back(url ? url->absoluteString() : "");
    return true;
  });
}

RecordedURLOpens::~RecordedURLOpens() {
  // The opener captured this, so it is replaced before the opened list is destroyed.
  setURLOpener(nullptr);
  setOpenableURLSchemes({"http", "https"});
}
