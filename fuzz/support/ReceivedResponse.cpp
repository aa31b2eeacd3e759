/*
 * Cuts raw bytes into lines, feeds them to the header reader of a transfer of its own, and builds
 * a URL response from the message that results.
 */
#include "fuzz/support/ReceivedResponse.h"

#include <mutex>
#include <string_view>

#include "platform/net/internal/HTTPTransfer.h"

std::shared_ptr<HTTPMessage> receivedResponseHeader(const std::uint8_t* data, std::size_t size) {
  HTTPTransfer transfer;
  std::lock_guard guard(transfer.lock);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto lineEnd = rest.find('\n');
    // The line feed stays with its line: "a: b\nc" is passed as "a: b\n" and then "c". The length
    // is at least 1, so the loop ends.
    const auto length = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
    transfer.readHeaderLine(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  transfer.readHeaderLine("\r\n");
  return transfer.response;
}

std::shared_ptr<NSHTTPURLResponse> receivedHTTPResponse(const std::uint8_t* data, std::size_t size,
                                                        const NSURLPtr& url) {
  auto message = receivedResponseHeader(data, size);
  if (!message) return nullptr;
  return std::make_shared<NSHTTPURLResponse>(url, message->responseStatusCode(), message->version(),
                                             message->headerFields().fields());
}
