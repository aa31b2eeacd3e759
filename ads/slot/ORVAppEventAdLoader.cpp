/*
 * Loads one native ad in two stages. A banner that is never shown fetches the configuration, which
 * arrives as an app event; a native ad made from it then loads its assets. loadingBannerView_ and
 * loadingNativeAd_ mark the stage in progress, and a callback from any other banner or ad is
 * ignored, which is how late answers of a cancelled load are dropped. Both outcomes clear this
 * state before the delegate hears of them.
 */
#include "ads/slot/ORVAppEventAdLoader.h"

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/OPMBannerView.h"
#include "ads/slot/ORVAdLoader.h"
#include "ads/slot/ORVNativeAd.h"
#include "ads/slot/ORVNativeAdLookup.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

// The template identifier as the ad types write it: "2" for 2 and for "2".
std::optional<std::string> templateText(const id& value) {
  if (auto text = as<NSString>(value)) return text->str();
  if (auto number = as<NSNumber>(value)) return number->stringValue();
  return std::nullopt;
}

}  // namespace

std::shared_ptr<ORVAppEventAdLoader> ORVAppEventAdLoader::init() {
  NSException::raise(NSInternalInconsistencyException, "Must use initWithAdUnitID:rootViewController:adTypes: instead.");
}

std::shared_ptr<ORVAppEventAdLoader> ORVAppEventAdLoader::initWithAdUnitID(
    const std::optional<std::string>& adUnitID, const std::shared_ptr<UIViewController>& rootViewController,
    const std::set<std::string>& adTypes) {
  return std::make_shared<ORVAppEventAdLoader>(adUnitID, rootViewController, adTypes);
}

ORVAppEventAdLoader::ORVAppEventAdLoader(std::optional<std::string> adUnitID,
                                         const std::shared_ptr<UIViewController>& rootViewController,
                                         std::set<std::string> adTypes)
    : adUnitID_(std::move(adUnitID)), rootViewController_(rootViewController), adTypes_(std::move(adTypes)) {}

ORVAppEventAdLoader::~ORVAppEventAdLoader() {
  // The wait block of adViewDidReceiveAd may hold the banner beyond this object's life, so the
  // banner's delegates are cleared here.
  cancel();
  delegate_.reset();
}

void ORVAppEventAdLoader::loadRequest(const std::shared_ptr<ORVRequest>& request) {
  // An earlier load on this object ends without a word to the delegate.
  cancel();
  loadingBannerView_ = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  loadingBannerView_->setAdUnitID(adUnitID_);
  loadingBannerView_->setRootViewController(rootViewController());
  loadingBannerView_->setEnableManualImpressions(true);
  loadingBannerView_->setDelegate(self<ORVAppEventAdLoader>());
  loadingBannerView_->setAppEventDelegate(self<ORVAppEventAdLoader>());

  // The copy keeps the format parameters and response type set below out of the caller's request,
  // which can then be used again.
  auto nativeRequest = (request ? request : ORVRequest::request())->copy();
  nativeRequest->setFormatParameters(formatParameters());
  nativeRequest->setResponseType(1);
  // The banner may fail at once, which ends this load.
  auto banner = loadingBannerView_;
  // A failure during this call resets loadingBannerView_; the local pointer keeps the banner alive
  // until its own method returns.
  banner->loadRequest(nativeRequest);
}

std::shared_ptr<NSArray> ORVAppEventAdLoader::formatParameters() {
  auto parameters = NSMutableArray::array();
  auto delegate = this->delegate();
  // The ad classes need the ORVAdLoader to state their parameters, and this object reaches it only
  // through its delegate. Once the delegate is gone, the array stays empty.
  auto adLoader = delegate ? delegate->adLoaderForAppEventAdLoader(self<ORVAppEventAdLoader>()) : nullptr;
  for (const std::string& type : adTypes_) {
    const ORVAdLoadingClass* adClass = ORVNativeAdClassForFormat(type);
    if (!adClass || !adLoader) continue;
    auto formatParameters = adClass->requestParametersForAdLoader(adLoader);
    if (formatParameters && formatParameters->count() > 0) parameters->addObject(formatParameters);
  }
  return parameters;
}

void ORVAppEventAdLoader::cancelBannerView() {
  if (!loadingBannerView_) return;
  // The delegates are cleared before the reference is dropped, because the banner may live on
  // elsewhere.
  loadingBannerView_->setDelegate(nullptr);
  loadingBannerView_->setAppEventDelegate(std::shared_ptr<ORVAppEventDelegate>());
  loadingBannerView_.reset();
}

void ORVAppEventAdLoader::cancelNativeAd() { loadingNativeAd_.reset(); }

void ORVAppEventAdLoader::cancel() {
  cancelBannerView();
  cancelNativeAd();
}

void ORVAppEventAdLoader::failedToLoadAdWithError(const NSErrorPtr& error) {
  // The delegate lets go of this load when it hears the outcome.
  auto keptAlive = self<ORVAppEventAdLoader>();
  // The state is cleared before the delegate is called, so the delegate finds no load in progress
  // here. The error reported falls back to a network error when none is given.
  cancel();
  const NSErrorPtr reported = error ? error : ORVRequestError::errorWithCode(kORVErrorNetworkError, "Couldn't load ad.");
  if (auto delegate = this->delegate()) delegate->appEventAdLoaderDidFailToReceiveAdWithError(keptAlive, reported);
}

