#pragma once
// The publisher toolbar: a full-screen debugging screen for the publisher.
// A script from the ad script host runs in a hidden web view, is told the
// ad's markup, its ad unit and the stored sign-in, and shows itself when it
// is ready; it may swap in a sign-in page, whose "Success" title goes back
// to the script, and it stores or clears the sign-in through web-bridge
// messages. Done, or a script that cannot be fetched, closes the screen.
// It has no slot. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVCachedFile.h"
#include "ads/screens/ORVPublisherToolbarCredentials.h"
#include "ads/screens/ORVViewController.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/web/UIWebView.h"

// Where the script lives on the ad script host, over https.
inline constexpr const char kORVPublisherToolbarScriptPath[] = "/toolbar/sdk-publisher-toolbar.js";
inline constexpr CGFloat kORVPublisherToolbarHeight = 30;

class ORVPublisherToolbarController : public ORVViewController,
                                      public UIWebViewDelegate,
                                      public ORVCachedFileDelegate {
 public:
  static std::shared_ptr<ORVPublisherToolbarController> initWithAdContentAdUnitID(
      const std::optional<std::string>& adContent, const std::optional<std::string>& adUnitID);
  ORVPublisherToolbarController(std::optional<std::string> adContent, std::optional<std::string> adUnitID);
  ~ORVPublisherToolbarController() override;
  NS_DECLARE_CLASS(ORVPublisherToolbarController)

  // The script's URL: https on the configured ad script host.
  static NSURLPtr toolbarScriptURL();

  // Puts up the hidden script view, the spinner and the Done bar, and
  // fetches or revalidates the script, on every appearance.
  void viewWillAppear(bool animated) override;
  void configureWebView(const std::shared_ptr<UIWebView>& webView);
  void configureSpinny();
  void createWebViewToolbar();
  void loadJavaScript();

  // Calls the script's function with the argument (none: empty parentheses);
  // wrapped, the argument goes in single quotes with its own quotes escaped.
  void callJavaScriptMethodWithArgumentWrappedAsString(const std::string& method,
                                                       const std::optional<std::string>& argument, bool wrapped);
  // "ORMA_initializeToolbar" with the ad unit, the stored sign-in (when it
  // has entries) and the ad's markup, as JSON.
  void launchToolbar();
  void loadAuthenticationUri(const std::string& address);
  // "ORMA_decodeImpression" with the ad's markup and the sign-in page's title.
  void decodeImpression(const std::optional<std::string>& title);

  // --- the script's fetch ---
  NSErrorPtr cachedFileShouldRedirectToURL(ORVCachedFile& file, const NSURLPtr& url) override;
  void cachedFileDownloadDidEnd(ORVCachedFile& file) override;
  void cachedFileDownloadDidFail(ORVCachedFile& file, const NSErrorPtr& error) override;

  // --- both web views ---
  // Web-bridge messages are the script's requests and never load.
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;

  const std::shared_ptr<ORVPublisherToolbarCredentials>& credentials() const { return credentials_; }
  const std::shared_ptr<UIWebView>& oauthWebView() const { return oauthWebView_; }
  const std::shared_ptr<UIWebView>& jsWebView() const { return jsWebView_; }
  const std::shared_ptr<UIActivityIndicatorView>& spinnyWheel() const { return spinnyWheel_; }
  const std::shared_ptr<ORVCachedFile>& helperJS() const { return helperJS_; }
  const std::optional<std::string>& adUnitID() const { return adUnitID_; }
  const std::optional<std::string>& adContent() const { return adContent_; }

 private:
  void handleMessage(const std::string& name, const std::shared_ptr<NSDictionary>& parameters);

  std::shared_ptr<ORVPublisherToolbarCredentials> credentials_;
  std::shared_ptr<UIWebView> oauthWebView_;
  std::shared_ptr<UIWebView> jsWebView_;
  std::shared_ptr<UIActivityIndicatorView> spinnyWheel_;
  std::shared_ptr<ORVCachedFile> helperJS_;
  std::optional<std::string> adUnitID_;
  std::optional<std::string> adContent_;
};
