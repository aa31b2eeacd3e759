#pragma once
// Property lists: trees of dictionaries (string keys), arrays, strings,
// numbers, booleans, dates and data, and the files that hold them.

#include <memory>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"

// Whether the object, and everything inside it, is a property list value.
bool isPropertyListValue(const NSObject* object);

// `dictionaryWithContentsOfFile:` and `arrayWithContentsOfFile:`: nothing when
// the file is missing, malformed or holds another kind of root.
std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(const std::string& path);
std::shared_ptr<NSArray> arrayWithContentsOfFile(const std::string& path);
// `writeToFile:atomically:` of a dictionary or array: an XML property list.
bool writePropertyListToFile(const NSObject& plist, const std::string& path, bool atomically);
