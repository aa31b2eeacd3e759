#pragma once
// Property lists: trees of dictionaries (string keys), arrays, strings,
// numbers, booleans, dates and data, read from and written to XML property
// list text (version 1.0) and read from binary property lists. Malformed input
// gives nothing and an error, never a crash.

#include <memory>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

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

// Whether the object, and everything inside it, is a property list value.
bool isPropertyListValue(const NSObject* object);

// `dictionaryWithContentsOfFile:` and `arrayWithContentsOfFile:`: nothing when
// the file is missing, malformed or holds another kind of root.
std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(const std::string& path);
std::shared_ptr<NSArray> arrayWithContentsOfFile(const std::string& path);
// `writeToFile:atomically:` of a dictionary or array: an XML property list.
bool writePropertyListToFile(const NSObject& plist, const std::string& path, bool atomically);
