// Certificates trusted for one host, and the loads refused for one of them
// because they overtook the trust on its way to the network process.
#include "platform/web/internal/WebViewEngine.h"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "platform/ui/GtkStartup.h"
#include "platform/web/internal/WebKitSharedContext.h"
#include "platform/web/internal/WebLoadErrors.h"

namespace {

// The certificates handed to the engine as trusted, with their host names.
std::vector<std::pair<GTlsCertificate*, std::string>>& allowedCertificates() {
  static auto* allowed = new std::vector<std::pair<GTlsCertificate*, std::string>>();
  return *allowed;
}

bool isAllowedForHost(GTlsCertificate* certificate, const std::string& host) {
  return certificate && std::any_of(allowedCertificates().begin(), allowedCertificates().end(), [&](const auto& allowed) {
           return allowed.second == host && g_tls_certificate_is_same(allowed.first, certificate);
         });
}

std::string hostOf(const std::string& url) {
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  return host;
}

}  // namespace

struct WebViewEngine::CertificateCallbacks {
  static gboolean loadFailedWithTLSErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                          GTlsCertificateFlags, gpointer data) {
    auto* engine = static_cast<WebViewEngine*>(data);
    if (!engine->loadGivenUp_) {
      const std::string url = uri ? uri : "";
      if (!engine->retryLoadThatOvertookItsCertificate(url, certificate)) {
        engine->reportFailure(untrustedCertificateLoadFailure(url));
      }
    }
    return TRUE;
  }

  // The network process answers in the order it was told: its answer
  // comes after it took the trust handed over before the question.
  struct CertificateRetry {
    WebViewEngine* engine;
    std::shared_ptr<bool> alive;
    unsigned attempt;
  };
  static void trustTaken(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CertificateRetry> retry(static_cast<CertificateRetry*>(data));
    GList* found = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
    g_list_free_full(found, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    WebViewEngine* engine = retry->engine;
    if (!*retry->alive || engine->certificateRetryAttempt_ != retry->attempt) return;
    webkit_web_view_load_uri(engine->webView_, engine->certificateRetryURL_.c_str());
  }
};

void WebViewEngine::watchCertificateRefusals() {
  g_signal_connect(webView_, "load-failed-with-tls-errors", G_CALLBACK(CertificateCallbacks::loadFailedWithTLSErrors),
                   this);
}

bool WebViewEngine::allowCertificateForHost(const std::string& certificatePEM, const std::string& host) {
  if (!ensureGtkStarted()) return false;
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(certificatePEM.c_str(), -1, &error);
  if (!certificate) {
    g_error_free(error);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(sharedWebContext(), certificate, host.c_str());
  if (isAllowedForHost(certificate, host)) {
    g_object_unref(certificate);
  } else {
    allowedCertificates().emplace_back(certificate, host);
  }
  return true;
}

// The engine hands a trusted certificate to its network process by a
// message of its own, which a load started right after may overtake on a
// busy machine. A load refused for a certificate trusted for its host is
// therefore not a failure: the trust is handed over again, and the load is
// made once more when the network process has taken it.
bool WebViewEngine::retryLoadThatOvertookItsCertificate(const std::string& url, GTlsCertificate* certificate) {
  constexpr int kMaximumCertificateRetries = 2;
  const std::string host = hostOf(url);
  if (!isAllowedForHost(certificate, host) || certificateRetries_ >= kMaximumCertificateRetries) return false;
  ++certificateRetries_;
  webkit_web_context_allow_tls_certificate_for_host(sharedWebContext(), certificate, host.c_str());
  // The refused attempt's end is not the load's.
  loadFailed_ = true;
  certificateRetryURL_ = url;
  auto* retry = new CertificateCallbacks::CertificateRetry{this, alive_, ++certificateRetryAttempt_};
  webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(sharedWebContext()),
                                    WEBKIT_WEBSITE_DATA_COOKIES, nullptr, CertificateCallbacks::trustTaken, retry);
  return true;
}
