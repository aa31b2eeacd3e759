#pragma once
// The target of a redirect's "Location" field. Servers send texts the URL
// grammar does not allow, a space or UTF-8 letters in a path among them;
// such bytes are percent-encoded, as browsers do, before the text is read
// and resolved against the URL of the request that was answered.

#include <string_view>

#include "platform/foundation/NSURL.h"

// The absolute URL the field names; nothing when even the encoded text is
// no URL.
NSURLPtr URLForLocation(std::string_view location, const NSURLPtr& requestURL);
