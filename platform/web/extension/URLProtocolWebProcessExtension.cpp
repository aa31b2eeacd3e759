// Loaded by WebKit into the web process. Before each request of a page goes
// out, it asks the application whether one of its registered URL protocols
// claims the request, and when one does, sends the request to the address of
// the internal scheme that the application answered instead, where the
// application serves it from the claiming protocol. The application names
// its socket in the initialization data (see URLProtocolQueryWire.h).
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/web/extension/SandboxedFrameWatch.h"
#include "platform/web/internal/URLProtocolQueryWire.h"

namespace {

// The application answers from a loading thread of its own; a protocol that
// takes longer than this to decide is given up on, and with it the socket.
constexpr timeval kAnswerPatience{10, 0};

std::string applicationSocketName;
int querySocket = -1;
// Mapped for reading only; the application writes it.
std::uint32_t* registrationFlag = nullptr;

int connectToApplication(const std::string& abstractName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (abstractName.empty() || abstractName.size() + 1 > sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
  int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return -1;
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    close(connection);
    return -1;
  }
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &kAnswerPatience, sizeof kAnswerPatience);
  return connection;
}

std::uint32_t* mapRegistrationFlag(int file) {
  void* mapped = mmap(nullptr, sizeof(std::uint32_t), PROT_READ, MAP_SHARED, file, 0);
  close(file);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::uint32_t*>(mapped);
}

bool anyProtocolRegistered() {
  return registrationFlag && std::atomic_ref<std::uint32_t>(*registrationFlag).load(std::memory_order_acquire) != 0;
}

void dropConnection() {
  close(querySocket);
  querySocket = -1;
}

// A connection given up on (a slow answer on a busy machine, a question
// out of step) is made again for the next question: otherwise every later
// page of this process would lose the application's protocols for good.
// The application sends its flag again; the mapping of the first stays.
void connectAgainIfDropped() {
  if (querySocket >= 0) return;
  querySocket = connectToApplication(applicationSocketName);
  if (querySocket < 0) return;
  int flagFile = receiveRegistrationFlagFile(querySocket);
  if (flagFile < 0) {
    dropConnection();
    return;
  }
  close(flagFile);
}

// The address to load instead, or "" to let the request go as it is.
std::string askApplication(const URLProtocolQuestion& question) {
  connectAgainIfDropped();
  if (querySocket < 0) return {};
  if (!writeURLProtocolFields(querySocket, fieldsOfQuestion(question))) {
    dropConnection();
    return {};
  }
  std::optional<std::vector<std::string>> answer = readURLProtocolFields(querySocket);
  if (!answer || answer->size() != 1) {
    // Out of step with the application: later answers could not be matched.
    dropConnection();
    return {};
  }
  return answer->front();
}

// Documents made from text (about:blank, data:) and blobs never reach the
// network; the internal scheme is already the answer.
bool isAskedAbout(std::string_view url) {
  for (std::string_view scheme : {"about", "data", "blob", kSubresourceInterceptionScheme}) {
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme && url[scheme.size()] == ':') return false;
  }
  return true;
}

std::string headerOf(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

// Where the page's own document is being loaded from. A navigation's first
// request goes out once the page already names its address; each redirect
// of it then comes as a request for a new address whose redirected
// response is the document's last one.
constexpr const char* kDocumentAddressKey = "url-protocol-document-address";

bool isPageDocument(WebKitWebPage* page, const char* url, WebKitURIResponse* redirectedResponse) {
  const char* pageURL = webkit_web_page_get_uri(page);
  const auto* documentAddress = static_cast<const std::string*>(g_object_get_data(G_OBJECT(page), kDocumentAddressKey));
  const char* redirectedFrom = redirectedResponse ? webkit_uri_response_get_uri(redirectedResponse) : nullptr;
  const bool isDocument = redirectedFrom ? documentAddress && *documentAddress == redirectedFrom
                                         : pageURL && std::strcmp(url, pageURL) == 0;
  if (isDocument) {
    g_object_set_data_full(G_OBJECT(page), kDocumentAddressKey, new std::string(url),
                           [](gpointer address) { delete static_cast<std::string*>(address); });
  }
  return isDocument;
}

gboolean sendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirectedResponse, gpointer) {
  const char* url = webkit_uri_request_get_uri(request);
  if (!url || isPageDocument(page, url, redirectedResponse)) return FALSE;
  if (!anyProtocolRegistered() || !isAskedAbout(url)) return FALSE;
  const char* pageURL = webkit_web_page_get_uri(page);
  const char* method = webkit_uri_request_get_http_method(request);
  // The page's full address, whatever the engine would send: a page's
  // referrer policy cuts a cross-origin "Referer" to the origin, and the
  // classes tell ad pages apart by the whole address.
  std::string referer = pageURL ? pageURL : headerOf(request, "Referer");
  std::string replacement = askApplication({method ? method : "GET", url, referer, pageURL ? pageURL : ""});
  if (!replacement.empty()) webkit_uri_request_set_uri(request, replacement.c_str());
  return FALSE;
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* userData) {
  watchSandboxedFrames();
  if (!userData || !g_variant_is_of_type(const_cast<GVariant*>(userData), G_VARIANT_TYPE_STRING)) return;
  applicationSocketName = g_variant_get_string(const_cast<GVariant*>(userData), nullptr);
  querySocket = connectToApplication(applicationSocketName);
  if (querySocket < 0) return;
  int flagFile = receiveRegistrationFlagFile(querySocket);
  registrationFlag = flagFile >= 0 ? mapRegistrationFlag(flagFile) : nullptr;
  if (!registrationFlag) {
    dropConnection();
    return;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
