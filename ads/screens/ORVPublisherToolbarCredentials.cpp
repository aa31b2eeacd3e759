#include "ads/screens/ORVPublisherToolbarCredentials.h"

#include "platform/foundation/NSUserDefaults.h"

bool ORVPublisherToolbarCredentials::hasToolbarCredentials() {
  return std::dynamic_pointer_cast<NSDictionary>(
             NSUserDefaults::standardUserDefaults()->objectForKey(kORVPublisherToolbarCredentialsKey)) != nullptr;
}
