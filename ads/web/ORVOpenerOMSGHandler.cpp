#include "ads/web/ORVOpenerOMSGHandler.h"

void ORVOpenerOMSGHandler::registerActions() {
  route("click", "didReceiveClickNotification:", &ORVOpenerOMSGHandler::didReceiveClickNotification);
  route("open", "didReceiveOpenNotification:", &ORVOpenerOMSGHandler::didReceiveOpenNotification);
  route("fetchAppStore", "fetchInAppStore:", &ORVOpenerOMSGHandler::fetchInAppStore);

  subParamActionRouter_ = ORVActionRouter::initWithReceiver(self<ORVOpenerOMSGHandler>());
  routeSubAction("browser", "actionOpenBrowser:", &ORVOpenerOMSGHandler::actionOpenBrowser);
  routeSubAction("video", "actionOpenBrowser:", &ORVOpenerOMSGHandler::actionOpenBrowser);
  routeSubAction("call", "actionOpenApp:", &ORVOpenerOMSGHandler::actionOpenApp);
  routeSubAction("app", "actionOpenApp:", &ORVOpenerOMSGHandler::actionOpenApp);
}

void ORVOpenerOMSGHandler::routeSubAction(const std::string& subAction, std::string selector,
                                          void (ORVOpenerOMSGHandler::*operation)(const ORVActionArguments&)) {
  answer(selector, operation);
  subParamActionRouter_->addSelectorName(std::move(selector), subAction);
}

void ORVOpenerOMSGHandler::didReceiveClickNotification(const ORVActionArguments& arguments) {
  auto url = URLFromParams(arguments);
  if (auto slot = orvOpener_->slot()) url = slot->updateStatsAndReturnSpamClickURL(url);
  pingTrackingURL(url);
}

void ORVOpenerOMSGHandler::didReceiveOpenNotification(const ORVActionArguments& arguments) {
  // Sub-actions without a screen of their own yet (store sheet, purchase,
  // web app, expand) take the fallback: the URL opens outside.
  if (subParamActionRouter_->postNotificationNameArguments(parameter(arguments, "a").value_or(""), arguments) == 0) {
    actionOpenApp(arguments);
  }
}

void ORVOpenerOMSGHandler::fetchInAppStore(const ORVActionArguments&) {
  // Prefetching needs the store sheet, which this platform does not have.
}

void ORVOpenerOMSGHandler::actionOpenBrowser(const ORVActionArguments& arguments) {
  if (auto url = URLFromParams(arguments)) orvOpener_->openBrowserToURLSupportedOrientations(url, orientationFromParams(arguments));
}

void ORVOpenerOMSGHandler::actionOpenApp(const ORVActionArguments& arguments) {
  auto url = URLFromParams(arguments);
  if (!url) return;
  if (auto slot = orvOpener_->slot()) url = slot->updateStatsAndReturnSpamClickURL(url);
  orvOpener_->openApp(url);
}

NSURLPtr ORVOpenerOMSGHandler::URLFromParams(const ORVActionArguments& arguments) {
  auto text = parameter(arguments, "u");
  return text ? NSURL::URLWithString(*text) : nullptr;
}

long ORVOpenerOMSGHandler::orientationFromParams(const ORVActionArguments& arguments) {
  auto orientation = parameter(arguments, "o");
  if (orientation == "p") return ORVOpenerOrientationPortrait;
  if (orientation == "l") return ORVOpenerOrientationLandscape;
  return ORVOpenerOrientationAny;
}
