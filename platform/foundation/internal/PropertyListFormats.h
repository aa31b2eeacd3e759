#pragma once
// The readers and writer behind NSPropertyListSerialization.

#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

struct PropertyListReadOptions {
  bool mutableContainers = false;
  bool mutableLeaves = false;
};

// Nothing, with the reason in `problem`, when the text is not a well-formed
// property list.
id readXMLPropertyList(std::string_view text, PropertyListReadOptions options, std::string& problem);
id readBinaryPropertyList(std::string_view bytes, PropertyListReadOptions options, std::string& problem);
// False, with the reason in `problem`, when the tree holds a value that a
// property list cannot.
bool writeXMLPropertyList(const NSObject* root, std::string& out, std::string& problem);
