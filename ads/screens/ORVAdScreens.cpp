/*
 * Hands the web runtime its full-screen screens through the factory interface, so the opener needs
 * no knowledge of the concrete controllers. Each call builds a new screen, and the factory itself
 * keeps no state.
 */
#include "ads/screens/ORVAdScreens.h"

#include <mutex>

#include "ads/screens/ORVBrowserViewController.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/screens/ORVWebAppViewController.h"

void ORVAdScreens::install() {
  static std::once_flag installed;
  // The once flag makes repeated or simultaneous calls harmless: one factory is created, and later
  // callers return without replacing it.
  std::call_once(installed, [] { ORVAdScreenFactory::installFactory(std::make_shared<ORVAdScreens>()); });
}

std::shared_ptr<ORVOpenedBrowserScreen> ORVAdScreens::makeBrowser() { return ORVBrowserViewController::init(); }

std::shared_ptr<ORVOpenedWebAppScreen> ORVAdScreens::makeWebApp(const std::shared_ptr<ORVWebView>& webView) {
  return ORVWebAppViewController::initWithWebView(webView);
}

std::shared_ptr<ORVOpenedAdScreen> ORVAdScreens::makePublisherToolbar(const std::optional<std::string>& adContent,
                                                                      const std::optional<std::string>& adUnitID) {
  return ORVPublisherToolbarController::initWithAdContentAdUnitID(adContent, adUnitID);
}
