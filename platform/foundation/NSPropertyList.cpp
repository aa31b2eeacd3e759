/*
 * Checks whether an object tree can stand in a property list, and moves such trees between files
 * and memory. The readers load the file as data, parse it and cast the root to the kind asked for;
 * the writer goes the opposite way, from tree to bytes to file. Parsing and formatting are left to
 * NSPropertyListSerialization, whose error details are not asked for here.
 */
#include "platform/foundation/NSPropertyList.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"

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
    // One bad key or leaf at any depth fails the whole tree.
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
  // Conversion comes first, so a tree that cannot be written leaves an existing file untouched.
  if (!data) return false;
  if (atomically) return NSFileManager::defaultManager()->createFileAtPath(path, data.get());
  return data->writeToFile(path, false);
}
