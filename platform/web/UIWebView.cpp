/*
 * Joins a web page engine to the view system: the owner's calls go down to engine_, and the
 * engine's reports come back through EngineObserver as delegate calls, redraws or script dialogs.
 * The page's size follows the view's bounds, and drawRect scales the engine's surface back to
 * them. A load by the owner first resets the dialog state and replaces or clears lastRequest_,
 * which request() later compares with the engine's current address. Delegate calls are made while
 * a strong reference to the view is held, so a delegate may release the view within one.
 */
#include "platform/web/UIWebView.h"

#include <cairo.h>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIAlertView.h"
#include "platform/web/internal/ReusedWebProcesses.h"
#include "platform/web/internal/WebViewEngine.h"

namespace {

// The return after the switch covers a value that is none of the enumerators, which then counts as
// Other.
UIWebViewNavigationType navigationTypeOf(WebNavigationKind kind) {
  switch (kind) {
    case WebNavigationKind::LinkClicked: return UIWebViewNavigationTypeLinkClicked;
    case WebNavigationKind::FormSubmitted: return UIWebViewNavigationTypeFormSubmitted;
    case WebNavigationKind::BackForward: return UIWebViewNavigationTypeBackForward;
    case WebNavigationKind::Reload: return UIWebViewNavigationTypeReload;
    case WebNavigationKind::FormResubmitted: return UIWebViewNavigationTypeFormResubmitted;
    case WebNavigationKind::Other: return UIWebViewNavigationTypeOther;
  }
  return UIWebViewNavigationTypeOther;
}

// A null URL becomes empty text, which is how the engine is told that a document has no base URL.
std::string addressOf(const NSURLPtr& URL) { return URL ? URL->absoluteString() : std::string(); }

}  // namespace

// Holds a plain reference to its view, so it must not be called once the view is going; the view's
// destructor detaches it from the engine first.
class UIWebView::EngineObserver : public WebViewEngineObserver {
 public:
  explicit EngineObserver(UIWebView& view) : view_(view) {}

  bool webEngineShouldStartNavigation(const WebNavigation& navigation) override;
  void webEngineDidStartLoad() override;
  void webEngineDidFinishLoad() override;
  void webEngineDidFailLoad(const WebLoadFailure& failure) override;
  void webEngineWebProcessDidTerminate() override;
  // A shown window redraws at most once a frame, however often it is asked.
  void webEngineDidDamagePage() override { view_.setNeedsDisplay(); }
  void webEngineRunScriptDialog(const WebScriptDialog& dialog, WebScriptDialogReply reply) override {
    view_.showScriptDialog(dialog, std::move(reply));
  }

 private:
  UIWebView& view_;
};

UIWebView::UIWebView(CGRect frame)
    : UIView(frame),
      engineObserver_(std::make_unique<EngineObserver>(*this)),
      engine_(std::make_unique<WebViewEngine>(engineObserver_.get(), static_cast<int>(frame.size.width),
                                              static_cast<int>(frame.size.height))) {
  followBoundsSize();
}

UIWebView::~UIWebView() {
  // Comes first because the engine is destroyed only after this body has run, and a report it made
  // by then would reach a view already partly gone.
  engine_->setObserver(nullptr);
  // The engine cancels the page's unanswered dialog as it goes.
  if (scriptDialog_) scriptDialog_->dismissWithClickedButtonIndex(scriptDialog_->cancelButtonIndex(), false);
}

// Empty when no shared_ptr owns the view, as during its construction and destruction; the
// callbacks below then skip the delegate.
std::shared_ptr<UIWebView> UIWebView::retainedSelf() {
  return std::static_pointer_cast<UIWebView>(weak_from_this().lock());
}

void UIWebView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  followBoundsSize();
}

void UIWebView::setBounds(CGRect bounds) {
  UIView::setBounds(bounds);
  followBoundsSize();
}

