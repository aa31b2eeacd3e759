#pragma once
// The in-app browser: an ad's landing page in a browser web view over the
// whole screen, with Back, Forward, Reload (a spinner while a page loads),
// View in Safari and Done along the bottom. Main thread only.

#include <memory>
#include <string>

#include "ads/screens/ORVViewController.h"
#include "ads/web/ORVWebView.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIToolbar.h"

class ORVBrowserViewController : public ORVViewController,
                                 public ORVBrowserScreenProtocol,
                                 public ORVOpenedBrowserScreen {
 public:
  static std::shared_ptr<ORVBrowserViewController> init() { return std::make_shared<ORVBrowserViewController>(); }
  NS_DECLARE_CLASS(ORVBrowserViewController)
  ~ORVBrowserViewController() override;

  void load(const NSURLPtr& url) { loadReferringURL(url, nullptr); }
  // Loads the URL with a "Referer" of the referring URL's host alone (none
  // without one); kept until the screen's web view exists. Nothing for no URL.
  void loadReferringURL(const NSURLPtr& url, const NSURLPtr& referringURL) override;
  void refreshToolbar() override;

  // --- toolbar actions ---
  void back(const id& sender = nullptr);
  void forward(const id& sender = nullptr);
  void reload(const id& sender = nullptr);
  void stop(const id& sender = nullptr);
  void openInSafari(const id& sender = nullptr);
  void done(const id& sender = nullptr) { relinquishScreen(); }

  const std::shared_ptr<ORVWebView>& webView() const { return webView_; }
  const std::shared_ptr<ORVWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
  const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<UIBarButtonItem>& backButton() const { return backButton_; }
  const std::shared_ptr<UIBarButtonItem>& forwardButton() const { return forwardButton_; }
  const std::shared_ptr<UIBarButtonItem>& reloadButton() const { return reloadButton_; }
  const std::shared_ptr<UIBarButtonItem>& safariButton() const { return safariButton_; }
  const std::shared_ptr<UIBarButtonItem>& doneButton() const { return doneButton_; }
  const std::shared_ptr<UIBarButtonItem>& spinnerContainingButton() const { return spinnerContainingButton_; }
  const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return spinner_; }

  // --- platform hooks ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) override;

 private:
  std::shared_ptr<UIBarButtonItem> buttonWithImage(const UIImagePtr& image, const std::string& name, CGFloat width,
                                                   bool enabled, UIBarButtonItem::Action action);
  void createToolbarButtons();

  NSURLPtr URLToLoad_;
  NSURLPtr referringURLToLoad_;
  std::shared_ptr<ORVWebViewDelegate> webViewDelegate_;
  std::shared_ptr<ORVWebView> webView_;
  std::shared_ptr<UIToolbar> toolbar_;
  std::shared_ptr<UIBarButtonItem> flexibleSpaceButton_;
  std::shared_ptr<UIBarButtonItem> backButton_;
  std::shared_ptr<UIBarButtonItem> forwardButton_;
  std::shared_ptr<UIBarButtonItem> reloadButton_;
  std::shared_ptr<UIBarButtonItem> safariButton_;
  std::shared_ptr<UIBarButtonItem> doneButton_;
  std::shared_ptr<UIBarButtonItem> spinnerContainingButton_;
  std::shared_ptr<UIActivityIndicatorView> spinner_;
};
