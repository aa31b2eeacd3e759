/*
 * Translates the messages of an ad's page into calls on the opener, in two stages. The handler's
 * own router takes the message name; for "open" a second router then takes the "a" parameter, and
 * an unmatched value falls back to opening the URL outside. Both routers have this handler as
 * receiver, so their selectors share one operation table. The operations only read and check text
 * parameters, while the gate, the presentation and the click counting belong to the opener.
 */
#include "ads/web/ORVOpenerOMSGHandler.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "ads/web/ORVInAppPurchaseQuantity.h"

namespace {

// The leading integer of the text (white space, a sign, digits), held at the
// ends of the range when it does not fit; 0 without digits.
long long openerLeadingInteger(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by earlier
  // code would otherwise turn a good number into a limit. "12abc" gives 12, and
  // "99999999999999999999" gives LLONG_MAX.
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) value = value < 0 ? LLONG_MIN : LLONG_MAX;
  return value;
}

// The text's pieces between white space and line breaks, empty ones dropped.
std::vector<std::string> whiteSpaceSeparatedPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    // The cast is needed because isspace is undefined for negative values, which bytes of
    // non-ASCII text have where char is signed.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has no specified content, so it is cleared before the next piece. In
      // "a  b" the second space then finds it empty and adds nothing.
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece has no white space after it to push it.
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace

void ORVOpenerOMSGHandler::registerActions() {
  route("click", "didReceiveClickNotification:", &ORVOpenerOMSGHandler::didReceiveClickNotification);
  route("open", "didReceiveOpenNotification:", &ORVOpenerOMSGHandler::didReceiveOpenNotification);
  route("fetchAppStore", "fetchInAppStore:", &ORVOpenerOMSGHandler::fetchInAppStore);

  // Must come before the routeSubAction() calls, which use this router. Keeping it apart means
  // that "browser" or "expand" works only as the "a" of an "open" message, not as a message name
  // registered here.
  subParamActionRouter_ = ORVActionRouter::initWithReceiver(self<ORVOpenerOMSGHandler>());
  routeSubAction("in_app_store", "actionOpenInAppStore:", &ORVOpenerOMSGHandler::actionOpenInAppStore);
  routeSubAction("in_app_purchase", "actionOpenInAppPurchase:", &ORVOpenerOMSGHandler::actionOpenInAppPurchase);
  routeSubAction("browser", "actionOpenBrowser:", &ORVOpenerOMSGHandler::actionOpenBrowser);
  // Shares the browser's selector; defining it a second time just stores the same operation again.
  routeSubAction("video", "actionOpenBrowser:", &ORVOpenerOMSGHandler::actionOpenBrowser);
  routeSubAction("webapp", "actionOpenWebApp:", &ORVOpenerOMSGHandler::actionOpenWebApp);
  routeSubAction("expand", "actionExpand:", &ORVOpenerOMSGHandler::actionExpand);
  routeSubAction("call", "actionOpenApp:", &ORVOpenerOMSGHandler::actionOpenApp);
  routeSubAction("app", "actionOpenApp:", &ORVOpenerOMSGHandler::actionOpenApp);
}

void ORVOpenerOMSGHandler::routeSubAction(const std::string& subAction, std::string selector,
                                          void (ORVOpenerOMSGHandler::*operation)(const ORVActionArguments&)) {
  // Uses answer() and not route(), which would also register the name with the router for page
  // messages. The selector is copied here and moved only in the next statement.
  answer(selector, operation);
  subParamActionRouter_->addSelectorName(std::move(selector), subAction);
}

void ORVOpenerOMSGHandler::didReceiveClickNotification(const ORVActionArguments& arguments) {
  auto url = URLFromParams(arguments);
  // The slot is asked even when the message has no URL, and its answer replaces the page's URL.
  // The result is pinged, not opened, so the opener's gate plays no part.
  if (auto slot = orvOpener_->slot()) url = slot->updateStatsAndReturnSpamClickURL(url);
  pingTrackingURL(url);
}

void ORVOpenerOMSGHandler::didReceiveOpenNotification(const ORVActionArguments& arguments) {
  // Zero means that "a" is absent or not registered. A registered action that then does nothing,
  // such as "browser" without a "u", still counts as found, so the URL is not opened outside as
  // well.
  if (subParamActionRouter_->postNotificationNameArguments(parameter(arguments, "a").value_or(""), arguments) == 0) {
    actionOpenApp(arguments);
  }
}

