/*
 * Turns lists of text fields into length-prefixed bytes on a stream socket and back, and passes
 * one file descriptor over the same socket. A stream keeps no message boundaries, so readers rely
 * on the counts and lengths alone, and both ends must send and read in the same order: first the
 * byte carrying the file, then questions and answers. A failure can leave a message half read,
 * after which the connection cannot be used further.
 */
#include "platform/web/internal/URLProtocolQueryWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Addresses of several megabytes (data: URLs) are not asked about; the
// limit keeps a broken peer from making the other side allocate at will.
constexpr std::uint32_t kMaximumFieldCount = 8;
// Bounds the sum of a message's field lengths, not each field.
constexpr std::uint32_t kMaximumMessageBytes = 4 * 1024 * 1024;

// One byte of payload with room for one file descriptor in its control data.
// It points into itself, so it is never copied.
struct FileCarryingMessage {
  // On a stream socket ancillary data needs at least one byte of ordinary data to travel with.
  char byte = 0;
  iovec payload{&byte, 1};
  // Aligned because the buffer is accessed through a cmsghdr pointer.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};

  FileCarryingMessage() {
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  FileCarryingMessage(const FileCarryingMessage&) = delete;
  FileCarryingMessage& operator=(const FileCarryingMessage&) = delete;
};

// Continues after short writes and interruptions. MSG_NOSIGNAL makes a closed peer an error here
// instead of a SIGPIPE that would end the process.
bool writeAll(int socket, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = send(socket, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A peer that closes midway gives 0 and so false. A size of 0 succeeds without touching the
// socket, which is how empty fields are read.
bool readAll(int socket, char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t received = recv(socket, bytes, size, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    bytes += received;
    size -= static_cast<std::size_t>(received);
  }
  return true;
}

void appendLength(std::string& message, std::uint32_t length) {
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
}

bool readLength(int socket, std::uint32_t& length) {
  return readAll(socket, reinterpret_cast<char*>(&length), sizeof length);
}

}  // namespace

// The message is built whole and then sent. The single field "GET" takes 4 + 4 + 3 = 11 bytes; an
// answer of one empty field takes 8.
bool writeURLProtocolFields(int socket, const std::vector<std::string>& fields) {
  std::string message;
  appendLength(message, static_cast<std::uint32_t>(fields.size()));
  for (const std::string& field : fields) {
    appendLength(message, static_cast<std::uint32_t>(field.size()));
    message += field;
  }
  return writeAll(socket, message.data(), message.size());
}

std::optional<std::vector<std::string>> readURLProtocolFields(int socket) {
  std::uint32_t count = 0;
  if (!readLength(socket, count) || count > kMaximumFieldCount) return std::nullopt;
  std::vector<std::string> fields(count);
  std::size_t total = 0;
  for (std::string& field : fields) {
    std::uint32_t length = 0;
    if (!readLength(socket, length)) return std::nullopt;
    total += length;
    // Checked before the resize, so a length over the limit allocates nothing.
    if (total > kMaximumMessageBytes) return std::nullopt;
    field.resize(length);
    if (!readAll(socket, field.data(), length)) return std::nullopt;
  }
  return fields;
}

// The order here must match questionOfFields(), which goes by position alone.
std::vector<std::string> fieldsOfQuestion(const URLProtocolQuestion& question) {
  return {question.method, question.url, question.referer, question.pageURL};
}

std::optional<URLProtocolQuestion> questionOfFields(const std::vector<std::string>& fields) {
  if (fields.size() != 4) return std::nullopt;
  return URLProtocolQuestion{fields[0], fields[1], fields[2], fields[3]};
}

bool sendRegistrationFlagFile(int socket, int file) {
  FileCarryingMessage carrier;
  cmsghdr* header = CMSG_FIRSTHDR(&carrier.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &file, sizeof(int));
  ssize_t sent;
  do {
    sent = sendmsg(socket, &carrier.message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // One payload byte was offered, so success is exactly 1.
  return sent == 1;
}

// The caller owns the returned descriptor and must close it. It is received close-on-exec, so
// programs started later do not inherit it.
int receiveRegistrationFlagFile(int socket) {
  FileCarryingMessage carrier;
  ssize_t received;
  do {
    received = recvmsg(socket, &carrier.message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  if (received != 1) return -1;
  cmsghdr* header = CMSG_FIRSTHDR(&carrier.message);
  if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
      header->cmsg_len != CMSG_LEN(sizeof(int))) {
    return -1;
  }
  int file = -1;
  std::memcpy(&file, CMSG_DATA(header), sizeof(int));
  return file;
}
