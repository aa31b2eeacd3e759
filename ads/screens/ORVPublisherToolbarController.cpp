/*
 * Runs the toolbar as an exchange between native code and a script page. viewWillAppear lays out
 * the views and starts the fetch; the fetched text becomes a page in jsWebView_, and the end of
 * that page's load triggers launchToolbar. From then on the script leads: its notification URLs
 * are caught in webViewShouldStartLoadWithRequest and acted on in handleMessage, and data goes
 * back to it as evaluated function calls. Both web views have this object as their delegate, so
 * the load callback tells them apart by pointer.
 */
#include "ads/screens/ORVPublisherToolbarController.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVServerHosts.h"
#include "platform/foundation/NSClass.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIToolbar.h"

NS_REGISTER_CLASS(NSClassDescription::of<ORVPublisherToolbarController, ORVViewController>());

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. With ' becoming \', "it's" matches at 2, turns into "it\'s" and the search
// goes on from 4; resuming at 2 would never end.
std::string replacingAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// A dictionary that gives no JSON yields an empty string, which makes the script call go out with
// empty parentheses.
std::string JSONText(const std::shared_ptr<NSDictionary>& dictionary) {
  auto json = ORVMacros::dictionaryToJSONString(dictionary);
  return json ? json->str() : "";
}

}  // namespace

std::shared_ptr<ORVPublisherToolbarController> ORVPublisherToolbarController::initWithAdContentAdUnitID(
    const std::optional<std::string>& adContent, const std::optional<std::string>& adUnitID) {
  auto controller = std::make_shared<ORVPublisherToolbarController>(adContent, adUnitID);
  // The fetch's delegate is set here and not in the constructor, because no shared pointer to the
  // controller exists until make_shared returns. A controller built without this function gets no
  // word of the script's arrival.
  controller->helperJS_->setDelegate(controller);
  return controller;
}

ORVPublisherToolbarController::ORVPublisherToolbarController(std::optional<std::string> adContent,
                                                             std::optional<std::string> adUnitID)
    : credentials_(std::make_shared<ORVPublisherToolbarCredentials>()),
      jsWebView_(std::make_shared<UIWebView>()),
      spinnyWheel_(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray)),
      helperJS_(std::make_shared<ORVCachedFile>(nullptr, toolbarScriptURL())),
      adUnitID_(std::move(adUnitID)),
      adContent_(std::move(adContent)) {}

// The fetch and the web views are shared objects that may outlive the screen, so the fetch is
// stopped and the views are detached before the controller goes.
ORVPublisherToolbarController::~ORVPublisherToolbarController() {
  helperJS_->cancel();
  jsWebView_->setDelegate(nullptr);
  if (oauthWebView_) oauthWebView_->setDelegate(nullptr);
}

NSURLPtr ORVPublisherToolbarController::toolbarScriptURL() {
  return NSURL::URLWithString("https://" + ORVServerHosts::adScriptHost() + kORVPublisherToolbarScriptPath);
}

void ORVPublisherToolbarController::viewWillAppear(bool animated) {
  ORVViewController::viewWillAppear(animated);
  configureWebView(jsWebView_);
  configureSpinny();
  createWebViewToolbar();
  loadJavaScript();
}

void ORVPublisherToolbarController::configureWebView(const std::shared_ptr<UIWebView>& webView) {
  CGSize size = view()->bounds().size;
  // The height stops short of the toolbar strip. The sign-in view is added later than the toolbar
  // and so lies above it, but with this frame it still leaves Done uncovered: in a view 480 high
  // it ends at 450.
  webView->setFrame(CGRectMake(0, 0, size.width, size.height - kORVPublisherToolbarHeight));
  webView->setHidden(true);
  webView->setDelegate(self<ORVPublisherToolbarController>());
  view()->addSubview(webView);
}

void ORVPublisherToolbarController::configureSpinny() {
  CGRect bounds = view()->bounds();
  spinnyWheel_->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
  view()->setBackgroundColor(UIColor::whiteColor());
  view()->addSubview(spinnyWheel_);
  spinnyWheel_->startAnimating();
}

void ORVPublisherToolbarController::createWebViewToolbar() {
  CGSize size = view()->bounds().size;
  auto toolbar = std::make_shared<UIToolbar>(
      CGRectMake(0, size.height - kORVPublisherToolbarHeight, size.width, kORVPublisherToolbarHeight));
  toolbar->setTintColor(UIColor::blackColor());
  // The button's block is held by the toolbar, which this controller's view holds, so a strong
  // pointer here would keep the controller alive through its own view.
  std::weak_ptr<ORVPublisherToolbarController> weakSelf = self<ORVPublisherToolbarController>();
  auto done = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nullptr, [weakSelf](const id&) {
    if (auto controller = weakSelf.lock()) controller->relinquishScreen();
  });
  done->setStyle(UIBarButtonItemStyleDone);
  done->setEnabled(true);
  done->setIsAccessibilityElement(true);
  done->setAccessibilityLabel("Done");
  toolbar->setItems({done});
  view()->addSubview(toolbar);
}

void ORVPublisherToolbarController::loadJavaScript() { helperJS_->validate(); }

