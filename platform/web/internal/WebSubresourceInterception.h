#pragma once
// Lets the URL protocols registered with the URL loading system answer the
// requests of web pages.
//
// WebKit loads a page's http and https resources in a process of its own,
// where the application has no say. So the web process carries an extension
// of ours (platform/web/extension) that, before each request of a page goes
// out, asks the application over a private socket (URLProtocolQueryServer.h)
// whether a registered class claims it; the classes are asked on the
// server's thread, never on the main thread. A claimed request is sent to
// an address of the internal scheme "x-urlprotocol" instead, which the
// handler registered here serves from the claiming class's instance.
//
// Seen: every request of every page of the application's web processes, whatever made
// it (the HTML, scripts that add elements later, style sheets, fetches), of
// pages loaded from text with a base URL and from the network (after the
// redirects that brought them too), and each request again at the address a
// server redirects it to; and each load again, also of an address that a
// page of the same process loaded before (what a class answered is never
// kept by the engine). The request the classes see names the page's
// full URL as its "Referer", also where the engine would send only the
// page's origin (a cross-origin request under the default referrer policy);
// its main document URL is the page's.
//
// Not seen: the navigations of the page itself (the document that a load or
// a link brings, and its redirects; so also a request for the address the
// page itself was loaded from), addresses of the engine's own (about:,
// data:, blob:), and requests while no class is registered (the web process
// then does not even ask). A request that a server redirects to an address
// that a class claims fails: the engine does not follow a redirect from the
// network to the internal scheme, and the class's instance is never made.
// A claimed element still shows its own address to the page.

typedef struct _WebKitWebContext WebKitWebContext;

#include <string>
#include <utility>
#include <vector>

// What a claimed request is answered with.
struct SubresourceAnswer {
  bool failed = false;
  std::string failureMessage;
  int statusCode = 200;
  std::string MIMEType;
  std::string textEncodingName;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

void registerSubresourceInterceptionScheme(WebKitWebContext* context);
