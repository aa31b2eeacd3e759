/*
 * Decides what becomes of each request a creative's web view makes and announces how its loads
 * end. webViewShouldStartLoadWithRequest sorts a request into the publisher toolbar, a clicked
 * link, a bridge message or a decision by scheme, and the opener is pointed at the current screen
 * and web view before it acts. Messages go to every handler in omsgHandlers_, and those none of
 * them takes go on to the notification center. webViewDidFinishLoad sets the load flag that the
 * web view's SDK events wait for.
 */
#include "ads/web/ORVWebViewDelegate.h"

#include <algorithm>
#include <cctype>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "ads/web/ORVActiveViewOMSGHandler.h"
#include "ads/web/ORVBannerViewProtocol.h"
#include "ads/web/ORVBridgeMessageLimits.h"
#include "ads/web/ORVDefaultOMSGHandler.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"

namespace {

// Schemes are case-insensitive: a page's own navigation to the toolbar
// reaches us with the scheme in lower case.
bool isPublisherToolbarURL(const NSURL& url) {
  static const auto toolbar = NSURL::URLWithString(kORVPublisherToolbarURLString);
  return asciiLowercased(url.scheme().value_or("")) == asciiLowercased(toolbar->scheme().value_or("")) &&
         url.absoluteString().substr(url.scheme().value_or("").size()) ==
             toolbar->absoluteString().substr(toolbar->scheme().value_or("").size());
}

// A link to an anchor of the document already shown.
bool isJumpInsideDocument(const UIWebView& webView, const NSURL& url) {
  // Both addresses are compared without their fragments: with "page#a" shown, "page#b" is a jump
  // and "other#b" is not. A link without a fragment is never one, even to the same page.
  if (!url.fragment()) return false;
  auto current = webView.request();
  return current && current->URL() &&
         orv_absoluteStringWithoutFragmentComponent(*current->URL()) == orv_absoluteStringWithoutFragmentComponent(url);
}

}  // namespace

ORVWebViewDelegate::ORVWebViewDelegate()
    : opener_(ORVOpener::init()), openerOMSGHandler_(ORVOpenerOMSGHandler::initWithOpener(opener_)) {
  // A subclass such as ORVWebAppWebViewDelegate appends its handlers afterwards, so these three
  // see a message before those do.
  addOMSGHandler(openerOMSGHandler_);
  addOMSGHandler(ORVDefaultOMSGHandler::init());
  addOMSGHandler(ORVActiveViewOMSGHandler::init());
}

ORVWebViewDelegate::~ORVWebViewDelegate() {
  // The opener is shared with its message handler and may outlive the delegate, so its links to
  // the screen, slot and web view are cut here.
  opener_->setViewController(nullptr);
  opener_->setSlot(nullptr);
  opener_->setWebView(nullptr);
}

void ORVWebViewDelegate::addOMSGHandler(std::shared_ptr<ORVOMSGHandler> handler) {
  if (handler) omsgHandlers_.push_back(std::move(handler));
}

std::shared_ptr<UIResponder> ORVWebViewDelegate::viewControllerForPresentingFromWebView(
    const std::shared_ptr<UIWebView>& webView) {
  auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView);
  return adWebView ? adWebView->viewController() : nullptr;
}

bool ORVWebViewDelegate::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                           const std::shared_ptr<NSURLRequest>& request,
                                                           UIWebViewNavigationType navigationType) {
  if (!request || !request->URL()) return false;
  const NSURL& url = *request->URL();
  opener_->setNavigationURL(url.absoluteString());
  // For this decision only: what it sets off later is asked again.
  opener_->setNavigatingFrameMayOpen(!webView || webView->navigationMayOpenWindows());
  // A destructor resets the flag because the method returns from many places, and each of them
  // must leave it true.
  struct MayOpenAgainAfterwards {
    ORVOpener& opener;
    ~MayOpenAgainAfterwards() { opener.setNavigatingFrameMayOpen(true); }
  } afterwards{*opener_};

  // Comes before the cast below, so a plain UIWebView can ask for the toolbar too; its other
  // requests load without further decision.
  if (isPublisherToolbarURL(url)) return openPublisherToolbar(webView);

  auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView);
  if (!adWebView) return true;

  std::string scheme = asciiLowercased(url.scheme().value_or(""));
  ORVDevice::currentDevice()->setUserAgentString(request->valueForHTTPHeaderField("User-Agent"));
  // Set again on each request, since the web view may have moved to another screen in the
  // meantime. The branches below act through the opener, so this must precede them.
  opener_->setViewController(viewControllerForPresentingFromWebView(webView));
  opener_->setWebView(adWebView);

  if (navigationType == UIWebViewNavigationTypeLinkClicked) {
    if (isJumpInsideDocument(*adWebView, url)) return false;
    auto slot = opener_->slot();
    // The prefix covers both http and https. In an MRAID slot such a click goes to the opener's
    // browser and does not replace the creative.
    if (scheme.starts_with("http") && slot && slot->isMRAIDEnabled()) {
      opener_->openBrowserToURLSupportedOrientations(request->URL(), ORVOpenerOrientationAny);
      return false;
    }
  }

  if (ORVNotification::isNotificationURL(url)) return decideMessage(webView, request);
  return decideByScheme(webView, request, scheme, navigationType);
}

