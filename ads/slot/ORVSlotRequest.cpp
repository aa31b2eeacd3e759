#include "ads/slot/ORVSlot.h"

// The least start of a load: the request is kept and, when admitted, the
// slot asks for its ad URL. Building the URL comes with the request road.
void ORVSlot::loadRequestAutoRefresh(const std::shared_ptr<ORVRequest>& request, bool autoRefresh) {
  setRequest(request);
  hasAutoRefreshed_ = autoRefresh;
  if (!shouldMakeRequest(request_)) return;
  willRequestAdURL();
}
