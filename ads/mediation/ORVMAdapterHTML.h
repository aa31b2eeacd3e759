#pragma once
// The adapter of a network whose answer already stands in the mediation
// response: an HTML snippet in the credentials ("adxtym_html"), optionally
// with a passback address ("adxtym_passback_url"). The snippet loads into a
// plain web view of the banner's size; every 0.2 s a render check looks at
// the view, and once the page covers a tenth of it the view is delivered as
// the banner. A page that navigates to its passback address (or to any
// "passback:" address) means the network has no ad. Banners only.
//
// Main thread; the render timer is started and stopped there even when
// asked from another thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "ads/mediation/ORVMWebViewRenderedChecker.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURL.h"
#include "platform/web/UIWebView.h"

class ORVMAdapterHTML : public NSObject,
                        public ORVMAdNetworkAdapterProtocol,
                        public ORVMWebViewRenderedCheckerDelegate,
                        public UIWebViewDelegate {
 public:
  ~ORVMAdapterHTML() override;
  NS_DECLARE_CLASS(ORVMAdapterHTML)

  static std::string adapterVersion() { return "1.1"; }
  static std::optional<std::string> networkExtrasClass() { return std::nullopt; }
  // An error of the public ads domain with the text as its description.
  static std::shared_ptr<NSError> errorWithCodeText(long long code, const std::string& text);
  // A "passback:" address, or one on the passback address's host whose
  // path is the same but for a trailing "/"; the query plays no part.
  bool isPassbackRequest(const std::shared_ptr<NSURLRequest>& request) const;
  static bool isPathEquivalentToPath(const std::string& path, const std::string& otherPath);
  static std::string stripTrailingSlashFromPath(const std::string& path);

  // --- ORVMAdNetworkAdapterProtocol ---
  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) override;
  void getBannerWithSize(ORVMAdSize size) override;
  void getInterstitial() override;
  void stopBeingDelegate() override;
  bool isBannerAnimationOK(long long animationType) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) override;

  // --- render checks ---
  void webViewIsRendered(const std::shared_ptr<UIWebView>& webView, bool rendered) override;

  // --- web-view delegate ---
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;

  std::shared_ptr<ORVMAdNetworkConnectorProtocol> connector() const { return connector_.lock(); }
  void setConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) { connector_ = connector; }
  const std::shared_ptr<UIWebView>& webView() const { return webView_; }
  void setWebView(std::shared_ptr<UIWebView> webView) { webView_ = std::move(webView); }
  const NSURLPtr& passbackUrl() const { return passbackUrl_; }
  void setPassbackUrl(NSURLPtr url) { passbackUrl_ = std::move(url); }
  std::uint64_t checkRenderingCount() const { return checkRenderingCount_; }

 private:
  void createWebViewWithSize(ORVMAdSize size);
  void startRenderingTimer();
  void stopRenderingTimer();
  void clearWebView();
  void failInterstitialRequest();
  void failAd(long long code, const std::string& text);

  std::uint64_t checkRenderingCount_ = 0;
  // The run loop owns the timer, and the timer its checker.
  std::weak_ptr<NSTimer> checkRenderingTimer_;
  std::weak_ptr<ORVMWebViewRenderedChecker> webViewRenderedChecker_;
  std::shared_ptr<UIWebView> webView_;
  NSURLPtr passbackUrl_;
  std::weak_ptr<ORVMAdNetworkConnectorProtocol> connector_;
};
