#pragma once
// The application's banner advertisement on a screen: the standard 320 x 50
// size of the application's ad unit at the bottom edge of the screen's view,
// with the screen as its delegate and root view controller, and the line
// the screen logs when a load fails.

#include <memory>

#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVRequest.h"

class UIViewController;

// The ad unit of every banner of the application.
inline constexpr const char kScreenBannerAdUnitID[] = "ov-app-pub-4817290365518024/6152093847";

// Makes the banner, adds it above the screen's views and asks it for an ad
// with the request.
std::shared_ptr<ORVBannerView> loadScreenBanner(const std::shared_ptr<UIViewController>& screen,
                                                const std::shared_ptr<ORVBannerViewDelegate>& delegate,
                                                const std::shared_ptr<ORVRequest>& request);
// The same for a screen that is its banner's delegate.
template <class Screen>
std::shared_ptr<ORVBannerView> loadScreenBanner(const std::shared_ptr<Screen>& screen,
                                                const std::shared_ptr<ORVRequest>& request) {
  return loadScreenBanner(std::static_pointer_cast<UIViewController>(screen),
                          std::static_pointer_cast<ORVBannerViewDelegate>(screen), request);
}

// "Failed to receive ad with error: %@" with the error's failure reason; an
// error without one logs the platform's text for nothing.
void logScreenBannerFailure(const std::shared_ptr<NSError>& error);
