#pragma once
// Answers the "mraid.js" that an ad page of ours asks for, whatever address
// the creative gives it, with the MRAID script for the kind of ad showing
// it: the banner, the interstitial or the expanded-banner script, read from
// the location configured for that kind.
//
// Registered with the URL loading system for the whole process the first
// time the class is used. It claims a request only while it is allowed, at
// least one slot holds the enable count away from zero and the ad URL
// stash names the page the request comes from (its "Referer"); requests for
// the script locations themselves are never claimed, so its own reads go
// out untouched.
//
// Class operations: any thread, under one class-wide lock (the stash is
// asked outside it). The URL loading system asks `canInitWithRequest`,
// makes instances and runs `startLoading` on its loading threads; the choice
// of script looks at the page's web view and slot on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLProtocol.h"

class ORVMRAIDInterceptor : public NSURLProtocol {
 public:
  // The script for this request is chosen here (see scriptLocationForReferer).
  ORVMRAIDInterceptor(std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLProtocolClient> client);
  NS_DECLARE_CLASS(ORVMRAIDInterceptor)

  // Once per process, before anything else of the class: the default
  // locations, the registration, and allowed. Every class operation runs it.
  static void initialize();

  static void allow();
  static void disallow();
  static bool isAllowed();

  // Each slot raises the count while one of its loads is under way and
  // lowers it once that load is over. A disable without an enable leaves the
  // count at zero: interception is on only while some load holds it.
  static void enableCanInitWithRequest();
  static void disableCanInitWithRequest();
  static void resetCanInitWithRequestCounter();
  static std::int64_t canInitWithRequestCounter();
  // Allowed, the count not zero, and some ad page stashed.
  static bool canInitWithRequestIsEnabled();

  // Absolute addresses of the scripts. Nothing (an absent server constant)
  // clears a location; the set of locations that are never claimed keeps
  // its last complete state until all three are set again.
  static void setBannerImplementationPath(const std::optional<std::string>& path);
  static void setExpandedBannerImplementationPath(const std::optional<std::string>& path);
  static void setInterstitialImplementationPath(const std::optional<std::string>& path);
  static std::optional<std::string> bannerImplementationPath();
  static std::optional<std::string> expandedBannerImplementationPath();
  static std::optional<std::string> interstitialImplementationPath();
  // Plain HTTP on the ad script host (ORVServerHosts).
  static void resetToDefaultPaths();
  static bool urlIsAnImplementationPath(const NSURLPtr& url);

  static NSURLPtr refererURLFromRequest(const std::shared_ptr<NSURLRequest>& request);
  // A "mraid.js" (the last path component, exactly) that is not one of the
  // script locations.
  static bool shouldRedirectForMRAID(const std::shared_ptr<NSURLRequest>& request);
  static bool canInitWithRequest(const std::shared_ptr<NSURLRequest>& request);
  static std::shared_ptr<NSURLRequest> canonicalRequestForRequest(const std::shared_ptr<NSURLRequest>& request) {
    return request;
  }

  // The location this request is answered from; nothing fails the load
  // with NSCocoaErrorDomain -1000.
  const std::optional<std::string>& mraidLocationToLoad() const { return mraidLocationToLoad_; }
  void setMraidLocationToLoad(const std::optional<std::string>& location) { mraidLocationToLoad_ = location; }

  // Reads the location on the calling (loading) thread and hands the client
  // the script as "application/javascript"; an unreadable location gives an
  // empty script.
  void startLoading() override;
  void stopLoading() override {}

 private:
  // The slot's ad web view gets the interstitial or the banner script, as
  // its slot's ad type says, and the slot hears that an MRAID ad loads; any
  // other page of ours (an expanded ad's web-app screen) gets the
  // expanded-banner script.
  static std::optional<std::string> scriptLocationForReferer(const NSURLPtr& referer);

  std::optional<std::string> mraidLocationToLoad_;
};
