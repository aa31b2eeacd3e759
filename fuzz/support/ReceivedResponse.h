#pragma once
// The fuzz input as the header of an HTTP response: its lines go one by one
// through the stream's header reader, as the transfer delivers them, and
// an empty line ends the header where the input did not.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/net/HTTPMessage.h"
#include "platform/net/NSURLResponse.h"

std::shared_ptr<HTTPMessage> receivedResponseHeader(const std::uint8_t* data, std::size_t size);
// The response the connection makes of that header for the URL; nothing
// when the header did not end.
std::shared_ptr<NSHTTPURLResponse> receivedHTTPResponse(const std::uint8_t* data, std::size_t size,
                                                        const NSURLPtr& url);
