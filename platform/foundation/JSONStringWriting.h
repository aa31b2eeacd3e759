#pragma once
// Writes text as a JSON string, shared by the JSON codec's writer and the
// platform's JSON serialization.

#include <string_view>

#include "platform/foundation/TextOutput.h"

// Whether the solidus is written escaped, as "\/", or as it stands.
enum class JsonSolidus { Plain, Escaped };

// Puts `text` quoted, with the quotation mark, the backslash and control
// characters escaped. Text may hold bytes that are not UTF-8, which the
// output must never pass on: they are written as a reader reads them, as
// U+FFFD.
void writeJsonString(TextOutput& out, std::string_view text, JsonSolidus solidus);