bool ORVWebViewDelegate::openPublisherToolbar(const std::shared_ptr<UIWebView>& webView) {
  // webViewShouldStartLoadWithRequest has not yet pointed the opener at this web view when it
  // calls here, so that is done now.
  if (auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView)) {
    opener_->setViewController(viewControllerForPresentingFromWebView(webView));
    opener_->setWebView(adWebView);
  }
  // Asked before the page is read: a page refused the toolbar is not waited for.
  if (!opener_->shouldPerformOpenAction()) return false;
  std::string html = webView ? webView->stringByEvaluatingJavaScriptFromString("document.body.innerHTML") : "";
  std::optional<std::string> adUnitID;
  // The ad unit is known only when the banner is the web view's direct superview; otherwise the
  // toolbar is opened without it.
  if (auto* banner = webView ? dynamic_cast<ORVBannerViewProtocol*>(webView->superview()) : nullptr) {
    adUnitID = banner->adUnitID();
  }
  opener_->openPublisherToolbarWithAdContent(adUnitID, html);
  return false;
}

bool ORVWebViewDelegate::decideMessage(const std::shared_ptr<UIWebView>& webView,
                                       const std::shared_ptr<NSURLRequest>& request) {
  const std::string& address = request->URL()->absoluteString();
  // Checked before parsing, so a refused message is logged but neither announced nor handed to a
  // handler.
  if (auto refusal = ORVBridgeMessageRefusal(address)) {
    ORVMacros::pubLog(*refusal);
    return false;
  }
  // Parsed once, for the announcement, every handler and the center.
  auto note = ORVNotification::notificationFromURL(request->URL());
  auto userInfo = NSMutableDictionary::dictionary();
  userInfo->setObjectForKey(NSStr(address), "u");
  // A "omsg" URL without a path is no message: announced with its URL only.
  if (note) userInfo->setObjectForKey(NSStr(note->name()), "a");
  NSNotificationCenter::defaultCenter()->postNotificationName(kORVDidReceiveWebActionNotification, webView, userInfo);
  if (!handleOMSGNotificationWebView(note, webView)) {
    // After this callback has returned, so observers may load pages freely.
    ORVNotificationCenter::postNotification(note, webView, 0);
  }
  return false;
}

bool ORVWebViewDelegate::decideByScheme(const std::shared_ptr<UIWebView>& webView,
                                        const std::shared_ptr<NSURLRequest>& request, const std::string& scheme,
                                        UIWebViewNavigationType navigationType) {
  const NSURLPtr& url = request->URL();
  // What loads with no one's click or form behind it is no web action: the
  // document the owner gave the web view, the frames its page loads, at
  // once or later, and the page's own script navigations.
  if (navigationType != UIWebViewNavigationTypeOther) {
    auto userInfo = NSMutableDictionary::dictionary();
    userInfo->setObjectForKey(NSStr(url->absoluteString()), "u");
    NSNotificationCenter::defaultCenter()->postNotificationName(kORVDidReceiveWebActionNotification, webView, userInfo);
  }
  if (scheme == "mailto") {
    opener_->openEmailComposer(url);
    return false;
  }
  if (scheme == "sms") {
    opener_->openSmsComposer(url);
    return false;
  }
  if (scheme == "file") return allowFileAccess_;
  if (scheme == "about") return true;
  if (scheme == "http" || scheme == "https") {
    if (auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView)) adWebView->setURLForView(url, adWebView.get());
    return true;
  }
  // Any scheme left over, for example "tel", is handed to the opener and does not load in the web
  // view.
  opener_->openApp(url);
  return false;
}

// Runs the handlers only: unlike decideMessage, it neither announces the message nor passes an
// untaken one to the center, so that is up to the caller when the result is false.
bool ORVWebViewDelegate::handleOMSGRequestWebView(const std::shared_ptr<NSURLRequest>& request,
                                                  const std::shared_ptr<UIWebView>& webView) {
  if (!request || !request->URL() || !ORVNotification::isNotificationURL(*request->URL())) return false;
  return handleOMSGNotificationWebView(ORVNotification::notificationFromURL(request->URL()), webView);
}

bool ORVWebViewDelegate::handleOMSGNotificationWebView(const std::shared_ptr<ORVNotification>& note,
                                                       const std::shared_ptr<UIWebView>& webView) {
  if (!note) return false;
  bool taken = false;
  // A copy: a handler may run a script, and the wait may add handlers.
  auto handlers = omsgHandlers_;
  // The call stands to the left of ||, so each handler gets the message even after another took
  // it; results of true, then false, still give true.
  for (const auto& handler : handlers) taken = handler->handleNotificationWebView(note, webView) || taken;
  return taken;
}

void ORVWebViewDelegate::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  if (auto adWebView = std::dynamic_pointer_cast<ORVWebView>(webView)) {
    adWebView->forceRotateToOrientation(UIApplication::sharedApplication()->statusBarOrientation());
    adWebView->setDidReceiveLoadEvent(true);
  }
  // The load flag is marked on every finish, but the notification and loadedFirstPage happen once
  // per delegate, so a second page stops here.
  if (hasLoadedAtLeastOnce_) return;
  hasLoadedAtLeastOnce_ = true;
  ORVNotificationCenter::defaultCenter()->postNotificationName(kORVWebViewDidFinishLoadNotification, webView);
  loadedFirstPage(webView);
}

void ORVWebViewDelegate::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr&) {
  // Unlike the finish notification, this one is posted for each failure, and the web view's load
  // flag stays as it was.
  ORVNotificationCenter::defaultCenter()->postNotificationName(kORVWebViewDidFailLoadNotification, webView);
}
