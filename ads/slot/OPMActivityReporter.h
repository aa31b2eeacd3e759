#pragma once
// Reports an application's activity for an ad unit to the ad server without
// showing an ad: the report goes, as a script call, to the hidden controller
// page, whose own script sends it. There is no answer, callback or error.

#include <memory>
#include <optional>
#include <string>

#include "ads/slot/OPMActivityRequest.h"
#include "ads/slot/OPMCoreController.h"

class OPMActivityReporter : public NSObject {
 public:
  static std::shared_ptr<OPMActivityReporter> sharedInstance();
  explicit OPMActivityReporter(std::shared_ptr<OPMCoreController> controller);
  NS_DECLARE_CLASS(OPMActivityReporter)

  // A request without a publisher-provided identifier.
  void reportWithAdUnitIDCustomParameters(const std::optional<std::string>& adUnitID,
                                          const std::shared_ptr<NSDictionary>& customParameters);
  void reportWithRequest(const std::shared_ptr<OPMActivityRequest>& request);

  const std::shared_ptr<OPMCoreController>& controller() const { return controller_; }

 private:
  std::shared_ptr<OPMCoreController> controller_;
};
