#pragma once
// Makes the full-screen screens the opener of the web runtime shows: the
// in-app browser, the web-app screen and the publisher toolbar. Installed
// once, by the first ad slot, before any ad can be clicked.

#include <memory>

#include "ads/web/ORVAdScreenFactory.h"

class ORVAdScreens : public ORVAdScreenFactory {
 public:
  // Installs this factory for every opener; later calls change nothing.
  static void install();

  std::shared_ptr<ORVOpenedBrowserScreen> makeBrowser() override;
  std::shared_ptr<ORVOpenedWebAppScreen> makeWebApp(const std::shared_ptr<ORVWebView>& webView) override;
  std::shared_ptr<ORVOpenedAdScreen> makePublisherToolbar(const std::optional<std::string>& adContent,
                                                          const std::optional<std::string>& adUnitID) override;
};
