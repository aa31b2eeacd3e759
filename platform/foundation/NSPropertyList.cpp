#include "platform/foundation/NSPropertyList.h"

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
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
  read.mutableContainers = options != NSPropertyListImmutable;
  read.mutableLeaves = options == NSPropertyListMutableContainersAndLeaves;
  std::string problem;
  id result;
  if (data.view().starts_with("bplist")) {
    result = readBinaryPropertyList(data.view(), read, problem);
    if (result && format) *format = NSPropertyListBinaryFormat_v1_0;
  } else {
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

bool NSPropertyListSerialization::propertyListIsValidForFormat(const NSObject* plist, NSPropertyListFormat format) {
  return (format == NSPropertyListXMLFormat_v1_0 || format == NSPropertyListBinaryFormat_v1_0) &&
         isPropertyListValue(plist);
}

bool isPropertyListValue(const NSObject* object) {
  if (!object) return false;
  if (isKindOf<NSString>(object) || isKindOf<NSNumber>(object) || isKindOf<NSDate>(object) || isKindOf<NSData>(object))
    return true;
  if (auto* array = dynamic_cast<const NSArray*>(object)) {
    for (const id& item : *array)
      if (!isPropertyListValue(item.get())) return false;
    return true;
  }
  if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    for (const auto& entry : *dictionary)
      if (!isKindOf<NSString>(entry.key.get()) || !isPropertyListValue(entry.value.get())) return false;
    return true;
  }
  return false;
}

std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(const std::string& path) {
  auto data = NSData::dataWithContentsOfFile(path);
  if (!data) return nullptr;
  return as<NSDictionary>(NSPropertyListSerialization::propertyListWithData(*data));
}

std::shared_ptr<NSArray> arrayWithContentsOfFile(const std::string& path) {
  auto data = NSData::dataWithContentsOfFile(path);
  if (!data) return nullptr;
  return as<NSArray>(NSPropertyListSerialization::propertyListWithData(*data));
}

bool writePropertyListToFile(const NSObject& plist, const std::string& path, bool atomically) {
  auto data = NSPropertyListSerialization::dataWithPropertyList(&plist);
  if (!data) return false;
  if (atomically) return NSFileManager::defaultManager()->createFileAtPath(path, data.get());
  return data->writeToFile(path, false);
}
