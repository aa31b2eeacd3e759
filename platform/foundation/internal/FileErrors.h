#pragma once
// The errors that file operations report: "NSCocoaErrorDomain" with the
// code for the system's error, the path under NSFilePathErrorKey and the
// system's error ("NSPOSIXErrorDomain", errno) as the underlying error.

#include <string>

#include "platform/foundation/NSError.h"

enum class FileAccess { Read, Write };

NSErrorPtr fileErrorWithPOSIXCode(int posix, FileAccess access, const std::string& path);
