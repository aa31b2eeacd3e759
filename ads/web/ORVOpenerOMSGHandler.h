#pragma once
// The click and open messages of ad pages, carried out by the opener. The
// "open" message names its sub-action in "a", routed through a second
// router of this handler.

#include <memory>

#include "ads/web/ORVOMSGHandler.h"
#include "ads/web/ORVOpener.h"

class ORVOpenerOMSGHandler : public ORVOMSGHandler {
 public:
  static std::shared_ptr<ORVOpenerOMSGHandler> initWithOpener(std::shared_ptr<ORVOpener> opener) {
    return make<ORVOpenerOMSGHandler>(std::move(opener));
  }
  explicit ORVOpenerOMSGHandler(std::shared_ptr<ORVOpener> opener) : orvOpener_(std::move(opener)) {}
  NS_DECLARE_CLASS(ORVOpenerOMSGHandler)

  const std::shared_ptr<ORVOpener>& orvOpener() const { return orvOpener_; }
  const std::shared_ptr<ORVActionRouter>& subParamActionRouter() const { return subParamActionRouter_; }

  void didReceiveClickNotification(const ORVActionArguments& arguments);
  void didReceiveOpenNotification(const ORVActionArguments& arguments);
  void fetchInAppStore(const ORVActionArguments& arguments);
  void actionOpenInAppStore(const ORVActionArguments& arguments);
  void actionOpenInAppPurchase(const ORVActionArguments& arguments);
  void actionOpenBrowser(const ORVActionArguments& arguments);
  void actionOpenWebApp(const ORVActionArguments& arguments);
  void actionExpand(const ORVActionArguments& arguments);
  void actionOpenApp(const ORVActionArguments& arguments);

  // The URL of "u"; nothing without one or for an empty one.
  static NSURLPtr URLFromParams(const ORVActionArguments& arguments);
  // "o": "p" portrait, "l" landscape, anything else any orientation.
  static long orientationFromParams(const ORVActionArguments& arguments);
  // "custom_close" equal to "1".
  static bool shouldUseCustomClose(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;

 private:
  void routeSubAction(const std::string& subAction, std::string selector,
                      void (ORVOpenerOMSGHandler::*operation)(const ORVActionArguments&));

  std::shared_ptr<ORVOpener> orvOpener_;
  std::shared_ptr<ORVActionRouter> subParamActionRouter_;
};
