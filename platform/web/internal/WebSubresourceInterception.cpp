#include "platform/web/internal/WebSubresourceInterception.h"

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <mutex>

#include "platform/web/internal/HTMLSubresourceScanner.h"

namespace {

struct ClaimedRequest {
  std::string url;
  std::string referer;
};

// Claimed requests by token. Pages may be reloaded, so tokens outlive the
// load that made them; the oldest are forgotten past a bound.
class ClaimTable {
 public:
  std::string add(ClaimedRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string token = std::to_string(++counter_);
    claims_.emplace(token, std::move(request));
    order_.push_back(token);
    if (order_.size() > kLimit) {
      claims_.erase(order_.front());
      order_.pop_front();
    }
    return token;
  }
  std::optional<ClaimedRequest> find(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = claims_.find(token);
    if (it == claims_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::mutex mutex_;
  unsigned long long counter_ = 0;
  std::map<std::string, ClaimedRequest> claims_;
  std::deque<std::string> order_;
};

ClaimTable& claimTable() {
  static ClaimTable table;
  return table;
}

std::mutex handlerMutex;
std::shared_ptr<SubresourceHandler> currentHandler;

std::shared_ptr<SubresourceHandler> handler() {
  std::lock_guard<std::mutex> lock(handlerMutex);
  return currentHandler;
}

std::string lastPathComponent(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char c : last) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return "resource";
  }
  return last.empty() ? "resource" : last;
}

// The token is the address's first path segment: x-urlprotocol://load/<token>/<name>.
std::string tokenOf(const std::string& internalURL) {
  const std::string prefix = std::string(kSubresourceInterceptionScheme) + "://load/";
  if (internalURL.compare(0, prefix.size(), prefix) != 0) return {};
  std::size_t end = internalURL.find('/', prefix.size());
  return internalURL.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
}

void finishWithAnswer(WebKitURISchemeRequest* request, const SubresourceAnswer& answer) {
  if (answer.failed) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED,
                                        answer.failureMessage.empty() ? "The load failed." : answer.failureMessage.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.statusCode, nullptr);
  std::string contentType = answer.MIMEType.empty() ? "application/octet-stream" : answer.MIMEType;
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  if (!answer.headers.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serveInternalRequest(WebKitURISchemeRequest* request, gpointer) {
  std::optional<ClaimedRequest> claimed = claimTable().find(tokenOf(webkit_uri_scheme_request_get_uri(request)));
  std::shared_ptr<SubresourceHandler> current = handler();
  if (!claimed || !current) {
    finishWithAnswer(request, SubresourceAnswer{.failed = true, .failureMessage = "Unknown resource."});
    return;
  }
  g_object_ref(request);
  auto finished = std::make_shared<bool>(false);
  current->load(claimed->url, claimed->referer, [request, finished](SubresourceAnswer answer) {
    if (*finished) return;
    *finished = true;
    finishWithAnswer(request, answer);
    g_object_unref(request);
  });
}

}  // namespace

void setSubresourceHandler(std::shared_ptr<SubresourceHandler> newHandler) {
  std::lock_guard<std::mutex> lock(handlerMutex);
  currentHandler = std::move(newHandler);
}

std::string rewriteClaimedSubresources(const std::string& html, const std::string& baseURL) {
  std::shared_ptr<SubresourceHandler> current = handler();
  if (!current) return html;
  return replaceSubresourceAddresses(html, baseURL, [&](const std::string& url) -> std::optional<std::string> {
    if (!current->claims(url, baseURL)) return std::nullopt;
    std::string token = claimTable().add({url, baseURL});
    return std::string(kSubresourceInterceptionScheme) + "://load/" + token + "/" + lastPathComponent(url);
  });
}

void registerSubresourceInterceptionScheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kSubresourceInterceptionScheme, serveInternalRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Served like the page's own resources: from secure pages too, and to
  // scripts that read them across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, kSubresourceInterceptionScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSubresourceInterceptionScheme);
}
