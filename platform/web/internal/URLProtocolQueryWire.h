#pragma once
// What the web process and the application say to each other over the
// private socket through which the web process asks whether a request is
// claimed by a URL protocol. It stands on the C library alone, because the
// web process extension that uses it links nothing of this project.
//
// Each message is a list of text fields: a 4-byte field count, then for each
// field a 4-byte length and the bytes (lengths in the machine's own order:
// both ends run on one machine). A question is the request's method, URL,
// referer and page URL; the answer is the one field with the address to
// load instead, empty when no URL protocol claims the request.
//
// On connecting, the application first sends one byte that carries, as
// ancillary data, a memory file whose first 4 bytes are nonzero while any
// URL protocol is registered, so the web process need not ask otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The scheme of the addresses that the application answers for claimed
// requests; it serves them itself.
inline constexpr const char* kSubresourceInterceptionScheme = "x-urlprotocol";

struct URLProtocolQuestion {
  std::string method;
  std::string url;
  std::string referer;
  std::string pageURL;
};

// Blocking; false when the socket failed or closed.
bool writeURLProtocolFields(int socket, const std::vector<std::string>& fields);
// Nothing when the socket failed or closed, or the message is malformed or
// larger than any question or answer may be.
std::optional<std::vector<std::string>> readURLProtocolFields(int socket);

std::vector<std::string> fieldsOfQuestion(const URLProtocolQuestion& question);
std::optional<URLProtocolQuestion> questionOfFields(const std::vector<std::string>& fields);

// The registration flag's memory file, passed as ancillary data.
bool sendRegistrationFlagFile(int socket, int file);
// The received file descriptor, or -1.
int receiveRegistrationFlagFile(int socket);
