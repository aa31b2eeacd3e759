/*
 * Answers an ad page's script request with the contents of one of three configured locations.
 * canInitWithRequest filters by enabled state, file name and referring page; the constructor then
 * turns the referer into a location, and startLoading reads that location and feeds the client.
 * The referer is what ties a request to its ad, so both the claim and the choice of script look it
 * up in the stash.
 */
#include "ads/web/ORVMRAIDInterceptor.h"

#include "ads/foundation/ORVAdURLStash.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSURLConnection.h"
#include "platform/web/UIWebView.h"

namespace {

// The whole body at the location, or nothing when it cannot be read (no
// answer, or an answer other than success, whose body is no script).
std::shared_ptr<NSData> contentsOfLocation(const NSURLPtr& url) {
  if (!url) return nullptr;
  std::shared_ptr<NSURLResponse> response;
  NSErrorPtr error;
  auto data = NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(url), &response, &error);
  // The cast gives null for an answer that isn't HTTP; having no status to check, it passes with
  // whatever data came. A 404 page is dropped here, so its HTML never runs as script.
  const auto* http = dynamic_cast<const NSHTTPURLResponse*>(response.get());
  if (http && (http->statusCode() < 200 || http->statusCode() > 299)) return nullptr;
  return data;
}

}  // namespace

ORVMRAIDInterceptor::ORVMRAIDInterceptor(std::shared_ptr<NSURLRequest> request,
                                         std::shared_ptr<NSURLProtocolClient> client)
    : NSURLProtocol(std::move(request), std::move(client)) {
  // The constructing thread waits here for the main thread, so it must not hold anything the main
  // thread is waiting for.
  setMraidLocationToLoad(scriptLocationForReferer(refererURLFromRequest(this->request())));
}

NSURLPtr ORVMRAIDInterceptor::refererURLFromRequest(const std::shared_ptr<NSURLRequest>& request) {
  if (!request) return nullptr;
  auto referer = request->valueForHTTPHeaderField("referer");
  if (!referer || referer->empty()) return nullptr;
  return NSURL::URLWithString(*referer);
}

bool ORVMRAIDInterceptor::shouldRedirectForMRAID(const std::shared_ptr<NSURLRequest>& request) {
  const NSURLPtr url = request ? request->URL() : nullptr;
  if (!url || urlIsAnImplementationPath(url)) return false;
  return url->lastPathComponent() == "mraid.js";
}

bool ORVMRAIDInterceptor::canInitWithRequest(const std::shared_ptr<NSURLRequest>& request) {
  // Asked about every request of every page: the cheap test first.
  if (!canInitWithRequestIsEnabled()) return false;
  if (!shouldRedirectForMRAID(request)) return false;
  const NSURLPtr referer = refererURLFromRequest(request);
  // The view is only compared with null on this thread; its delegate and slot are read later, on
  // the main thread.
  return referer && ORVAdURLStash::viewForURL(referer) != nullptr;
}

std::optional<std::string> ORVMRAIDInterceptor::scriptLocationForReferer(const NSURLPtr& referer) {
  if (!referer) return std::nullopt;
  std::optional<std::string> location;
  // Web views, their delegates and slots live on the main thread; a view
  // leaves the stash there before it goes, so it is looked up there too.
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    // A page that has left the stash since its request was claimed gives null here, and so gets
    // the expanded-banner script too.
    auto* webView = dynamic_cast<UIWebView*>(ORVAdURLStash::viewForURL(referer));
    auto slotDelegate =
        webView ? std::dynamic_pointer_cast<ORVBannerWebViewDelegate>(webView->delegate()) : nullptr;
    if (!slotDelegate) {
      location = expandedBannerImplementationPath();
      return;
    }
    auto slot = slotDelegate->slot();
    location = slot && slot->adTypeIsInterstitial() ? interstitialImplementationPath() : bannerImplementationPath();
    if (slot) slot->willLoadMRAIDAd();
  });
  return location;
}

void ORVMRAIDInterceptor::startLoading() {
  // Empty when the request had no usable referer, or when the location for its kind of ad was
  // cleared.
  if (!mraidLocationToLoad_) {
    client()->URLProtocolDidFailWithError(*this, NSError::errorWithDomain(NSCocoaErrorDomain, -1000));
    return;
  }
  const NSURLPtr url = NSURL::URLWithString(*mraidLocationToLoad_);
  auto script = contentsOfLocation(url);
  if (!script) script = std::make_shared<NSData>();
  auto response = std::make_shared<NSURLResponse>(url, "application/javascript",
                                                  static_cast<long long>(script->length()), "");
  client()->URLProtocolDidReceiveResponse(*this, response, NSURLCacheStorageAllowed);
  client()->URLProtocolDidLoadData(*this, script);
  client()->URLProtocolDidFinishLoading(*this);
}
