#pragma once
// The marker of every extras class a publisher registers with an ad request
// for one ad network. It lives below mediation so that an adapter's own
// extras class (the custom events' one among them) can adopt it too.

#include "platform/foundation/NSObject.h"

class ORVAdNetworkExtras : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVAdNetworkExtras)
};
