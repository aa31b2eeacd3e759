#pragma once
// The refresh header's last-update time in local time: "今天 HH:mm" on the
// same day as now, "MM-dd HH:mm" in the same year, "yyyy-MM-dd HH:mm" before.

#include <string>

#include "platform/foundation/NSDate.h"

std::string refreshUpdateTimeText(const NSDate& date, const NSDate& now);
