#pragma once
// The loopback content server of the catalogue application, over plain
// HTTP on 127.0.0.1: a paged article list, each article's pictures and the
// pictures themselves, with our own Chinese texts and generated pictures.
//
//   GET /apps/img/mil/list.php?start=S&size=N&subtypeid=T
//       {"list": [N articles from offset S], "totalCount": <articles>}
//       of category T, or of every category for "-1"
//   GET /apps/img/house/detail.php?listid=L
//       {"list": [{"url": "http://<host>/apps/img/pictures/picture-K.png"}, ...]}
//   GET /apps/img/pictures/picture-K.png
//
// A scenario changes how the list and detail addresses answer (pictures
// always come whole): the ad server's names (AdServerScenarios.h: "ok",
// "slow:MS", "broken", "status:N", ...) and "malformed", a body that is
// not JSON. Every request is recorded. Any thread.

#include <mutex>
#include <string>
#include <vector>

#include "tools/adserver/LoopbackHTTPServer.h"

class ContentServer {
 public:
  using Request = LoopbackHTTPServer::Request;
  using Response = LoopbackHTTPServer::Response;

  static constexpr const char* kListPath = "/apps/img/mil/list.php";
  static constexpr const char* kDetailPath = "/apps/img/house/detail.php";
  static constexpr const char* kPicturesPath = "/apps/img/pictures/";
  static constexpr int kCategoryCount = 15;
  // Three pages of 20 for every category together, the last one short.
  static constexpr int kArticleCount = 45;
  static constexpr int kPicturesPerArticle = 3;
  static constexpr int kPictureFiles = 4;

  ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // "127.0.0.1:<port>"
  std::string host() const;
  // False (nothing changed) for an unknown name.
  bool setScenario(const std::string& name);
  std::vector<Request> requestsTo(const std::string& path) const;

  // The listid and title of the article at that position of the whole list.
  static std::string listID(int position);
  static std::string title(int position);

 private:
  Response list(const Request& request) const;
  Response detail(const Request& request) const;
  Response scripted(Response normal) const;

  mutable std::mutex lock_;
  std::string scenario_ = "ok";
  // Last, so it stops before the state its handlers use goes away.
  LoopbackHTTPServer server_;
};
