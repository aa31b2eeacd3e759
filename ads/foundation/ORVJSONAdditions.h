#pragma once
// JSON in and out for the ads client.

#include <optional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

// Parses UTF-8 JSON text, top-level scalars allowed; nothing and the parser's
// error on failure.
id orv_decodedJSONObject(const std::string& text, NSErrorPtr* error);
// The JSON text of a valid JSON object, pretty-printed or compact; nothing
// and the private-domain error 2 "Invalid JSON object." otherwise.
std::optional<std::string> orv_JSONStringPretty(const NSDictionary& dictionary, bool pretty, NSErrorPtr* error);