void ORVOpenerOMSGHandler::fetchInAppStore(const ORVActionArguments& arguments) {
  auto productID = parameter(arguments, "product_id");
  // The returned sheet is not used: this message only prefetches and shows nothing.
  if (productID && orvOpener_->isInAppStoreSupported()) orvOpener_->fetchInAppStoreForProductID(*productID);
}

void ORVOpenerOMSGHandler::actionOpenInAppStore(const ORVActionArguments& arguments) {
  const auto productID = parameter(arguments, "product_id").value_or("");
  const auto fallbackURL = URLFromParams(arguments);
  const auto wait = parameter(arguments, "wait_for_fetch");
  // Waiting is the default when the parameter is absent. Once present, only the exact text "true"
  // waits; "1" or "TRUE" does not.
  const bool shouldWaitForFetch = !wait || *wait == "true";
  if (orvOpener_->isInAppStoreSupported()) {
    orvOpener_->openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch(productID, fallbackURL,
                                                                              shouldWaitForFetch);
  } else {
    orvOpener_->openApp(fallbackURL);
  }
}

void ORVOpenerOMSGHandler::actionOpenInAppPurchase(const ORVActionArguments& arguments) {
  auto productID = parameter(arguments, "product_id");
  if (!productID) return;
  const long long quantity = openerLeadingInteger(parameter(arguments, "quantity").value_or(""));
  // The check runs on the long long, before the cast to long, which is narrower on some platforms
  // and could turn an oversized number into a plausible one. A missing quantity arrives here as 0.
  if (!ORVInAppPurchaseQuantityIsValid(quantity)) return;
  orvOpener_->openInAppPurchaseQuantityReportingURLStringFormats(
      *productID, static_cast<long>(quantity), whiteSpaceSeparatedPieces(parameter(arguments, "report_urls").value_or("")));
}

void ORVOpenerOMSGHandler::actionOpenBrowser(const ORVActionArguments& arguments) {
  // Without a URL the opener is not called at all, so the gate is not consulted and no refusal is
  // reported.
  if (auto url = URLFromParams(arguments)) orvOpener_->openBrowserToURLSupportedOrientations(url, orientationFromParams(arguments));
}

void ORVOpenerOMSGHandler::actionOpenWebApp(const ORVActionArguments& arguments) {
  const long orientations = orientationFromParams(arguments);
  const bool useCustomClose = shouldUseCustomClose(arguments);
  // "u" wins over "html" when a message carries both; with neither, nothing happens.
  if (auto url = URLFromParams(arguments)) {
    orvOpener_->openWebAppSupportedOrientationsUsingCustomClose(url, orientations, useCustomClose);
  } else if (auto html = parameter(arguments, "html")) {
    orvOpener_->openWebAppWithHTMLSupportedOrientationsUsingCustomClose(NSStr(*html), orientations, useCustomClose);
  }
}

void ORVOpenerOMSGHandler::actionExpand(const ORVActionArguments& arguments) {
  orvOpener_->expandToWebAppWithSupportedOrientationsUsingCustomClose(orientationFromParams(arguments),
                                                                      shouldUseCustomClose(arguments));
}

void ORVOpenerOMSGHandler::actionOpenApp(const ORVActionArguments& arguments) {
  auto url = URLFromParams(arguments);
  if (!url) return;
  // The slot may replace the URL, and the replacement is what opens. This runs before the gate in
  // openApp(), so the slot is asked even for an open that is then refused.
  if (auto slot = orvOpener_->slot()) url = slot->updateStatsAndReturnSpamClickURL(url);
  orvOpener_->openApp(url);
}

NSURLPtr ORVOpenerOMSGHandler::URLFromParams(const ORVActionArguments& arguments) {
  // An empty "u" names nothing to open or count.
  auto text = parameter(arguments, "u");
  return text && !text->empty() ? NSURL::URLWithString(*text) : nullptr;
}

long ORVOpenerOMSGHandler::orientationFromParams(const ORVActionArguments& arguments) {
  auto orientation = parameter(arguments, "o");
  // An absent parameter compares unequal to any text, so it ends at Any, as does every value other
  // than exactly "p" or "l".
  if (orientation == "p") return ORVOpenerOrientationPortrait;
  if (orientation == "l") return ORVOpenerOrientationLandscape;
  return ORVOpenerOrientationAny;
}

bool ORVOpenerOMSGHandler::shouldUseCustomClose(const ORVActionArguments& arguments) {
  // Only the exact text "1" asks for it; an absent parameter or "true" gives false.
  return parameter(arguments, "custom_close") == "1";
}
