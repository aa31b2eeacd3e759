#pragma once
// The transfer side of HTTP read streams: curl easy handles driven by curl
// multi handles, one multi handle (with its connection cache) and one
// transfer thread per connection group. Internal to the stream.

#include <curl/curl.h>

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

  CURLM* multi_;
  std::mutex lock_;
  std::vector<std::function<void()>> commands_;
  bool stopping_ = false;
  // Transfer thread only.
  std::unordered_map<CURL*, std::shared_ptr<HTTPTransfer>> active_;
  std::thread thread_;
};
