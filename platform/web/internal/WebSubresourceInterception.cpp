#include "platform/web/internal/WebSubresourceInterception.h"

#include <webkit2/webkit2.h>

#include "platform/web/internal/URLProtocolSubresources.h"

namespace {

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
  // Text is decoded as the protocol says, not as the page is.
  if (!answer.textEncodingName.empty()) contentType += "; charset=" + answer.textEncodingName;
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The engine keeps what a page loaded in its process's memory and would
  // answer the next request for the same address from there, after asking
  // the application but without loading the claim: the class would never
  // know of that load (an ad's script would not tell its slot). So nothing
  // answered here is reused.
  soup_message_headers_replace(headers, "Cache-Control", "no-store, no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serveClaimedRequest(WebKitURISchemeRequest* request, gpointer) {
  std::optional<ClaimedSubresource> claim = takeClaim(webkit_uri_scheme_request_get_uri(request));
  if (!claim) {
    SubresourceAnswer unknown;
    unknown.failed = true;
    unknown.failureMessage = "Unknown resource.";
    finishWithAnswer(request, unknown);
    return;
  }
  g_object_ref(request);
  loadClaimedSubresource(std::move(*claim), [request](SubresourceAnswer answer) {
    finishWithAnswer(request, answer);
    g_object_unref(request);
  });
}

}  // namespace

void registerSubresourceInterceptionScheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kSubresourceInterceptionScheme, serveClaimedRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Served like the page's own resources: from secure pages too, and to
  // scripts that read them across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, kSubresourceInterceptionScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSubresourceInterceptionScheme);
}
