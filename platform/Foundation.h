#pragma once
// The object and value layer in one include.

#include "platform/NSArray.h"
#include "platform/NSData.h"
#include "platform/NSDate.h"
#include "platform/NSDictionary.h"
#include "platform/NSError.h"
#include "platform/NSFormat.h"
#include "platform/NSLog.h"
#include "platform/NSNull.h"
#include "platform/NSNumber.h"
#include "platform/NSObject.h"
#include "platform/NSRange.h"
#include "platform/NSString.h"
