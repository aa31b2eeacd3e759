#pragma once
// The delegate of the full-screen web-app screen's web view (expanded
// banners, interstitials, web-app click-throughs): the bridge's policy,
// the landing page's load times on the screen's ad, click-throughs
// presented from the screen under a transparent interstitial, and the
// page's "onshow" event sent exactly once, when the screen has appeared
// and the page has loaded, whichever comes later.
//
// Main thread only.

#include <memory>

#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVWebViewDelegate.h"

class ORVWebAppWebViewDelegate : public ORVWebViewDelegate {
 public:
  // The bridge's handlers, web-app messages, and app events for the
  // interstitial's slot when the screen shows one. The screen is held
  // weakly.
  static std::shared_ptr<ORVWebAppWebViewDelegate> initWithWebAppViewController(
      const std::shared_ptr<ORVWebAppScreenProtocol>& screen);
  explicit ORVWebAppWebViewDelegate(const std::shared_ptr<ORVWebAppScreenProtocol>& screen);
  NS_DECLARE_CLASS(ORVWebAppWebViewDelegate)

  // The screen says it has come on screen; "onshow" goes out now when the
  // page has loaded already, else when it does.
  void setPendingOnShow(bool pendingOnShow);
  // Sends "onshow" when it is pending and has not been sent yet.
  void postOnShowEvent();

  void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  // The screen's page is gone: the screen closes, and a web view it was
  // given goes back to its owner, whose delegate hears of the end in turn.
  void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) override;

  std::shared_ptr<ORVWebAppScreenProtocol> webAppViewController() const { return webAppViewController_.lock(); }
  void setWebAppViewController(const std::shared_ptr<ORVWebAppScreenProtocol>& screen) {
    webAppViewController_ = screen;
  }
  bool pendingOnShow() const { return pendingOnShow_; }
  bool calledOnShow() const { return calledOnShow_; }
  void setCalledOnShow(bool called) { calledOnShow_ = called; }

 protected:
  // The screen under a transparent interstitial; otherwise the web view's.
  std::shared_ptr<UIResponder> viewControllerForPresentingFromWebView(const std::shared_ptr<UIWebView>& webView) override;

 private:
  std::shared_ptr<ORVStatisticDictionary> adStatistics() const;

  std::weak_ptr<ORVWebAppScreenProtocol> webAppViewController_;
  bool pendingOnShow_ = false;
  bool calledOnShow_ = false;
};
