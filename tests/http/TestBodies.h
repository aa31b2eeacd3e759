#pragma once
// What the request tests send and read back: bodies and request headers.
#include <cstddef>
#include <string>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSDictionary.h"

// A body of `size` letters in a pattern that a lost or repeated chunk breaks.
inline std::string sampleBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 100) % 26);
  return body;
}

// The value of a request header the request will send, or "<none>".
inline std::string header(const RQHTTPRequest& request, const std::string& name) {
  auto headers = request.requestHeaders();
  auto value = headers ? headers->objectForKey(name) : nullptr;
  return value ? value->description() : "<none>";
}
