#pragma once
// Lets the process answer some of a page's subresource requests itself
// (the URL protocols registered with the URL loading system).
//
// WebKit gives the application no say over the http and https loads of a
// page, so claimed requests are redirected: before a page's HTML reaches
// WebKit (loadHTML, and loadData of "text/html"), the "src" of its elements
// and the "href" of its <link> elements are resolved against the base URL
// (and any <base href>), and each address that the handler claims, with the
// page's base URL as the referer, is replaced by an address of the internal
// scheme "x-urlprotocol". WebKit then asks the process for it and the
// handler's answer is served.
//
// Limits: only addresses written in the HTML that the web view is given are
// seen. Subresources that scripts add later, the subresources of pages
// loaded from the network (loadRequest, links, redirects) and those named
// in style sheets or srcset attributes go to the network untouched. A
// claimed element's "src" reads as the internal address inside the page.

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

inline constexpr const char* kSubresourceInterceptionScheme = "x-urlprotocol";

// What a handler delivers for a claimed request.
struct SubresourceAnswer {
  bool failed = false;
  std::string failureMessage;
  int statusCode = 200;
  std::string MIMEType;
  std::string textEncodingName;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class SubresourceHandler {
 public:
  virtual ~SubresourceHandler() = default;
  virtual bool claims(const std::string& url, const std::string& referer) = 0;
  // Calls `answer` exactly once, now or later on the main thread.
  virtual void load(const std::string& url, const std::string& referer,
                    std::function<void(SubresourceAnswer)> answer) = 0;
};

// The process has one handler; nothing is claimed without one.
void setSubresourceHandler(std::shared_ptr<SubresourceHandler> handler);

// The HTML with every claimed subresource address replaced.
std::string rewriteClaimedSubresources(const std::string& html, const std::string& baseURL);

void registerSubresourceInterceptionScheme(WebKitWebContext* context);
