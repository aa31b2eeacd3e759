#pragma once
// One HTTP exchange as its read stream and the transfer thread of its
// connection group see it. Internal to the stream.

#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/HTTPMessage.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSStream.h"

// What a stream and its transfer thread share. Everything but the curl
// handle is guarded by `lock`; the curl handle is touched by the transfer
// thread only once the transfer was added to its group.
struct HTTPTransfer {
  ~HTTPTransfer();

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  // Header fields for a proxy only (on CONNECT, or with a request it
  // forwards), never for the server.
  curl_slist* proxyHeaderList = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  std::string url;
  // The certificate trusted for the server's host besides the system's
  // roots, read by the transfer thread when the connection's TLS begins.
  std::optional<std::string> trustedCertificatePEM;

  // Request body: bytes in memory or a stream.
  std::shared_ptr<NSData> bodyData;
  std::size_t bodyOffset = 0;
  std::shared_ptr<NSInputStream> bodyStream;

  std::mutex lock;
  // Received body bytes: whole pieces as the transfer delivered them, the
  // first one read up to frontOffset.
  std::deque<std::string> pieces;
  std::size_t frontOffset = 0;
  std::size_t bufferedBytes = 0;
  bool paused = false;
  // Received bytes held before the transfer pauses, and the level below
  // which a paused transfer goes on.
  std::size_t highWater = 8 << 20;
  std::size_t lowWater = 4 << 20;
  // The stream is off every run loop: the transfer moves nothing.
  bool heldOff = false;
  // The system receive buffer asked for the connection; 0: the system's own.
  int socketReceiveBuffer = 0;
  bool headerComplete = false;
  std::shared_ptr<HTTPMessage> response;
  bool done = false;
  NSErrorPtr error;
  // Some byte of an answer arrived (a header line or body bytes).
  bool answerBegan = false;
  // The exchange went over a connection an earlier one had opened.
  bool reusedConnection = false;
  // Something happened the client has not been told about.
  bool pendingNotice = false;
  bool headerEventSent = false;
  bool endEventSent = false;
  bool detached = false;  // the stream was closed: drop whatever arrives
  std::function<void()> notify;
  std::uint64_t bytesSent = 0;

  // The request goes through a proxy's tunnel. When the transfer opened it
  // (rather than taking over an open one), the first header blocks answer
  // CONNECT; the proxy's challenge (407) becomes the response when no
  // server's response follows.
  bool tunnelled = false;
  bool connectAnswered = false;
  bool tunnelOpen = false;
  std::shared_ptr<HTTPMessage> tunnelRefusal;

  // Header parsing state (transfer thread).
  int statusCode = 0;
  std::string statusLine;
  std::string version;
  HTTPHeaderFields fields;

  // Takes one received header line, line end included; true when it ends
  // the final response header, which `response` then holds. Call with
  // `lock` held.
  bool readHeaderLine(std::string_view received);
  std::size_t buffered() const { return bufferedBytes; }
  void append(const char* data, std::size_t length);
  std::size_t take(std::uint8_t* into, std::size_t maxLength);
  // Marks news and wakes the stream's loop; call without holding the lock.
  void announce();
  void finish(CURLcode code);
};

// The stream error for a failed transfer (see HTTPReadStream.h).
NSErrorPtr transferError(CURLcode code, const std::string& detail, const std::string& url);
