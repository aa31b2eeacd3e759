/*
 * Wraps a script container that holds the controller page and turns activity reports into script
 * calls on it. The factory functions lead into one another, from the shared instance through the
 * configured address to the one that builds the container. The other methods pass straight to that
 * container, so a controller must come from these factories before it is used.
 */
#include "ads/slot/OPMCoreController.h"

#include <mutex>

#include "ads/foundation/ORVServerHosts.h"

std::shared_ptr<OPMCoreController> OPMCoreController::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<OPMCoreController> shared;
  std::call_once(once, [] { shared = init(); });
  return shared;
}

std::shared_ptr<OPMCoreController> OPMCoreController::init() {
  return initWithURLStringFallbackString(ORVServerHosts::OPMControllerPageURL(), kOPMControllerFallbackHTML);
}

std::shared_ptr<OPMCoreController> OPMCoreController::initWithURLStringFallbackString(
    const std::string& URLString, const std::string& fallbackString) {
  // The constructor leaves container_ null; it is set only here.
  auto controller = std::make_shared<OPMCoreController>();
  controller->container_ =
      ORVJSContainer::initWithURLFallbackData(NSURL::URLWithString(URLString), NSData::dataWithString(fallbackString));
  return controller;
}

// Both objects are written out first and then joined into one call, such as
// orvane.contentads.opm.reportActivity({"sdk_version":...},{"ad_unit_id":"a"}).
void OPMCoreController::reportActivityWithMetadataRequest(const ORVJSONSerializable& metadata,
                                                          const ORVJSONSerializable& request) {
  auto metadataJSON = metadata.JSONStringValue();
  auto requestJSON = request.JSONStringValue();
  // A missing text would leave a call the page cannot read.
  if (!metadataJSON || !requestJSON) return;
  // The texts go in as object literals, as they stand.
  container_->invokeJavaScriptFromString(std::string(kOPMReportActivityFunction) + "(" + *metadataJSON + "," +
                                         *requestJSON + ")");
}

bool OPMCoreController::isLoaded() const { return container_->isLoaded(); }

std::string OPMCoreController::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  return container_->stringByEvaluatingJavaScriptFromString(script);
}
