/*
 * Builds a screen with a bar above a web view and fills it with a store page fetched over the
 * network. A load first makes the page's address from the configured store address and the product
 * identifier, then requests it, and hands a successful answer to the web view before reporting to
 * the caller. Failures take the same completion with an error, whether they are found before the
 * request or after it. The view and the load are independent until the page arrives, so either may
 * come first.
 */
#include "platform/web/SKStoreProductViewController.h"

#include <variant>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/SKError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/web/UIWebView.h"

const char* const SKStoreProductParameterITunesItemIdentifier = "id";

// Whether the store screen exists is asked by class name.
NS_REGISTER_CLASS(NSClassDescription::of<SKStoreProductViewController, UIViewController>());

namespace {

constexpr char kStoreAddressKey[] = "QuorlinStoreProductPageURL";

NSErrorPtr storeError(SKErrorCode code, const std::string& description) {
  return NSError::errorWithDomain(SKErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

// The identifier as the store takes it; empty when the parameters name none.
std::string productIdentifier(const std::shared_ptr<NSDictionary>& parameters) {
  // Missing parameters, a missing key and a value that is neither number nor text all end as an
  // empty identifier, which productPageURL turns into an error.
  id value = parameters ? parameters->objectForKey(SKStoreProductParameterITunesItemIdentifier) : nullptr;
  if (auto number = as<NSNumber>(value)) return std::to_string(number->longLongValue());
  if (auto text = as<NSString>(value)) return text->str();
  return {};
}

// Answers either the address to request or the error to report. The store is checked before the
// product, so when both are missing the caller gets SKErrorUnknown.
std::variant<NSURLPtr, NSErrorPtr> productPageURL(const std::shared_ptr<NSDictionary>& parameters) {
  auto address = NSUserDefaults::standardUserDefaults()->stringForKey(kStoreAddressKey);
  NSURLPtr store = address ? NSURL::URLWithString(address->str()) : nullptr;
  auto scheme = store ? store->scheme() : std::nullopt;
  // No stored address, one without a scheme and one with a scheme such as file all count as no
  // store.
  if (!scheme || (*scheme != "http" && *scheme != "https")) {
    return storeError(SKErrorUnknown, "No store address is configured.");
  }
  const std::string identifier = productIdentifier(parameters);
  if (identifier.empty()) return storeError(SKErrorStoreProductNotAvailable, "No product was named.");
  const std::string& text = address->str();
  // An address that already has a query gets the identifier as a further parameter:
  // product?lang=en and 42 become product?lang=en&id=42, while plain product becomes
  // product?id=42.
  const char separator = text.find('?') == std::string::npos ? '?' : '&';
  // The listed characters have a meaning of their own in an address. Escaped, an identifier such
  // as a&b goes in as a%26b and stays one value.
  return NSURL::URLWithString(text + separator + SKStoreProductParameterITunesItemIdentifier + "=" +
                              stringByAddingPercentEscapes(identifier, "%&=+#?/"));
}

}  // namespace

void SKStoreProductViewController::loadView() {
  const CGRect bounds = UIScreen::mainScreen()->bounds();
  auto view = std::make_shared<UIView>(bounds);
  view->setBackgroundColor(UIColor::whiteColor());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

  auto self = this->self<SKStoreProductViewController>();
  auto doneButton =
      UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, self, &SKStoreProductViewController::done);
  doneButton->setStyle(UIBarButtonItemStyleDone);
  doneButton->setIsAccessibilityElement(true);
  doneButton->setAccessibilityLabel("Done");
  auto item = std::make_shared<UINavigationItem>();
  item->setRightBarButtonItem(doneButton);
  auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, bounds.size.width, UINavigationBar::kHeight));
  bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  bar->setItems({item});
  view->addSubview(bar);

  // The web view takes the height the bar leaves. When the screen's view grows taller only the web
  // view grows with it, as the bar's mask is flexible in width alone. webView_ is null until this
  // runs, so code that uses it must have the view loaded first.
  webView_ = std::make_shared<UIWebView>(
      CGRectMake(0, UINavigationBar::kHeight, bounds.size.width, bounds.size.height - UINavigationBar::kHeight));
  webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view->addSubview(webView_);
  setView(view);
}

void SKStoreProductViewController::loadProductWithParameters(const std::shared_ptr<NSDictionary>& parameters,
                                                             CompletionBlock completionBlock) {
  // The screen stays alive until its completion has run.
  auto self = this->self<SKStoreProductViewController>();
  // Calling an empty std::function throws, so a caller without a completion is caught here for
  // every path below.
  auto complete = [self, completionBlock](bool result, const NSErrorPtr& error) {
    if (completionBlock) completionBlock(result, error);
  };
  auto page = productPageURL(parameters);
  if (auto* error = std::get_if<NSErrorPtr>(&page)) {
    // Queued even though the error is known already, so that the completion runs later here too,
    // as it does after a request. The error is copied into the block because page is gone by then.
    NSOperationQueue::mainQueue()->addOperationWithBlock([complete, error = *error] { complete(false, error); });
    return;
  }
  NSURLConnection::sendAsynchronousRequest(
      NSURLRequest::requestWithURL(std::get<NSURLPtr>(page)), NSOperationQueue::mainQueue(),
      [self, complete](const std::shared_ptr<NSURLResponse>& response, const std::shared_ptr<NSData>& data,
                       const NSErrorPtr& error) {
        if (error) return complete(false, error);
        // A response that is not HTTP gives null here; it has no status to check, and its data is
        // shown as the page.
        auto http = as<NSHTTPURLResponse>(response);
        // Only 200 to 299 counts as a page: a 404 arrives without a connection error but is
        // reported as an unavailable product.
        if (http && (http->statusCode() < 200 || http->statusCode() > 299)) {
          return complete(false,
                          storeError(SKErrorStoreProductNotAvailable, "The store has no page for the product (status " +
                                                                          std::to_string(http->statusCode()) + ")."));
        }
        // The page goes to the web view before the completion runs, so a caller that presents the
        // screen from its completion finds the view built and the load begun.
        self->showPage(response, data);
        complete(true, nullptr);
      });
}

void SKStoreProductViewController::showPage(const std::shared_ptr<NSURLResponse>& response,
                                            const std::shared_ptr<NSData>& data) {
  // A screen not shown yet makes its view now, so that it appears with its page.
  view();
  // The page's own address is its base, so its pictures and styles load
  // from the store.
  webView_->loadData(data ? data : std::make_shared<NSData>(),
                     response->MIMEType().empty() ? "text/html" : response->MIMEType(), response->textEncodingName(),
                     response->URL());
}

void SKStoreProductViewController::done(const id&) {
  // The locked pointer keeps the delegate alive during the call. Without a delegate the button has
  // no effect, since the screen does not close itself.
  if (auto delegate = this->delegate()) delegate->productViewControllerDidFinish(self<SKStoreProductViewController>());
}