// A view without size keeps the engine's own page size.
void UIWebView::followBoundsSize() {
  // The size is cut to whole pixels, so 320.7 by 480.2 gives a page of 320 by 480. The test for at
  // least 1 keeps a side such as 0.5 from becoming 0.
  CGSize size = bounds().size;
  if (size.width >= 1 && size.height >= 1) setPageSize(static_cast<int>(size.width), static_cast<int>(size.height));
}

// A size set here lasts until the next setFrame or setBounds with a usable size, which puts the
// bounds' size back.
void UIWebView::setPageSize(int width, int height) {
  pageWidth_ = width;
  pageHeight_ = height;
  engine_->setSize(width, height);
}

void UIWebView::loadHTMLString(const std::string& html, const NSURLPtr& baseURL) {
  scriptDialogsOwnerLoads();
  // Without this, request() could give back an earlier request whose address happens to equal the
  // new document's.
  lastRequest_ = nullptr;
  engine_->loadHTML(html, addressOf(baseURL));
}

void UIWebView::loadData(const std::shared_ptr<NSData>& data, const std::string& MIMEType,
                         const std::string& textEncodingName, const NSURLPtr& baseURL) {
  scriptDialogsOwnerLoads();
  lastRequest_ = nullptr;
  // Null data loads as an empty document rather than being refused.
  engine_->loadData(data ? data->vector() : std::vector<std::uint8_t>{}, MIMEType, textEncodingName, addressOf(baseURL));
}

void UIWebView::loadRequest(const std::shared_ptr<NSURLRequest>& request) {
  // A request that names no address changes nothing: the page, the dialog state and lastRequest_
  // stay as they were.
  if (!request || !request->URL()) return;
  scriptDialogsOwnerLoads();
  lastRequest_ = request;
  WebLoadRequest load{request->URL()->absoluteString(), request->headerFields().fields(), request->timeoutInterval(),
                      request->cachePolicy() == NSURLRequestReloadIgnoringLocalCacheData};
  engine_->loadRequest(load);
}

void UIWebView::stopLoading() { engine_->stopLoading(); }
void UIWebView::reload() { engine_->reload(); }
bool UIWebView::canGoBack() const { return engine_->canGoBack(); }
bool UIWebView::canGoForward() const { return engine_->canGoForward(); }
void UIWebView::goBack() { engine_->goBack(); }
void UIWebView::goForward() { engine_->goForward(); }
bool UIWebView::isLoading() const { return engine_->isLoading(); }

// Addresses are compared as text. If the owner requested page A and a link led to page B, the
// answer is a new request for B without A's header fields; back on A, it is the owner's own object
// again.
std::shared_ptr<NSURLRequest> UIWebView::request() const {
  const std::string current = engine_->currentURL();
  if (current.empty()) return nullptr;
  if (lastRequest_ && addressOf(lastRequest_->URL()) == current) return lastRequest_;
  return NSURLRequest::requestWithURL(NSURL::URLWithString(current));
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  return engine_->evaluateScript(script);
}

void UIWebView::evaluateJavaScriptWithoutWaiting(const std::string& script) { engine_->runScriptWithoutWaiting(script); }

RGBABitmap UIWebView::snapshot() { return engine_->snapshot(); }

// The field serves the getter, which does not ask the engine, so the two must change together.
void UIWebView::setMediaPlaybackRequiresUserAction(bool required) {
  mediaPlaybackRequiresUserAction_ = required;
  engine_->setMediaPlaybackRequiresUserGesture(required);
}

void UIWebView::setAllowsInlineMediaPlayback(bool allowed) {
  allowsInlineMediaPlayback_ = allowed;
  engine_->setAllowsInlineMediaPlayback(allowed);
}

void UIWebView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  engine_->setScrollingEnabled(enabled);
}

void UIWebView::setPageBackgroundColor(double red, double green, double blue, double alpha) {
  engine_->setBackgroundColor(red, green, blue, alpha);
}

bool UIWebView::allowCertificateForHost(const std::string& certificatePEM, const std::string& host) {
  return WebViewEngine::allowCertificateForHost(certificatePEM, host);
}

