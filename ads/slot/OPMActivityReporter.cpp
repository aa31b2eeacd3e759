/*
 * Turns either an ad unit with parameters or a ready request into one call on the controller,
 * pairing the request with metadata made afresh for that report.
 */
#include "ads/slot/OPMActivityReporter.h"

#include <mutex>

#include "ads/slot/OPMCoreMetadata.h"

std::shared_ptr<OPMActivityReporter> OPMActivityReporter::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<OPMActivityReporter> shared;
  // The shared reporter is bound to the shared controller, and call_once keeps simultaneous first
  // calls from making two.
  std::call_once(once, [] { shared = std::make_shared<OPMActivityReporter>(OPMCoreController::sharedInstance()); });
  return shared;
}

OPMActivityReporter::OPMActivityReporter(std::shared_ptr<OPMCoreController> controller)
    : controller_(std::move(controller)) {}

void OPMActivityReporter::reportWithAdUnitIDCustomParameters(const std::optional<std::string>& adUnitID,
                                                             const std::shared_ptr<NSDictionary>& customParameters) {
  reportWithRequest(
      OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(adUnitID, std::nullopt, customParameters));
}

void OPMActivityReporter::reportWithRequest(const std::shared_ptr<OPMActivityRequest>& request) {
  // A null request or a reporter made without a controller drops the report silently.
  if (!request || !controller_) return;
  controller_->reportActivityWithMetadataRequest(OPMCoreMetadata(), *request);
}
