// Fetches one URL through a download cache kept at a given folder, in the
// permanent store, and says whether the answer came from the cache. Tests
// run it more than once against the same folder to see the cache outlive
// the process that filled it.
#include <cstdio>

#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "tests/support/LoopbackOnlyNetwork.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <cache folder> <url>\n", argv[0]);
    return 2;
  }
  LoopbackOnlyNetwork::install();
  auto cache = std::make_shared<RQDownloadCache>();
  cache->setStoragePath(argv[1]);
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(argv[2]), cache.get());
  request->setCacheStoragePolicy(RQCacheStoragePermanent);
  request->startSynchronous();
  if (request->error()) {
    std::fprintf(stderr, "%s\n", request->error()->localizedDescription().c_str());
    return 1;
  }
  auto body = request->responseData();
  std::printf("cached=%d status=%d body=%s\n", request->didUseCachedResponse() ? 1 : 0, request->responseStatusCode(),
              body ? body->toString().c_str() : "");
  return 0;
}
