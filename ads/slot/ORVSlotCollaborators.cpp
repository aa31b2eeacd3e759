/*
 * Carries out the slot's calls on its web view delegate, mediation glue, fetcher and the shared
 * controllers, so that the full class definitions are needed here and not in the header. The
 * functions keep no state: those that attach or make an object return it, and the caller passes it
 * back to the later calls. Those later calls accept null and answer false, null or an empty
 * optional for it.
 */
#include "ads/slot/ORVSlotCollaborators.h"

#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/mediation/ORVMAdManager.h"
#include "ads/mediation/ORVMAdNetworkConfig.h"
#include "ads/mediation/ORVMAdNetworkConnector.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "ads/slot/ORVAdFetcher.h"
#include "ads/slot/ORVAdTypeMediation.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVAdNetworkJavasSciptWebViewDelegate.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "ads/web/ORVSDKCoreController.h"

namespace ORVSlotCollaborators {

std::shared_ptr<ORVBannerWebViewDelegate> attachBannerWebViewDelegate(const std::shared_ptr<ORVSlot>& slot,
                                                                      ORVWebView& webView) {
  auto delegate = ORVBannerWebViewDelegate::initWithSlot(slot);
  webView.setDelegate(delegate);
  return delegate;
}

void detachOpener(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate) {
  // This cuts the opener's link alone; the web view keeps its delegate.
  if (delegate) delegate->opener()->setDelegate(nullptr);
}

std::shared_ptr<ORVMToORVGlue> makeGlue(const std::shared_ptr<ORVSlot>& slot) {
  auto glue = ORVMToORVGlue::init();
  glue->setSlot(slot);
  return glue;
}

void clearGlueSlot(const std::shared_ptr<ORVMToORVGlue>& glue) {
  // Drops the glue's link to the slot without cancelling its work; cancelGlue is the separate call
  // for that.
  if (glue) glue->setSlot(nullptr);
}

void cancelGlue(const std::shared_ptr<ORVMToORVGlue>& glue) {
  if (glue) glue->cancel();
}

bool glueChangeAdTypeTo(const std::shared_ptr<ORVMToORVGlue>& glue, const std::shared_ptr<ORVAdType>& adType) {
  // The slot's ad type is converted to the mediation layer's own type first. Having no glue gives
  // the same false as a network that did not change.
  return glue && glue->changeAdTypeTo(ORVMAdTypeFromAdType(adType));
}

std::optional<std::string> glueDeliveringAdapterClassName(const std::shared_ptr<ORVMToORVGlue>& glue) {
  // Follows the chain from glue to manager, connector, network configuration and adapter class. A
  // missing link at any step gives an empty optional, so the name is read only once the whole
  // chain is there.
  if (!glue || !glue->mediationManager()) return std::nullopt;
  const auto& connector = glue->mediationManager()->receivedConnector();
  if (!connector || !connector->networkConfig() || !connector->networkConfig()->adapterClass()) return std::nullopt;
  return connector->networkConfig()->adapterClass()->name();
}

void gluePresentInterstitial(const std::shared_ptr<ORVMToORVGlue>& glue,
                             const std::shared_ptr<UIViewController>& controller) {
  if (glue) glue->presentInterstitialFromRootViewController(controller);
}

id glueMediatedInterstitial(const std::shared_ptr<ORVMToORVGlue>& glue) {
  return glue ? glue->mediatedInterstitial() : nullptr;
}

void cancelFetcher(const std::shared_ptr<ORVAdFetcher>& fetcher) {
  if (fetcher) fetcher->cancel();
}

std::shared_ptr<ORVBannerWebViewDelegate> attachAdNetworkJavaScriptWebViewDelegate(const std::shared_ptr<ORVSlot>& slot,
                                                                                   ORVWebView& webView,
                                                                                   const NSURLPtr& passbackURL) {
  // The result is returned as the base type, but the object keeps its own class, which is what
  // watchesForPassback later tests.
  auto delegate = ORVAdNetworkJavasSciptWebViewDelegate::initWithSlotPassbackURL(slot, passbackURL);
  webView.setDelegate(delegate);
  return delegate;
}

bool watchesForPassback(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate) {
  // The cast gives null both for a plain banner delegate and for a null pointer, so both answer
  // false.
  return std::dynamic_pointer_cast<ORVAdNetworkJavasSciptWebViewDelegate>(delegate) != nullptr;
}

bool isAutoClickProtected(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate) {
  return delegate && delegate->opener()->isAutoClickProtected();
}

void setAutoClickProtected(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate) {
  // There is no matching call here to switch the protection off again.
  if (delegate) delegate->opener()->setAutoClickProtected(true);
}

// Nothing comes back from this call, so a caller cannot take the URL from it.
void buildAdURL(const std::shared_ptr<ORVSlot>& slot) { ORVSDKCoreController::sharedInstance()->buildAdURL(slot); }

void trackURLs(const std::vector<NSURLPtr>& urls) { ORVClickTrackerCollection::sharedInstance()->trackURLs(urls); }

}  // namespace ORVSlotCollaborators
