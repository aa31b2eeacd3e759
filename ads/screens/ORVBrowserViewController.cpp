/*
 * Shows a landing page in a web view above a toolbar, both built when the screen first appears
 * rather than when it is created. A URL given earlier waits in two fields and is loaded once the
 * web view and its delegate exist. From then on refreshToolbar() copies the web view's state into
 * the buttons, and the button actions drive the web view in turn. Every method that can run before
 * the first appearance therefore checks for the web view or the toolbar.
 */
#include "ads/screens/ORVBrowserViewController.h"

#include "ads/foundation/ORVDevice.h"
#include "ads/screens/ORVIntrinsicImages.h"
#include "ads/web/ORVBrowserWebViewDelegate.h"
#include "ads/web/ORVOpener.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSNumber.h"
#include "platform/net/NSURLRequest.h"
#include "platform/graphics/UIColor.h"
#include "platform/foundation/UIDevice.h"

// The ad web views ask the registry whether their screen is the browser.
NS_REGISTER_CLASS(NSClassDescription::of<ORVBrowserViewController, ORVViewController>());

namespace {

constexpr CGFloat kToolbarHeight = 44;
constexpr CGFloat kLandscapePhoneToolbarHeight = 30;
constexpr CGFloat kToolbarButtonWidth = 27;
constexpr CGFloat kSpinnerSize = 20;

void makeAccessible(UIBarButtonItem& item, std::string label) {
  item.setIsAccessibilityElement(true);
  item.setAccessibilityLabel(std::move(label));
}

}  // namespace

ORVBrowserViewController::~ORVBrowserViewController() {
  // The web view is shared through webView() and may outlive this screen, whereas its delegate is
  // kept by the screen, so the two are parted here.
  if (webView_) webView_->setDelegate(nullptr);
}

void ORVBrowserViewController::loadReferringURL(const NSURLPtr& url, const NSURLPtr& referringURL) {
  if (!url) return;
  // Before the first appearance there is nothing to load into. Only the latest pair is kept: a
  // second call replaces both the URL and its referring URL.
  if (!webView_) {
    URLToLoad_ = url;
    referringURLToLoad_ = referringURL;
    return;
  }
  auto request = NSMutableURLRequest::requestWithURL(url);
  // Only the host: the landing page learns where the click came from, not
  // which page or parameters.
  if (referringURL) request->setValueForHTTPHeaderField(referringURL->host(), "Referer");
  webView_->loadRequest(request);
}

void ORVBrowserViewController::viewDidLoad() {
  ORVViewController::viewDidLoad();
  view()->setBackgroundColor(UIColor::whiteColor());
}

void ORVBrowserViewController::viewWillAppear(bool animated) {
  ORVViewController::viewWillAppear(animated);
  // The screen can appear again, for instance after another screen covered it. The page, its
  // history and the toolbar are then kept as they are.
  if (webView_) return;

  // Chosen once, from the device and orientation at the first appearance; later size changes are
  // left to the autoresizing masks.
  CGFloat toolbarHeight = kToolbarHeight;
  unsigned webViewMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
  if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad &&
      ORVDevice::currentDevice()->isOrientationLandscape()) {
    toolbarHeight = kLandscapePhoneToolbarHeight;
    // With this margin flexible too, a later change in height is shared between the web view and
    // the space under it.
    webViewMask |= UIViewAutoresizingFlexibleBottomMargin;
  }
  auto view = this->view();
  // A 320 x 480 view with the 44-point bar gives a top of 480 - 44 + 1 = 437, so the bar ends at
  // 481. A 480 x 320 landscape phone gives 320 - 30 + 1 = 291 and an end of 321.
  CGSize size = view->bounds().size;
  // The toolbar reaches one point below the view, where the web view ends.
  CGFloat toolbarTop = size.height - toolbarHeight + 1;

  webView_ = ORVBrowserWebView::initWithFrame(CGRectMake(0, 0, size.width, toolbarTop));
  webView_->setViewController(self<ORVBrowserViewController>());
  webView_->setShowDebug(false);
  webView_->setAutoresizingMask(webViewMask);
  view->addSubview(webView_);

  // Set before the waiting URL is loaded, so that the delegate is in place for that first load.
  webViewDelegate_ = ORVBrowserWebViewDelegate::init();
  webView_->setDelegate(webViewDelegate_);

  if (URLToLoad_) {
    // The web view exists now, so this call goes straight to loading instead of storing the pair
    // again. The toolbar does not exist yet; a refresh asked for meanwhile returns at once.
    loadReferringURL(URLToLoad_, referringURLToLoad_);
    URLToLoad_.reset();
    referringURLToLoad_.reset();
  }

  toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, toolbarTop, size.width, toolbarHeight));
  toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                                UIViewAutoresizingFlexibleBottomMargin);
  toolbar_->setAutoresizesSubviews(true);
  toolbar_->setTintColor(UIColor::blackColor());
  view->addSubview(toolbar_);

  // The buttons must come first: refreshToolbar() uses them without checking, taking the toolbar's
  // presence as its only sign that it may run.
  createToolbarButtons();
  refreshToolbar();
}

