#pragma once
// Reading the application's content files: UTF-8 JSON text in the resource
// directory, such as "list.txt" and the article files.

#include <string_view>

#include "platform/foundation/NSObject.h"

// The dictionary or array the file holds. Nothing when the file cannot be
// read as UTF-8 text (with one log line naming it) or when the text does not
// parse (the codec logs its error trace as one line).
id readContentFile(std::string_view fileName);
