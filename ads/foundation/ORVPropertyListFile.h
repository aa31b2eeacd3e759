#pragma once
#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

// The dictionary a property-list file (any format) holds. An unreadable
// file gives the private error 1 "File could not be read."; a malformed one
// the parser's error; another kind of root nothing.
std::shared_ptr<NSDictionary> ORVDictionaryFromPropertyListFile(const std::string& path, NSErrorPtr* error);