void UIWebView::performOnceWebProcessesStarted(std::function<void()> block) {
  performOnceWebProcessesStartedAfterLaunch(std::move(block));
}

// Without a delegate the navigation is allowed. The delegate gets a request built for this call;
// changing it does not alter the navigation, as only the yes or no goes back to the engine.
bool UIWebView::EngineObserver::webEngineShouldStartNavigation(const WebNavigation& navigation) {
  std::shared_ptr<UIWebView> self = view_.retainedSelf();
  std::shared_ptr<UIWebViewDelegate> delegate = view_.delegate_.lock();
  if (!self || !delegate) return true;
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(navigation.url));
  for (const auto& [name, value] : navigation.headers) request->setValueForHTTPHeaderField(value, name);
  view_.navigationMayOpenWindows_ = navigation.mayOpenWindows;
  const bool allowed = delegate->webViewShouldStartLoadWithRequest(self, request, navigationTypeOf(navigation.kind));
  // Still valid if the delegate let go of the view, because self holds it until the return.
  view_.navigationMayOpenWindows_ = true;
  return allowed;
}

void UIWebView::EngineObserver::webEngineDidStartLoad() {
  std::shared_ptr<UIWebView> self = view_.retainedSelf();
  if (auto delegate = view_.delegate_.lock(); self && delegate) delegate->webViewDidStartLoad(self);
}

void UIWebView::EngineObserver::webEngineDidFinishLoad() {
  std::shared_ptr<UIWebView> self = view_.retainedSelf();
  if (auto delegate = view_.delegate_.lock(); self && delegate) delegate->webViewDidFinishLoad(self);
}

void UIWebView::drawRect(CGRect rect) {
  cairo_surface_t* page = engine_->pageSurface();
  if (!page) return;
  cairo_t* cairo = UIGraphicsGetCurrentContext()->cairo();
  cairo_save(cairo);
  const CGRect shown = bounds();
  // A page of 640 by 960 in a view of 320 by 480 is drawn at a scale of 0.5. The scale must be set
  // before the source, since cairo fixes a source to the transformation in force when it is set;
  // the save and restore keep it from later drawing.
  if (pageWidth_ > 0 && pageHeight_ > 0) cairo_scale(cairo, shown.size.width / pageWidth_, shown.size.height / pageHeight_);
  cairo_set_source_surface(cairo, page, 0, 0);
  cairo_paint(cairo);
  cairo_restore(cairo);
}

void UIWebView::EngineObserver::webEngineWebProcessDidTerminate() {
  // Asked before the delegate is looked up, so that a view without one is redrawn too.
  view_.setNeedsDisplay();
  std::shared_ptr<UIWebView> self = view_.retainedSelf();
  if (auto delegate = view_.delegate_.lock(); self && delegate) delegate->webViewWebContentProcessDidTerminate(self);
}

void UIWebView::EngineObserver::webEngineDidFailLoad(const WebLoadFailure& failure) {
  std::shared_ptr<UIWebView> self = view_.retainedSelf();
  std::shared_ptr<UIWebViewDelegate> delegate = view_.delegate_.lock();
  if (!self || !delegate) return;
  auto userInfo = NSMutableDictionary::dictionary();
  userInfo->setObjectForKey(NSStr(failure.description), NSLocalizedDescriptionKey);
  // An address that cannot be made into a URL leaves this key out; the text entries below carry it
  // either way.
  if (NSURLPtr failingURL = NSURL::URLWithString(failure.failingURL)) {
    userInfo->setObjectForKey(failingURL, NSURLErrorFailingURLErrorKey);
  }
  userInfo->setObjectForKey(NSStr(failure.failingURL), NSURLErrorFailingURLStringErrorKey);
  userInfo->setObjectForKey(NSStr(failure.failingURL), NSURLErrorKey);
  delegate->webViewDidFailLoadWithError(self, NSError::errorWithDomain(failure.domain, failure.code, userInfo));
}