void ORVAppEventAdLoader::beginLoadingAssetsForAdConfiguration(const id& configuration,
                                                               const std::optional<std::string>& adUnitID) {
  auto configurationDictionary = as<NSDictionary>(configuration);
  auto ads = configurationDictionary ? orv_objectForKey<NSArray>(*configurationDictionary, "ads") : nullptr;
  auto first = ads && ads->count() > 0 ? as<NSDictionary>(ads->objectAtIndex(0)) : nullptr;
  // Only the first entry of "ads" is used. A missing or mistyped level gives an empty dictionary,
  // which has no template identifier and so fails in the check below.
  auto ad = first ? first->copy() : NSDictionary::dictionary();

  const std::optional<std::string> templateID = templateText(ad->objectForKey("template_id"));
  // The server must answer with a type that was asked for: a template_id of 2 passes when adTypes_
  // holds "2" and fails when it holds only "1".
  if (!templateID || !adTypes_.contains(*templateID)) {
    failedToLoadAdWithError(ORVRequestError::errorWithCode(kORVErrorInternalError, "Received invalid ad response."));
    return;
  }

  // Values known on the device travel under "local", apart from the server's under "native_ad", so
  // equal keys cannot collide.
  auto local = NSMutableDictionary::dictionary();
  if (adUnitID) local->setObjectForKey(NSStr(*adUnitID), "ad_unit_id");
  if (auto controller = rootViewController()) local->setObjectForKey(controller, "root_view_controller");
  auto nativeAd = ORVNativeAd::nativeAdWithDictionary(*NSDictionary::withStringKeys({{"local", local}, {"native_ad", ad}}));
  if (!nativeAd) {
    failedToLoadAdWithError(ORVRequestError::errorWithCode(kORVErrorInternalError, "Received malformed ad data."));
    return;
  }
  nativeAd->setLoadingDelegate(self<ORVAppEventAdLoader>());
  // Current before its assets start, so that no answer of theirs is ignored.
  loadingNativeAd_ = nativeAd;
  // If the assets finish during this call, loadingNativeAd_ is reset; the local pointer still
  // holds the ad.
  nativeAd->beginLoadingAssets();
}

// The banner's arrival is not yet success; it starts a wait of kORVAdConfigurationWait seconds for
// the app event. The block holds this loader weakly, so the wait does not prolong its life. It
// holds the banner strongly, so no later banner can take the same address and be mistaken for this
// one.
void ORVAppEventAdLoader::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) {
  std::weak_ptr<ORVAppEventAdLoader> weakLoader = self<ORVAppEventAdLoader>();
  std::shared_ptr<ORVBannerView> banner = view;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kORVAdConfigurationWait * NSEC_PER_SEC)),
                 dispatch_get_main_queue(), [weakLoader, banner] {
                   if (auto loader = weakLoader.lock()) {
                     loader->adViewDidFailToReceiveAdWithError(
                         banner, ORVRequestError::errorWithCode(kORVErrorTimeout, "Failed to receive ad configuration."));
                   }
                 });
}

void ORVAppEventAdLoader::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                                            const NSErrorPtr& error) {
  // The wait is not cancelled when the app event comes. It still ends here, but by then
  // loadingBannerView_ is empty or another banner, and the timeout is ignored.
  if (!view || view.get() != loadingBannerView_.get()) return;
  failedToLoadAdWithError(error);
}

void ORVAppEventAdLoader::adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>& view,
                                                           const std::string& name,
                                                           const std::optional<std::string>& info) {
  if (!view || view.get() != loadingBannerView_.get()) return;
  id configuration = info ? orv_decodedJSONObject(*info, nullptr) : nullptr;
  // An event of another name, absent info and text that does not decode each fail the whole load.
  if (name != kORVNativeAdContentAppEvent || !configuration) {
    failedToLoadAdWithError(ORVRequestError::errorWithCode(kORVErrorInternalError, "Received malformed ad data."));
    return;
  }
  // Read first, because cancelBannerView drops the banner. Dropping it before the assets start
  // also makes the pending timeout harmless to the second stage.
  const std::optional<std::string> bannerAdUnitID = loadingBannerView_->adUnitID();
  cancelBannerView();
  beginLoadingAssetsForAdConfiguration(configuration, bannerAdUnitID);
}

void ORVAppEventAdLoader::nativeAdDidFinishLoadingAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) {
  if (!nativeAd || nativeAd != loadingNativeAd_) return;
  auto keptAlive = self<ORVAppEventAdLoader>();
  // The ad is no longer current when the delegate hears of it, so a repeated finish is ignored.
  // keptAlive matters because the delegate removes this load from its list.
  cancelNativeAd();
  if (auto delegate = this->delegate()) delegate->appEventAdLoaderDidReceiveAd(keptAlive, nativeAd);
}

void ORVAppEventAdLoader::nativeAdDidFailToLoadRequiredAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) {
  if (!nativeAd || nativeAd != loadingNativeAd_) return;
  // The native ad is still current here; failedToLoadAdWithError clears it through cancel before
  // it reports.
  failedToLoadAdWithError(ORVRequestError::errorWithCode(kORVErrorNetworkError, "Couldn't load native ad assets."));
}
