#pragma once
// The viewability messages of ad pages: the unload ping and changes of the
// page's own visibility.

#include <memory>

#include "ads/web/ORVOMSGHandler.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSDictionary.h"

class ORVActiveViewOMSGHandler : public ORVOMSGHandler {
 public:
  static std::shared_ptr<ORVActiveViewOMSGHandler> init() { return make<ORVActiveViewOMSGHandler>(); }
  NS_DECLARE_CLASS(ORVActiveViewOMSGHandler)

  void didReceiveActiveViewPingSendNotification(const ORVActionArguments& arguments);
  void didReceiveActiveViewVisibilityChangedNotification(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;
};

// The rectangle, standardized, as the request parameters carry it:
// {"x", "y", "w", "h"}, each a double.
std::shared_ptr<NSDictionary> ORVActiveViewDictionaryFromRect(CGRect rect);
