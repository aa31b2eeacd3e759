#pragma once
// The store's product screen: the store's page for one product, shown in a
// web view under a bar with a Done button. The page comes from the store
// address, which is configuration: the user default
// "QuorlinStoreProductPageURL" (stored, or registered by the application),
// an http or https address to which the product identifier is added as the
// query parameter "id" ("https://store.example/product?id=42").
//
// Loading may start before the screen is shown, so that it appears with
// its page. Main thread.

#include <functional>
#include <memory>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/ui/UIViewController.h"
#include "platform/web/SKStoreProductViewControllerDelegate.h"

class NSURLResponse;
class UIWebView;

// The key of the product's identifier in the load parameters: a number (its
// integer value is used) or text.
extern const char* const SKStoreProductParameterITunesItemIdentifier;

class SKStoreProductViewController : public UIViewController {
 public:
  // YES with no error when the store's page arrived and is shown; NO with
  // the error otherwise: the connection's, or one of SKErrorDomain when no
  // store is configured, no product is named or the store answers with an
  // unsuccessful status.
  using CompletionBlock = std::function<void(bool result, const NSErrorPtr& error)>;

  SKStoreProductViewController() = default;
  NS_DECLARE_CLASS(SKStoreProductViewController)

  // Held weakly.
  std::shared_ptr<SKStoreProductViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SKStoreProductViewControllerDelegate>& delegate) { delegate_ = delegate; }

  // Asks the store for the product's page. The completion (which may be
  // none) runs later on the main thread, once; the screen stays alive until
  // then.
  void loadProductWithParameters(const std::shared_ptr<NSDictionary>& parameters, CompletionBlock completionBlock);

  void loadView() override;

 private:
  void done(const id& sender);
  void showPage(const std::shared_ptr<NSURLResponse>& response, const std::shared_ptr<NSData>& data);

  std::weak_ptr<SKStoreProductViewControllerDelegate> delegate_;
  std::shared_ptr<UIWebView> webView_;
};
