#pragma once
// Putting a finished file in place of another in one step: a reader finds
// the old file or the new one whole, never neither and never a part, and a
// failure leaves the old file as it was.

#include <string>

#include "platform/foundation/NSError.h"

// Moves `source` to `destination`, replacing a file there. Across file
// systems it goes through a copy beside the destination, and `source` is
// removed once the copy is in place. NO with the file system's error when
// it cannot; `source` then stays.
bool replaceFile(const std::string& source, const std::string& destination, NSErrorPtr* error);

// Copies `source` beside `destination` and renames the copy over it; the
// copy has a name of its own, so two processes replacing one file do not
// write into one copy.
bool replaceFileWithCopy(const std::string& source, const std::string& destination, NSErrorPtr* error);
