#pragma once
// Landing-page timings that the in-app browser and the web-app screen
// record on the statistics of their slot's ad: when the first load of the
// page began, and when the last load finished. Both notify the table's
// delegate. A missing table records nothing.

#include <memory>

#include "ads/foundation/ORVStatisticDictionary.h"

// "tlanding_page_load_start" = now, unless it is set already.
void ORVRecordLandingPageLoadStart(const std::shared_ptr<ORVStatisticDictionary>& statistics);
// "tlanding_page_load_end" = now, every time.
void ORVRecordLandingPageLoadEnd(const std::shared_ptr<ORVStatisticDictionary>& statistics);
