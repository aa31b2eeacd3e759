/*
 * Builds a native ad from the server's dictionary, downloads its script and images, gates
 * impressions and clicks, and passes clicks to a page in a hidden banner. The factory picks the
 * class, the common initialiser takes in the configuration and sets up the banner without loading
 * it, and beginLoadingAssets fetches the script that the banner then loads. Downloads meet in two
 * sets of names, requested and completed, whose comparison decides when the loading delegate hears
 * of success. A third set, of assets read, must cover the ones to be displayed before an
 * impression or click goes through. Clicks made before the banner's page is ready wait in a queue.
 */
#include "ads/slot/ORVNativeAd.h"

#include <algorithm>

#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/slot/OPMBannerView.h"
#include "ads/slot/ORVNativeAdLookup.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringEncoding.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"

NS_REGISTER_CLASS(NSClassDescription::of<ORVNativeAd>().protocols({"ORVBannerViewDelegate"}));

namespace {

// The script is tracked under an asset name just as an image is, so the same requested and
// completed sets cover both.
constexpr const char kClickHandlingJavaScriptAsset[] = "clickHandlingJavaScript";
// In seconds, for the script and for each image.
constexpr NSTimeInterval kAssetTimeout = 60;

// Gives an empty set when the key holds no list, and skips items that are not text. Being a set,
// it folds duplicates: an impression URL listed twice is pinged once per recorded impression.
std::set<std::string> stringsOf(const NSDictionary& dictionary, std::string_view key) {
  std::set<std::string> strings;
  if (auto list = orv_objectForKey<NSArray>(dictionary, key)) {
    for (const id& item : *list) {
      if (auto text = as<NSString>(item)) strings.insert(text->str());
    }
  }
  return strings;
}

// The template identifier as a whole number: a number, or a text that holds one.
std::optional<long long> integerValueOf(const id& value) {
  if (auto number = as<NSNumber>(value)) return number->longLongValue();
  auto text = as<NSString>(value);
  if (!text || text->str().empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const long long integer = std::stoll(text->str(), &used);
    // The whole text must be the number: "12" uses 2 of 2 characters and gives 12, while "12ab"
    // uses 2 of 4 and gives nothing. Text without digits, or a number too large for long long,
    // makes stoll throw and ends as nothing too.
    if (used == text->str().size()) return integer;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<ORVNativeAd> ORVNativeAd::nativeAdWithDictionary(const NSDictionary& dictionary) {
  auto configuration = orv_objectForKey<NSDictionary>(dictionary, "native_ad");
  if (!configuration) return nullptr;
  auto format = orv_objectForKey<NSString>(*configuration, "type");
  const std::optional<long long> templateID = integerValueOf(configuration->objectForKey("template_id"));
  if (!format || !templateID) return nullptr;
  const ORVAdLoadingClass* adClass = ORVNativeAdClassForTemplate(format->str(), *templateID);
  // The class gets the whole dictionary rather than just the configuration, because
  // initWithDictionary also reads the "local" values.
  return adClass ? adClass->initWithDictionary(dictionary) : nullptr;
}

ORVNativeAd::~ORVNativeAd() {
  // The banner is shared through its getter and may outlive the ad, so it is told to stop
  // reporting here.
  if (clickHandlingBannerView_) clickHandlingBannerView_->setDelegate(nullptr);
}

// Every check comes before the first member is set, so a false return leaves the ad as it was. The
// third-party URLs, impression URLs and click actions may be missing; the click tracking URL may
// not.
bool ORVNativeAd::initWithDictionary(const NSDictionary& dictionary) {
  auto local = orv_objectForKey<NSDictionary>(dictionary, "local");
  auto adUnitID = local ? orv_objectForKey<NSString>(*local, "ad_unit_id") : nullptr;
  auto rootViewController = local ? orv_objectForKey<UIViewController>(*local, "root_view_controller") : nullptr;
  auto configuration = orv_objectForKey<NSDictionary>(dictionary, "native_ad");
  if (!adUnitID || adUnitID->str().empty() || !rootViewController || !configuration) return false;
  auto tracking = orv_objectForKey<NSDictionary>(*configuration, "tracking_urls_and_actions");
  auto clickTrackingURL = tracking ? orv_objectForKey<NSString>(*tracking, "orvane_click_tracking_url") : nullptr;
  if (!clickTrackingURL || clickTrackingURL->str().empty()) return false;

  adConfiguration_ = configuration->copy();
  orvaneClickTrackingURLString_ = clickTrackingURL->str();
  impressionTrackingURLs_ = stringsOf(*tracking, "impression_tracking_urls");
  thirdPartyClickTrackingURLs_ = stringsOf(*tracking, "third_party_click_tracking_urls");
  if (auto actions = orv_objectForKey<NSArray>(*tracking, "click_actions")) clickActions_ = actions->copy();

  clickHandlingBannerView_ = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  clickHandlingBannerView_->setAdUnitID(adUnitID->str());
  clickHandlingBannerView_->setRootViewController(rootViewController);
  clickHandlingBannerView_->setDelegate(self<ORVNativeAd>());
  return true;
}

// Missing and empty differ: an absent key or a value that is not text gives nullopt, an empty text
// gives an empty string.
std::optional<std::string> ORVNativeAd::configurationString(const std::string& key) const {
  auto text = adConfiguration_ ? orv_objectForKey<NSString>(*adConfiguration_, key) : nullptr;
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

NSURLPtr ORVNativeAd::configurationImageURL(const std::string& key) const {
  auto image = adConfiguration_ ? orv_objectForKey<NSDictionary>(*adConfiguration_, key) : nullptr;
  auto url = image ? orv_objectForKey<NSString>(*image, "url") : nullptr;
  return url ? NSURL::URLWithString(url->str()) : nullptr;
}

bool ORVNativeAd::assetIsValid(const std::string&) const { return false; }

// A class that names no assets to display still requires the script, since clicks depend on it.
std::set<std::string> ORVNativeAd::requiredAssets() const {
  std::set<std::string> required = assetsRequiredToBeDisplayed().value_or(std::set<std::string>{});
  required.insert(kClickHandlingJavaScriptAsset);
  return required;
}

void ORVNativeAd::beginLoadingAssets() {
  const NSURLPtr scriptURL =
      NSURL::URLWithString("http://" + ORVServerHosts::adScriptHost() + kORVNativeAdClickScriptPath);
  loadContentAtURL(scriptURL, kClickHandlingJavaScriptAsset,
                   [scriptURL](ORVNativeAd& ad, const std::shared_ptr<NSURLResponse>&,
                               const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
                     auto text = data && !error ? stringWithData(*data, NSUTF8StringEncoding) : nullptr;
                     const std::string script = text ? text->str() : "";
                     // An empty body counts as a failure even without a network error, as a page
                     // built from it could handle no click.
                     if (script.empty()) {
                       ad.failedToLoadAssetWithName(kClickHandlingJavaScriptAsset);
                       return;
                     }
                     // The banner is set up before the asset is reported finished, because that
                     // report may tell the loading delegate, and a click may follow at once.
                     ad.configureClickHandlingBannerViewWithClickHandlingJavaScript(script, scriptURL);
                     ad.finishedLoadingAssetWithName(kClickHandlingJavaScriptAsset);
                   });
}

void ORVNativeAd::loadImageWithURL(const NSURLPtr& url, const std::string& assetName) {
  loadContentAtURL(url, assetName,
                   [assetName](ORVNativeAd& ad, const std::shared_ptr<NSURLResponse>&,
                               const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
                     // Data that cannot be decoded as an image ends as a failure, the same as an
                     // error or an empty body.
                     UIImagePtr image = data && data->length() > 0 && !error ? UIImage::imageWithData(data) : nullptr;
                     if (!image) {
                       ad.failedToLoadAssetWithName(assetName);
                       return;
                     }
                     // Stored first, so that a delegate told by the next call already finds the
                     // image in place.
                     ad.setImageForAssetName(assetName, image);
                     ad.finishedLoadingAssetWithName(assetName);
                   });
}

void ORVNativeAd::loadContentAtURL(const NSURLPtr& url, const std::string& assetName, CompletionHandler completion) {
  // This failure is reported before the call returns, and the name does not enter
  // requestedAssets_, so nothing later waits for it.
  if (!url || assetName.empty()) {
    failedToLoadAssetWithName(assetName);
    return;
  }
  auto request = NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, kAssetTimeout);
  requestedAssets_.insert(assetName);
  // An ad the application has let go of needs no more of its assets.
  std::weak_ptr<ORVNativeAd> weakAd = self<ORVNativeAd>();
  // Handlers run on the main queue, which keeps the asset sets on one thread without a lock.
  // Locking the weak pointer also holds the ad alive until its handler ends, even if a delegate
  // lets go of it meanwhile.
  NSURLConnection::sendAsynchronousRequest(
      request, NSOperationQueue::mainQueue(),
      [weakAd, completion = std::move(completion)](const std::shared_ptr<NSURLResponse>& response,
                                                   const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
        if (auto ad = weakAd.lock()) completion(*ad, response, data, error);
      });
}

void ORVNativeAd::configureClickHandlingBannerViewWithClickHandlingJavaScript(const std::string& script,
                                                                              const NSURLPtr& scriptURL) {
  clickHandlingJavaScript_ = script;
  if (!clickHandlingBannerView_) return;
  const std::string html = "<html><body><script>" + script + "</script></body></html>";
  const NSURLPtr baseURL = NSURL::URLWithString("/", scriptURL);
  auto ad = NSDictionary::withStringKeys(
      {{"ad_html", NSStr(html)}, {"ad_base_url", NSStr(baseURL ? baseURL->absoluteString() : "")}});
  auto extras = std::make_shared<OPMExtras>();
  extras->setAdditionalParameters(NSDictionary::withStringKeys({{"_ad", ad}}));
  auto request = ORVRequest::request();
  request->registerAdNetworkExtras(extras);
  clickHandlingBannerView_->loadRequest(request);
}

void ORVNativeAd::finishedLoadingAssetWithName(const std::string& assetName) {
  completedAssets_.insert(assetName);
  if (failedToLoadRequiredAssets_) return;
  // Success means that every requested name is also completed. With the script and one image
  // requested, the image alone leaves the script open and returns here; the script's arrival then
  // tells the delegate. Completed names that were not requested do no harm. std::includes needs
  // sorted ranges, which std::set provides.
  if (!std::includes(completedAssets_.begin(), completedAssets_.end(), requestedAssets_.begin(),
                     requestedAssets_.end())) {
    return;
  }
  if (auto delegate = loadingDelegate()) delegate->nativeAdDidFinishLoadingAssets(self<ORVNativeAd>());
}

// The first failure of a required asset sets the flag and tells the delegate. From then on,
// failures are merely noted and finishedLoadingAssetWithName stops at the flag, so no second
// failure and no success follows.
void ORVNativeAd::failedToLoadAssetWithName(const std::string& assetName) {
  if (failedToLoadRequiredAssets_) {
    completedAssets_.insert(assetName);
    return;
  }
  if (!requiredAssets().contains(assetName)) {
    // An optional image that did not come counts as done.
    finishedLoadingAssetWithName(assetName);
    return;
  }
  completedAssets_.insert(assetName);
  failedToLoadRequiredAssets_ = true;
  if (auto delegate = loadingDelegate()) delegate->nativeAdDidFailToLoadRequiredAssets(self<ORVNativeAd>());
}

bool ORVNativeAd::requiredAssetsHaveBeenRead() const {
  const auto required = assetsRequiredToBeDisplayed();
  // No set at all means no, so a class that does not override assetsRequiredToBeDisplayed has its
  // impressions and clicks refused. An empty set, by contrast, passes at once.
  return required && std::includes(readAssets_.begin(), readAssets_.end(), required->begin(), required->end());
}

void ORVNativeAd::recordImpression() {
  if (!requiredAssetsHaveBeenRead()) {
    ORVMacros::pubLog("All required assets must be displayed before recording an impression.");
    return;
  }
  auto urls = NSMutableArray::array();
  for (const std::string& url : impressionTrackingURLs_) urls->addObject(NSStr(url));
  ORVClickTrackerCollection::sharedInstance()->trackURLs(*urls);
}

void ORVNativeAd::performClickOnAsset(const std::string& assetID) {
  if (!requiredAssetsHaveBeenRead()) {
    ORVMacros::pubLog("All required assets must be displayed before performing clicks.");
    return;
  }
  auto click = NSDictionary::withStringKeys({{"template", NSStr(clickActionTemplateID())}, {"asset", NSStr(assetID)}});
  auto argument = NSDictionary::withStringKeys(
      {{"ad", adConfiguration_ ? id(adConfiguration_) : id(NSDictionary::dictionary())}, {"click", click}});
  const std::optional<std::string> json = orv_JSONStringPretty(*argument, false, nullptr);
  // The banner is gone once its page has failed to load; stopping here keeps such clicks out of a
  // queue that nothing would empty.
  if (!json || !clickHandlingBannerView_) return;
  // JSON can stand as a script literal, so the object goes in unquoted: handleClick({"ad": {...},
  // "click": {"template": ..., "asset": ...}}).
  const std::string call = "orvane.orma.nativeAds.handleClick(" + *json + ")";
  // The ad is handed over while its click page still loads: a click made
  // before that page can take it waits for it.
  if (!clickPageIsReady_) {
    clicksAwaitingClickPage_.push_back(call);
    return;
  }
  handClickToClickPage(call);
}

void ORVNativeAd::handClickToClickPage(const std::string& call) {
  if (!clickHandlingBannerView_) return;
  if (auto webView = clickHandlingBannerView_->slot()->webView()) webView->stringByEvaluatingJavaScriptFromString(call);
}

void ORVNativeAd::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) {
  if (view != clickHandlingBannerView_ || clickPageIsReady_) return;
  // Set before the replay, so a click made during it goes straight to the page. The swap empties
  // the queue first and lets the loop run over a list that nothing else changes.
  clickPageIsReady_ = true;
  std::vector<std::string> clicks;
  clicks.swap(clicksAwaitingClickPage_);
  for (const auto& call : clicks) handClickToClickPage(call);
}

void ORVNativeAd::tellDelegate(void (ORVNativeAdDelegate::*operation)(const std::shared_ptr<ORVNativeAd>&)) {
  if (auto delegate = this->delegate()) ((*delegate).*operation)(self<ORVNativeAd>());
}

// Dropping the banner makes later clicks stop at the null check in performClickOnAsset. The
// downloaded assets and the failure flag stay untouched, so impressions can still be recorded.
void ORVNativeAd::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view, const NSErrorPtr&) {
  if (view != clickHandlingBannerView_) return;
  clickHandlingBannerView_->setDelegate(nullptr);
  clickHandlingBannerView_.reset();
  if (!clicksAwaitingClickPage_.empty()) {
    ORVMacros::pubLog("The native ad's click page failed to load; its clicks are dropped.");
    clicksAwaitingClickPage_.clear();
  }
}

// A click opens its screen through the hidden banner, so the banner's screen events are passed to
// the application as the native ad's own.
void ORVNativeAd::adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>&) {
  tellDelegate(&ORVNativeAdDelegate::nativeAdWillPresentScreen);
}

void ORVNativeAd::adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>&) {
  tellDelegate(&ORVNativeAdDelegate::nativeAdWillDismissScreen);
}

void ORVNativeAd::adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>&) {
  tellDelegate(&ORVNativeAdDelegate::nativeAdDidDismissScreen);
}

void ORVNativeAd::adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>&) {
  tellDelegate(&ORVNativeAdDelegate::nativeAdWillLeaveApplication);
}