std::shared_ptr<UIBarButtonItem> ORVBrowserViewController::buttonWithImage(const UIImagePtr& image,
                                                                           const std::string& name, CGFloat width,
                                                                           bool enabled,
                                                                           UIBarButtonItem::Action action) {
  auto item = UIBarButtonItem::itemWithImage(image, UIBarButtonItemStylePlain, self<ORVBrowserViewController>(),
                                             std::move(action));
  item->setWidth(width);
  item->setEnabled(enabled);
  makeAccessible(*item, name);
  return item;
}

// Back, Forward and View in Safari start disabled, and nothing is placed on the toolbar here;
// refreshToolbar() sets their real state and lays the items out.
void ORVBrowserViewController::createToolbarButtons() {
  auto self = this->self<ORVBrowserViewController>();
  auto images = ORVIntrinsicImages::sharedInstance();
  flexibleSpaceButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, nullptr);
  backButton_ = buttonWithImage(images->browserBackButton(), "Back", kToolbarButtonWidth, false,
                                UIBarButtonItem::actionFor(self, &ORVBrowserViewController::back));
  forwardButton_ = buttonWithImage(images->browserForwardButton(), "Forward", kToolbarButtonWidth, false,
                                   UIBarButtonItem::actionFor(self, &ORVBrowserViewController::forward));

  spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
  spinner_->setFrame(CGRectMake(0, 0, kSpinnerSize, kSpinnerSize));
  spinner_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
  // A toolbar takes only bar button items, so the spinner is wrapped in one and can stand where
  // Reload does.
  spinnerContainingButton_ = UIBarButtonItem::itemWithCustomView(spinner_);
  spinnerContainingButton_->setWidth(kSpinnerSize);
  makeAccessible(*spinnerContainingButton_, "Spinner");

  reloadButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemRefresh, self,
                                                      &ORVBrowserViewController::reload);
  reloadButton_->setWidth(kToolbarButtonWidth);
  makeAccessible(*reloadButton_, "Reload");
  safariButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAction, self,
                                                      &ORVBrowserViewController::openInSafari);
  safariButton_->setWidth(kToolbarButtonWidth);
  safariButton_->setEnabled(false);
  makeAccessible(*safariButton_, "View in Safari");
  doneButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, self, &ORVBrowserViewController::done);
  doneButton_->setStyle(UIBarButtonItemStyleDone);
  makeAccessible(*doneButton_, "Done");
}

void ORVBrowserViewController::refreshToolbar() {
  // The toolbar is created after the web view, so its presence also guarantees the web view used
  // below.
  if (!toolbar_) return;
  backButton_->setEnabled(webView_->canGoBack());
  forwardButton_->setEnabled(webView_->canGoForward());
  bool loading = webView_->isLoading();
  if (loading) {
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
  safariButton_->setEnabled(!loading);
  // Reload and the spinner share the middle place, so the bar holds nine items in either state.
  // The single flexible space item is used four times, which spreads the five controls evenly.
  auto& middle = loading ? spinnerContainingButton_ : reloadButton_;
  toolbar_->setItems({backButton_, flexibleSpaceButton_, forwardButton_, flexibleSpaceButton_, middle,
                      flexibleSpaceButton_, safariButton_, flexibleSpaceButton_, doneButton_});
}

void ORVBrowserViewController::back(const id&) {
  // Asked again here because the button shows only the state at the last refresh, and the method
  // can also be called directly.
  if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void ORVBrowserViewController::forward(const id&) {
  if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void ORVBrowserViewController::reload(const id&) {
  if (webView_) webView_->reload();
}

void ORVBrowserViewController::stop(const id&) {
  if (webView_) webView_->stopLoading();
}

void ORVBrowserViewController::openInSafari(const id&) {
  // The web view's current request is used, not the URL the screen was opened with, so links
  // followed since then count.
  auto request = webView_ ? webView_->request() : nullptr;
  auto opener = ORVOpener::init();
  opener->setViewController(self<ORVBrowserViewController>());
  opener->setSlot(slot());
  opener->openApp(request ? request->URL() : nullptr);
  // The slot may be gone while the browser is still open; the entry is then skipped.
  if (auto statistics = slot() ? slot()->adStatistics() : nullptr) {
    statistics->setObjectForKey(NSNumber::numberWithBool(true), "pcbo", true);
  }
}

void ORVBrowserViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) {
  ORVViewController::didRotateFromInterfaceOrientation(fromOrientation);
  // The platform passes the orientation being left, while the web view is told the one now in
  // force.
  if (webView_) webView_->didRotateToOrientation(interfaceOrientation());
}
