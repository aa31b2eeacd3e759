#pragma once
// Property lists read from and written to XML property list text (version
// 1.0) and read from binary property lists. Malformed input gives nothing and
// an error, never a crash.

#include <memory>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

enum NSPropertyListFormat : unsigned {
  NSPropertyListOpenStepFormat = 1,
  NSPropertyListXMLFormat_v1_0 = 100,
  NSPropertyListBinaryFormat_v1_0 = 200,
};

enum NSPropertyListMutabilityOptions : unsigned {
  NSPropertyListImmutable = 0,
  NSPropertyListMutableContainers = 1,
  NSPropertyListMutableContainersAndLeaves = 2,
};

enum NSPropertyListErrorCode : long long {
  NSPropertyListReadCorruptError = 3840,
  NSPropertyListReadUnknownVersionError = 3841,
  NSPropertyListWriteInvalidError = 3851,
};

class NSPropertyListSerialization {
 public:
  // Reads XML or binary property list bytes; `format` receives which it was.
  static id propertyListWithData(const NSData& data, unsigned options = NSPropertyListImmutable,
                                 NSPropertyListFormat* format = nullptr, NSErrorPtr* error = nullptr);
  // Writes XML (the binary format is read only); nothing and an error when
  // the tree holds something that is not a property list value.
  static std::shared_ptr<NSData> dataWithPropertyList(const NSObject* plist,
                                                      NSPropertyListFormat format = NSPropertyListXMLFormat_v1_0,
                                                      unsigned options = 0, NSErrorPtr* error = nullptr);
  static bool propertyListIsValidForFormat(const NSObject* plist, NSPropertyListFormat format);
};
