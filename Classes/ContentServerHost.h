#pragma once
// Where the network list and the galleries are read from: the content
// server's host, a configuration value ("127.0.0.1:8080"), read once from
// QUORLIN_CONTENT_SERVER_HOST on first use. Without one there is no
// address, so the requests fail and the list stays as it is. Main thread.

#include <string>

#include "platform/foundation/NSURL.h"

class ContentServerHost {
 public:
  static std::string host();
  // Tests and tools point the application at a server of their own.
  static void setHost(const std::string& host);

  // "http://<host>/apps/img/mil/": where "list.php" pages the article list.
  static std::string listBaseURL();
  // "http://<host>/apps/img/house/": where "detail.php" lists an article's pictures.
  static std::string detailBaseURL();
  // The address of a text built on those; none while no host is configured,
  // for "http:///apps/..." would take "apps" for the host.
  static NSURLPtr URLWithString(const std::string& text);
};
