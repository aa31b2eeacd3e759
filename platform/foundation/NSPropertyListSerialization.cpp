/*
 * Picks a reader for property list bytes by their opening characters, and turns object trees back
 * into XML bytes. The readers and the writer report failure with a reason text, which
 * propertyListError wraps in an NSError. Callers that pass no error pointer just get the null
 * result, and the format is filled in only on success.
 */
#include "platform/foundation/NSPropertyListSerialization.h"

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/internal/PropertyListFormats.h"

namespace {
NSErrorPtr propertyListError(long long code, const std::string& reason) {
  return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(reason)}}));
}
}  // namespace

id NSPropertyListSerialization::propertyListWithData(const NSData& data, unsigned options,
                                                     NSPropertyListFormat* format, NSErrorPtr* error) {
  PropertyListReadOptions read;
  // Option 1 makes containers mutable and leaves not; option 2 makes both mutable.
  read.mutableContainers = options != NSPropertyListImmutable;
  read.mutableLeaves = options == NSPropertyListMutableContainersAndLeaves;
  std::string problem;
  id result;
  if (data.view().starts_with("bplist")) {
    result = readBinaryPropertyList(data.view(), read, problem);
    if (result && format) *format = NSPropertyListBinaryFormat_v1_0;
  } else {
    // Whatever lacks the binary mark lands here, empty data included, and this reader's verdict
    // becomes the error.
    result = readXMLPropertyList(data.view(), read, problem);
    if (result && format) *format = NSPropertyListXMLFormat_v1_0;
  }
  if (!result && error) *error = propertyListError(NSPropertyListReadCorruptError, problem);
  return result;
}

std::shared_ptr<NSData> NSPropertyListSerialization::dataWithPropertyList(const NSObject* plist,
                                                                          NSPropertyListFormat format,
                                                                          unsigned options, NSErrorPtr* error) {
  if (format != NSPropertyListXMLFormat_v1_0) {
    if (error) *error = propertyListError(NSPropertyListWriteInvalidError, "Only XML property lists are written");
    return nullptr;
  }
  std::string text;
  std::string problem;
  if (!writeXMLPropertyList(plist, text, problem)) {
    if (error) *error = propertyListError(NSPropertyListWriteInvalidError, problem);
    return nullptr;
  }
  return NSData::dataWithString(text);
}

// Tells whether the tree fits the format, not whether dataWithPropertyList will write it: binary
// can pass here and is refused there.
bool NSPropertyListSerialization::propertyListIsValidForFormat(const NSObject* plist, NSPropertyListFormat format) {
  return (format == NSPropertyListXMLFormat_v1_0 || format == NSPropertyListBinaryFormat_v1_0) &&
         isPropertyListValue(plist);
}
