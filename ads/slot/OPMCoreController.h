#pragma once
// The one hidden controller page of the activity reports, loaded from the
// ad script host, and the way to call its functions. Calls made before the
// page has loaded wait for it, in order.

#include <memory>
#include <string>

#include "ads/slot/ORVJSONSerializable.h"
#include "ads/web/ORVJSContainer.h"

inline constexpr const char kOPMReportActivityFunction[] = "orvane.contentads.opm.reportActivity";
// The page in place of a controller page that does not load: it defines no
// function, so reports then have no effect.
inline constexpr const char kOPMControllerFallbackHTML[] = "<html><head><script></script></head><body></body></html>";

class OPMCoreController : public NSObject {
 public:
  // Made on first use, on the configured controller page.
  static std::shared_ptr<OPMCoreController> sharedInstance();
  static std::shared_ptr<OPMCoreController> init();
  static std::shared_ptr<OPMCoreController> initWithURLStringFallbackString(const std::string& URLString,
                                                                           const std::string& fallbackString);
  NS_DECLARE_CLASS(OPMCoreController)

  // Calls the page's reporting function with the two JSON texts as object
  // literals. Nothing is called when either cannot be written.
  void reportActivityWithMetadataRequest(const ORVJSONSerializable& metadata, const ORVJSONSerializable& request);
  bool isLoaded() const;
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

  const std::shared_ptr<ORVJSContainer>& container() const { return container_; }

 private:
  std::shared_ptr<ORVJSContainer> container_;
};
