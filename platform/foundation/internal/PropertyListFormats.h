#pragma once
// The readers and writer behind NSPropertyListSerialization.

#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

#include <vector>

struct PropertyListReadOptions {
  bool mutableContainers = false;
  bool mutableLeaves = false;
  // When given, an XML value whose text cannot be read (a string that is not
  // UTF-8, a bad number or date) is left out, its key (or "item N" in an
  // array) added here, and the rest is read.
  std::vector<std::string>* unreadableValues = nullptr;
};

// Nothing, with the reason in `problem`, when the text is not a well-formed
// property list.
id readXMLPropertyList(std::string_view text, PropertyListReadOptions options, std::string& problem);
id readBinaryPropertyList(std::string_view bytes, PropertyListReadOptions options, std::string& problem);
// False, with the reason in `problem`, when the tree holds a value that a
// property list cannot.
bool writeXMLPropertyList(const NSObject* root, std::string& out, std::string& problem);
