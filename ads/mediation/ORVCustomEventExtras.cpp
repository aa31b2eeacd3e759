/*
 * Keeps extras in one mutable dictionary keyed by label, from which ORVCustomEventRequest picks
 * the entry for the network it describes.
 */
#include "ads/mediation/ORVCustomEventExtras.h"

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "platform/foundation/NSString.h"

void ORVCustomEventExtras::setExtrasForLabel(const std::shared_ptr<NSDictionary>& extras,
                                             const std::optional<std::string>& label) {
  if (!label) {
    ORVMacros::pubLog("Must specify a label for extras.");
    return;
  }
  if (extras) {
    // No copy is made here; the request snapshot copies the entry when it is taken.
    extras_->setObjectForKey(extras, *label);
  } else {
    extras_->removeObjectForKey(*label);
  }
}

std::shared_ptr<NSDictionary> ORVCustomEventExtras::extrasForLabel(const std::string& label) const {
  return orv_objectForKey<NSDictionary>(*extras_, label);
}
