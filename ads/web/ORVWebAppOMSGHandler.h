#pragma once
// Settings a creative gives the full-screen web-app screen it is shown in:
// its own close button and, before the screen is presented, a transparent
// background.

#include <memory>

#include "ads/web/ORVOMSGHandler.h"

class ORVWebAppOMSGHandler : public ORVOMSGHandler {
 public:
  static std::shared_ptr<ORVWebAppOMSGHandler> init() { return make<ORVWebAppOMSGHandler>(); }
  NS_DECLARE_CLASS(ORVWebAppOMSGHandler)

  void configureCustomCloseButtonWithArguments(const ORVActionArguments& arguments);
  void updateInterstitialPropertiesWithArguments(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;
};
