/*
 * Routes two messages from a creative's page, "customClose" and "setInterstitialProperties", to
 * the full-screen web-app screen showing it. Each method finds the screen through the web view's
 * controller and does nothing when there is none.
 */
#include "ads/web/ORVWebAppOMSGHandler.h"

#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVWebView.h"

namespace {

std::shared_ptr<ORVWebAppScreenProtocol> webAppScreenOf(const ORVActionArguments& arguments) {
  auto webView = std::dynamic_pointer_cast<ORVWebView>(arguments.webView);
  return webView ? std::dynamic_pointer_cast<ORVWebAppScreenProtocol>(webView->viewController()) : nullptr;
}

}  // namespace

void ORVWebAppOMSGHandler::registerActions() {
  route("customClose", "configureCustomCloseButtonWithArguments:",
        &ORVWebAppOMSGHandler::configureCustomCloseButtonWithArguments);
  route("setInterstitialProperties", "updateInterstitialPropertiesWithArguments:",
        &ORVWebAppOMSGHandler::updateInterstitialPropertiesWithArguments);
}

void ORVWebAppOMSGHandler::configureCustomCloseButtonWithArguments(const ORVActionArguments& arguments) {
  // A missing "custom_close" compares unequal to "1" and so turns the custom button off, whereas a
  // missing "transparentBackground" leaves that setting alone.
  if (auto screen = webAppScreenOf(arguments)) screen->setUseCustomClose(parameter(arguments, "custom_close") == "1");
}

void ORVWebAppOMSGHandler::updateInterstitialPropertiesWithArguments(const ORVActionArguments& arguments) {
  auto screen = webAppScreenOf(arguments);
  auto transparent = parameter(arguments, "transparentBackground");
  // The background is chosen once, before the screen comes up.
  if (screen && transparent && !screen->isPresented()) screen->setTransparentInterstitial(*transparent == "1");
}
