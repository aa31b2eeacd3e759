#pragma once
// The transfer side of HTTP read streams: curl easy handles driven by curl
// multi handles, one multi handle (with its connection cache) and one
// transfer thread per connection group. Internal to the stream.
//
// A group holds at most kMaximumConnections connections at once, well
// below a desktop session's usual 1,024 descriptors: transfers beyond that
// wait for one. It keeps at most kMaximumIdleConnections of them open for
// reuse once their transfers end, and closes those too after
// kIdleConnectionLifetime without any transfer.

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

struct HTTPTransfer;

class HTTPTransferGroup {
 public:
  static constexpr long kMaximumConnections = 256;
  static constexpr long kMaximumIdleConnections = 16;
  static constexpr std::chrono::seconds kIdleConnectionLifetime{30};

  // The group for streams that attempt a persistent connection (by id, or
  // the shared group without one), or the group of one-off connections
  // (whose transfers forbid reuse themselves).
  static std::shared_ptr<HTTPTransferGroup> groupFor(bool persistent, std::optional<long> connectionID);

  HTTPTransferGroup();
  ~HTTPTransferGroup();

  void add(const std::shared_ptr<HTTPTransfer>& transfer);
  void remove(const std::shared_ptr<HTTPTransfer>& transfer);
  void resume(const std::shared_ptr<HTTPTransfer>& transfer);
  // Pauses a held-off transfer in both directions, or lets it go on.
  void applyHold(const std::shared_ptr<HTTPTransfer>& transfer);

 private:
  void post(std::function<void()> command);
  void run();
  // Transfer thread: closes the cached connections once the group has had
  // no transfer for the idle lifetime.
  void closeIdleConnections();

  CURLM* multi_;  // replaced under the lock, by the transfer thread alone
  std::chrono::steady_clock::time_point idleSince_;
  bool connectionsMayBeOpen_ = false;
  std::mutex lock_;
  std::vector<std::function<void()>> commands_;
  bool stopping_ = false;
  // Transfer thread only.
  std::unordered_map<CURL*, std::shared_ptr<HTTPTransfer>> active_;
  std::thread thread_;
};
