#include "ads/slot/ORVSlotCollaborators.h"

#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/slot/ORVAdFetcher.h"

// The web-view delegate and the glue are not part of the build yet; until
// each one is, its calls do nothing and its objects are not made.

namespace ORVSlotCollaborators {

std::shared_ptr<ORVBannerWebViewDelegate> attachBannerWebViewDelegate(const std::shared_ptr<ORVSlot>&,
                                                                      ORVWebView&) {
  return nullptr;
}

void detachOpener(const std::shared_ptr<ORVBannerWebViewDelegate>&) {}

std::shared_ptr<ORVMToORVGlue> makeGlue(const std::shared_ptr<ORVSlot>&) { return nullptr; }

void clearGlueSlot(const std::shared_ptr<ORVMToORVGlue>&) {}

void cancelGlue(const std::shared_ptr<ORVMToORVGlue>&) {}

bool glueChangeAdTypeTo(const std::shared_ptr<ORVMToORVGlue>&, const std::shared_ptr<ORVAdType>&) { return false; }

std::optional<std::string> glueDeliveringAdapterClassName(const std::shared_ptr<ORVMToORVGlue>&) {
  return std::nullopt;
}

void gluePresentInterstitial(const std::shared_ptr<ORVMToORVGlue>&, const std::shared_ptr<UIViewController>&) {}

id glueMediatedInterstitial(const std::shared_ptr<ORVMToORVGlue>&) { return nullptr; }

void cancelFetcher(const std::shared_ptr<ORVAdFetcher>& fetcher) {
  if (fetcher) fetcher->cancel();
}

void trackURLs(const std::vector<NSURLPtr>& urls) { ORVClickTrackerCollection::sharedInstance()->trackURLs(urls); }

}  // namespace ORVSlotCollaborators
