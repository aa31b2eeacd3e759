/*
 * Stamps two page-load times into an ad's statistics table: the start keeps its first value, the
 * end takes the newest.
 */
#include "ads/web/ORVLandingPageStatistics.h"

#include "ads/foundation/ORVTiming.h"

namespace {

void recordNow(ORVStatisticDictionary& statistics, const char* key) {
  statistics.setObjectForKey(NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds()), key,
                             true);
}

}  // namespace

void ORVRecordLandingPageLoadStart(const std::shared_ptr<ORVStatisticDictionary>& statistics) {
  constexpr const char* kKey = "tlanding_page_load_start";
  // A start recorded at 1000 stays 1000 when a second load begins at 5000.
  if (statistics && !statistics->objectForKey(kKey)) recordNow(*statistics, kKey);
}

void ORVRecordLandingPageLoadEnd(const std::shared_ptr<ORVStatisticDictionary>& statistics) {
  if (statistics) recordNow(*statistics, "tlanding_page_load_end");
}
