#pragma once
// What the web runtime reads of the banner view that hosts an ad web view
// (the banner view sits above the runtime and implements this).

#include <optional>
#include <string>

class ORVBannerViewProtocol {
 public:
  virtual ~ORVBannerViewProtocol() = default;
  virtual std::optional<std::string> adUnitID() const = 0;
};
