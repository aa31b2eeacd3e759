#pragma once
// MIME types of file name extensions, from a fixed table of common types so
// the answer does not depend on what the machine has installed.

#include <optional>
#include <string>
#include <string_view>

// The type of the extension (letter case ignored, no leading dot); nothing
// for an extension the table does not know.
std::optional<std::string> MIMETypeForPathExtension(std::string_view extension);
