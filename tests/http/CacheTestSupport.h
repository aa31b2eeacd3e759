#pragma once
// A download cache in a folder of its own, and a loopback server whose
// answers a test sets per path and whose requests it can count.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"

inline std::string fileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// A new, empty folder, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "download-cache-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class DownloadCacheFixture : public ::testing::Test {
 protected:
  void SetUp() override { cache->setStoragePath(folder.path() + "/cache"); }

  // The server answers the path with a copy of `response` from now on.
  void serve(const std::string& path, HTTPTestServer::Response response) {
    server.route(path, [response](const HTTPTestServer::Request&) { return response; });
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path, int policy = RQCachePolicyDefault) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)), cache.get(), policy);
  }

  // Runs the request to its end on this thread.
  std::shared_ptr<RQHTTPRequest> fetch(const std::string& path, int policy = RQCachePolicyDefault) {
    auto get = request(path, policy);
    get->startSynchronous();
    return get;
  }

  int requestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& seen : server.requests()) count += seen.path == path;
    return count;
  }

  std::string storedFile(const std::string& path, const std::string& extension, const char* store = "SessionStore") {
    return folder.path() + "/cache/" + store + "/" +
           RQDownloadCache::keyForURL(NSURL::URLWithString(server.url(path))) + "." + extension;
  }

  static HTTPTestServer::Response answer(std::string body, std::vector<std::pair<std::string, std::string>> headers) {
    auto response = HTTPTestServer::Response::text(std::move(body));
    for (auto& header : headers) response.headers.push_back(std::move(header));
    return response;
  }

  ScratchFolder folder;
  std::shared_ptr<RQDownloadCache> cache = std::make_shared<RQDownloadCache>();
  HTTPTestServer server;
};
