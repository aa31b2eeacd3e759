#pragma once
// The public entry of native ads: an application makes a loader for its ad
// unit and the ad types it lays out, sets a delegate that adopts the protocol
// of each type, and asks it to load requests. Each load runs on its own
// hidden banner and lives on in the loader until its outcome reaches the
// delegate, so the application need hold nothing but the loader.
//
// Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/slot/ORVAdLoaderDelegate.h"
#include "ads/slot/ORVAdLoading.h"
#include "ads/slot/ORVAppEventAdLoaderDelegate.h"
#include "ads/slot/ORVRequest.h"
#include "platform/ui/UIViewController.h"

class ORVAdLoader : public NSObject, public ORVAppEventAdLoaderDelegate {
 public:
  // Nothing, with error 12 naming the type in `error`, when an ad type has
  // no native ad class.
  static std::shared_ptr<ORVAdLoader> initWithAdUnitID(const std::optional<std::string>& adUnitID,
                                                       const std::shared_ptr<UIViewController>& rootViewController,
                                                       const std::vector<std::string>& adTypes,
                                                       NSErrorPtr* error = nullptr);
  ORVAdLoader(std::optional<std::string> adUnitID, const std::shared_ptr<UIViewController>& rootViewController,
              std::set<std::string> adTypes);
  NS_DECLARE_CLASS(ORVAdLoader)

  std::shared_ptr<ORVAdLoaderDelegate> delegate() const { return delegate_.lock(); }
  // Takes the delegate only when it adopts the protocol of every ad type of
  // the loader; otherwise logs why and keeps the one it had. Nothing clears it.
  void setDelegate(const std::shared_ptr<ORVAdLoaderDelegate>& delegate);
  // Whether the delegate adopts the protocol the class requires; when not,
  // the private-domain error 3 naming the protocol in `error`, when given.
  static bool delegateIsValidForAdClass(const ORVAdLoaderDelegate* delegate, const ORVAdLoadingClass& adClass,
                                        NSErrorPtr* error);

  // Starts an independent load; earlier ones keep running.
  void loadRequest(const std::shared_ptr<ORVRequest>& request);

  const std::vector<std::shared_ptr<ORVAppEventAdLoader>>& appEventAdLoaders() const { return appEventAdLoaders_; }
  const std::optional<std::string>& adUnitID() const { return adUnitID_; }
  const std::set<std::string>& adTypes() const { return adTypes_; }
  std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_.lock(); }

  void appEventAdLoaderDidReceiveAd(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader,
                                    const std::shared_ptr<ORVNativeAd>& nativeAd) override;
  void appEventAdLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader,
                                                   const NSErrorPtr& error) override;
  std::shared_ptr<ORVAdLoader> adLoaderForAppEventAdLoader(
      const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader) override;

 private:
  void removeAppEventAdLoader(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader);

  std::weak_ptr<ORVAdLoaderDelegate> delegate_;
  std::vector<std::shared_ptr<ORVAppEventAdLoader>> appEventAdLoaders_;
  std::optional<std::string> adUnitID_;
  std::set<std::string> adTypes_;
  std::weak_ptr<UIViewController> rootViewController_;
};
