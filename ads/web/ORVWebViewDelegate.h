#pragma once
// The message bridge: the navigation delegate of every ad web view. A page
// talks to the client by navigating — to "omsg" URLs for messages, to other
// schemes for what a creative opens — and the bridge decides each request
// before it happens: messages go to its handlers (and, when none takes one,
// to the notification center after this callback has returned), mail and
// SMS to the composers, other applications' schemes to the opener, and web
// pages load. It announces every web action ("didReceiveWebAction": each
// message, and each navigation that a click, a form or the history started;
// not the loads a page or its owner starts by itself, frames included), the
// first finished load ("webViewDidFinishLoad") and every failed load
// ("webViewDidFailLoad"), and gives each loaded page its window orientation.
//
// The banner, browser and web-app delegates build on it; the SDK-core page
// uses it as it is. Main thread only.

#include <memory>
#include <vector>

#include "ads/web/ORVOMSGHandler.h"
#include "ads/web/ORVOpener.h"
#include "ads/web/ORVOpenerOMSGHandler.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIResponder.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewDelegate.h"

// Notification names the bridge posts (object: the web view).
inline constexpr const char kORVDidReceiveWebActionNotification[] = "didReceiveWebAction";
inline constexpr const char kORVWebViewDidFinishLoadNotification[] = "webViewDidFinishLoad";
inline constexpr const char kORVWebViewDidFailLoadNotification[] = "webViewDidFailLoad";

class ORVWebViewDelegate : public NSObject, public UIWebViewDelegate {
 public:
  // The opener, its handler and the handlers every page gets: opener,
  // default, Active View.
  static std::shared_ptr<ORVWebViewDelegate> init() { return std::make_shared<ORVWebViewDelegate>(); }
  ORVWebViewDelegate();
  ~ORVWebViewDelegate() override;
  NS_DECLARE_CLASS(ORVWebViewDelegate)

  // The navigation policy: true lets the web view load the request, false
  // means the request was consumed (every "omsg" message is).
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  // Offers the message to every handler in list order, all of them even
  // after one took it; whether at least one did.
  bool handleOMSGRequestWebView(const std::shared_ptr<NSURLRequest>& request, const std::shared_ptr<UIWebView>& webView);
  // The same for a message already parsed.
  bool handleOMSGNotificationWebView(const std::shared_ptr<ORVNotification>& note,
                                     const std::shared_ptr<UIWebView>& webView);

  void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) override {}
  // Window orientation and the load event for an ad web view; the first
  // time also "webViewDidFinishLoad" and loadedFirstPage.
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  // Posts "webViewDidFailLoad"; the error is not passed on.
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override;

  // --- properties ---
  const std::shared_ptr<ORVOpener>& opener() const { return opener_; }
  bool hasLoadedAtLeastOnce() const { return hasLoadedAtLeastOnce_; }
  // Whether "file" URLs may load; off unless the web-app screen allows them.
  bool allowFileAccess() const { return allowFileAccess_; }
  void setAllowFileAccess(bool allow) { allowFileAccess_ = allow; }
  const std::vector<std::shared_ptr<ORVOMSGHandler>>& omsgHandlers() const { return omsgHandlers_; }
  const std::shared_ptr<ORVOpenerOMSGHandler>& openerOMSGHandler() const { return openerOMSGHandler_; }

 protected:
  // --- for subclasses ---
  void addOMSGHandler(std::shared_ptr<ORVOMSGHandler> handler);
  // The screen click-throughs are presented from: the web view's own.
  virtual std::shared_ptr<UIResponder> viewControllerForPresentingFromWebView(const std::shared_ptr<UIWebView>& webView);
  // Once, after the first finished load.
  virtual void loadedFirstPage(const std::shared_ptr<UIWebView>& webView) {}

 private:
  bool openPublisherToolbar(const std::shared_ptr<UIWebView>& webView);
  bool decideMessage(const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<NSURLRequest>& request);
  bool decideByScheme(const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<NSURLRequest>& request,
                      const std::string& scheme, UIWebViewNavigationType navigationType);

  std::shared_ptr<ORVOpener> opener_;
  bool hasLoadedAtLeastOnce_ = false;
  bool allowFileAccess_ = false;
  std::vector<std::shared_ptr<ORVOMSGHandler>> omsgHandlers_;
  std::shared_ptr<ORVOpenerOMSGHandler> openerOMSGHandler_;
};