void ORVPublisherToolbarController::callJavaScriptMethodWithArgumentWrappedAsString(
    const std::string& method, const std::optional<std::string>& argument, bool wrapped) {
  std::string call = method + "(";
  // Unwrapped, the argument is pasted in as script source, which is how the JSON text reaches the
  // function as an object literal. Wrapped, it arrives as a string: it's becomes 'it\'s'.
  if (argument) call += wrapped ? "'" + replacingAll(*argument, "'", "\\'") + "'" : *argument;
  call += ");";
  jsWebView_->stringByEvaluatingJavaScriptFromString(call);
}

void ORVPublisherToolbarController::launchToolbar() {
  auto settings = NSMutableDictionary::dictionary();
  if (adUnitID_) settings->setObjectForKey(NSStr(*adUnitID_), "adUnitID");
  // An empty dictionary is left out just like a missing one, so the script sees "credentials" only
  // when there is something in it.
  if (const auto& stored = credentials_->credentials(); stored && stored->count() > 0) {
    settings->setObjectForKey(stored, "credentials");
  }
  if (adContent_) settings->setObjectForKey(NSStr(*adContent_), "adContent");
  callJavaScriptMethodWithArgumentWrappedAsString("ORMA_initializeToolbar", JSONText(settings), false);
}

void ORVPublisherToolbarController::decodeImpression(const std::optional<std::string>& title) {
  auto impression = NSMutableDictionary::dictionary();
  if (adContent_) impression->setObjectForKey(NSStr(*adContent_), "adContent");
  if (title) impression->setObjectForKey(NSStr(*title), "authenticationPageTitle");
  callJavaScriptMethodWithArgumentWrappedAsString("ORMA_decodeImpression", JSONText(impression), false);
}

void ORVPublisherToolbarController::loadAuthenticationUri(const std::string& address) {
  // The sign-in view is made at the first request and reused for later ones. configureWebView
  // leaves it hidden, so it is shown below, when the script's view has been hidden.
  if (!oauthWebView_) {
    oauthWebView_ = std::make_shared<UIWebView>();
    configureWebView(oauthWebView_);
  }
  jsWebView_->setHidden(true);
  oauthWebView_->setHidden(false);
  oauthWebView_->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(address)));
}

NSErrorPtr ORVPublisherToolbarController::cachedFileShouldRedirectToURL(ORVCachedFile&, const NSURLPtr&) {
  return nullptr;
}

void ORVPublisherToolbarController::cachedFileDownloadDidEnd(ORVCachedFile& file) {
  // The script is put inline in an otherwise empty page. The end of this page's load, not of the
  // download, is the moment its functions can be called, which is why launchToolbar waits for
  // webViewDidFinishLoad.
  jsWebView_->loadHTMLString(
      "<html><head><script>" + file.contentAsString().value_or("") + "</script></head><body></body></html>", nullptr);
}

void ORVPublisherToolbarController::cachedFileDownloadDidFail(ORVCachedFile&, const NSErrorPtr&) { relinquishScreen(); }

bool ORVPublisherToolbarController::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&,
                                                                      const std::shared_ptr<NSURLRequest>& request,
                                                                      UIWebViewNavigationType) {
  const NSURLPtr url = request ? request->URL() : nullptr;
  // Ordinary addresses load as usual, including the sign-in pages. A notification URL is refused
  // even when no message can be read from it.
  if (!url || !ORVNotification::isNotificationURL(*url)) return true;
  if (auto message = ORVNotification::notificationFromURL(url)) handleMessage(message->name(), message->parameters());
  return false;
}

void ORVPublisherToolbarController::handleMessage(const std::string& name,
                                                  const std::shared_ptr<NSDictionary>& parameters) {
  if (name == "loadAuthenticationUri") {
    auto address = parameters ? std::dynamic_pointer_cast<NSString>(parameters->objectForKey("authenticationUri")) : nullptr;
    if (address) loadAuthenticationUri(address->str());
  } else if (name == "showJavaScriptWebView") {
    // The script decides when it is ready to be seen; until this message arrives, its view stays
    // hidden behind the spinner.
    spinnyWheel_->stopAnimating();
    jsWebView_->setHidden(false);
  } else if (name == "clearCredentials") {
    credentials_->clearCredentials();
  } else if (name == "storeCredentials") {
    // A message without parameters stores an empty dictionary, which launchToolbar later treats as
    // no sign-in.
    credentials_->storeCredentials(parameters ? parameters : NSDictionary::dictionary());
  }
  // "log" and any other name: nothing.
}

void ORVPublisherToolbarController::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  if (webView && webView == oauthWebView_) {
    const std::string title = webView->stringByEvaluatingJavaScriptFromString("document.title");
    // rfind from position 0 can match only at the very start, so this is a prefix test: "Success
    // code=4" passes and "Login Success" does not. Other titles belong to pages along the way, and
    // the sign-in view stays up for them.
    if (title.rfind("Success", 0) != 0) return;
    oauthWebView_->setHidden(true);
    // The spinner covers the wait until the script has taken in the title and asks to be shown
    // again.
    spinnyWheel_->startAnimating();
    decodeImpression(title);
  } else if (webView && webView == jsWebView_) {
    launchToolbar();
  }
}
