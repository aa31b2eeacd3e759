/*
 * Decides whether a registered URL protocol claims a web process's request, and runs the load of a
 * claimed one. A claim pairs the class with its canonical request and is turned into an address;
 * the load later starts from such a claim on a thread of its own. The protocol reports to a
 * collecting client, which gathers response and body under a lock and passes the finished answer
 * to the main thread.
 */
#include "platform/web/internal/URLProtocolSubresources.h"

#include <glib.h>

#include <mutex>
#include <optional>
#include <thread>

namespace {

// Nothing for an address that is no URL: no class is asked about a request
// without one.
std::shared_ptr<NSURLRequest> requestOf(const URLProtocolQuestion& question) {
  NSURLPtr url = NSURL::URLWithString(question.url);
  if (!url) return nullptr;
  auto request = NSMutableURLRequest::requestWithURL(url);
  if (!question.method.empty()) request->setHTTPMethod(question.method);
  if (!question.referer.empty()) request->setValueForHTTPHeaderField(question.referer, "Referer");
  // An empty field means the question gave no value, so the request is left without one.
  if (!question.pageURL.empty()) request->setMainDocumentURL(NSURL::URLWithString(question.pageURL));
  return request;
}

// Collects what a protocol reports and hands the whole answer to the main
// thread once the load has ended.
class CollectingClient : public NSURLProtocolClient {
 public:
  explicit CollectingClient(std::function<void(SubresourceAnswer)> deliver) : deliver_(std::move(deliver)) {}

  // Holds the protocol while it loads, since the loading thread's own reference goes when
  // startLoading() returns. end() takes this reference out again.
  void keepAlive(std::shared_ptr<NSURLProtocol> protocol) {
    std::lock_guard<std::mutex> lock(mutex_);
    protocol_ = std::move(protocol);
  }

  void URLProtocolDidReceiveResponse(NSURLProtocol&, const std::shared_ptr<NSURLResponse>& response,
                                     NSURLCacheStoragePolicy) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reports that come after the end are dropped, because the answer has already been moved out.
    if (ended_ || !response) return;
    answer_.MIMEType = response->MIMEType();
    answer_.textEncodingName = response->textEncodingName();
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response)) {
      answer_.statusCode = http->statusCode();
      answer_.headers = http->headerFields().fields();
    }
  }

  void URLProtocolDidLoadData(NSURLProtocol&, const std::shared_ptr<NSData>& data) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ended_ && data) answer_.body.append(data->view());
  }

  void URLProtocolDidFinishLoading(NSURLProtocol&) override { end(std::nullopt); }

  void URLProtocolDidFailWithError(NSURLProtocol&, const NSErrorPtr& error) override {
    end(error ? error->localizedDescription() : std::string("The load failed."));
  }

 private:
  // The first end wins, so a failure reported after a finish delivers nothing more. Answer and
  // protocol are moved out under the lock, and the rest runs without it, so that neither the
  // receiver nor stopLoading() is called with the mutex held.
  void end(std::optional<std::string> failure) {
    std::shared_ptr<NSURLProtocol> protocol;
    SubresourceAnswer answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (ended_) return;
      ended_ = true;
      if (failure) {
        answer_.failed = true;
        answer_.failureMessage = *failure;
      }
      answer = std::move(answer_);
      protocol = std::move(protocol_);
    }
    // On the heap because GLib passes on only a plain function and one pointer; the callback
    // deletes it. The job also keeps the protocol alive until stopLoading() has returned.
    auto* job = new std::function<void()>([deliver = deliver_, answer = std::move(answer), protocol]() mutable {
      deliver(std::move(answer));
      if (protocol) protocol->stopLoading();
    });
    // The null context is GLib's default one, which the main loop runs.
    g_main_context_invoke(nullptr, [](gpointer data) -> gboolean {
      auto* work = static_cast<std::function<void()>*>(data);
      (*work)();
      delete work;
      return G_SOURCE_REMOVE;
    }, job);
  }

  std::mutex mutex_;
  std::function<void(SubresourceAnswer)> deliver_;
  SubresourceAnswer answer_;
  std::shared_ptr<NSURLProtocol> protocol_;
  bool ended_ = false;
};

}  // namespace

std::string claimSubresource(const URLProtocolQuestion& question) {
  std::shared_ptr<NSURLRequest> request = requestOf(question);
  if (!request) return {};
  std::shared_ptr<const NSURLProtocol::Class> protocolClass = NSURLProtocol::classForRequest(request);
  if (!protocolClass) return {};
  // The address stands for the canonical request, not for the one the page made.
  return addressOfClaim({protocolClass->canonicalRequestForRequest(request), protocolClass});
}

void loadClaimedSubresource(ClaimedSubresource claim, std::function<void(SubresourceAnswer)> answer) {
  std::thread([claim = std::move(claim), answer = std::move(answer)]() mutable {
    auto client = std::make_shared<CollectingClient>(std::move(answer));
    std::shared_ptr<NSURLProtocol> protocol = claim.protocolClass->make(claim.request, client);
    // Must come before startLoading(): a protocol that finishes within that call would otherwise
    // find no stored reference in end(), and would not be stopped.
    client->keepAlive(protocol);
    protocol->startLoading();
  }).detach();
}
