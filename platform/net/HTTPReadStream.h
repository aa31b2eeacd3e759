#pragma once
// A read stream for one HTTP exchange: it sends a request message (with its
// body, or a body read from an input stream) and delivers the response
// body, with the response header as a property once it has arrived.
//
// Transport: libcurl. Each stream is one transfer of a curl multi handle
// driven by a transfer thread of its connection group; the stream's owner
// never blocks on the network. Events reach the client on the run loop the
// stream is scheduled on, in the modes it is scheduled for, through a
// signalled run-loop source:
//   - HasBytesAvailable once the response header is complete, and whenever
//     body bytes wait (again after a read that left bytes behind);
//   - EndEncountered once the body has ended and every byte was read;
//   - ErrorOccurred when the exchange failed (after the bytes received
//     before the failure were read).
// While a stream is not scheduled (or the loop runs in another mode) no
// event is delivered and nothing is lost: received bytes wait in the
// stream; beyond its receive limit (8 MB unless set) the transfer pauses
// until they are read. A stream taken off the last loop mode it was
// scheduled in pauses its transfer in both directions, so that neither
// body nor response moves over the network, until it is scheduled again.
//
// The stream never follows redirects, never decodes the content (a gzip
// body arrives as sent), removes a chunked transfer coding, and reads no
// body for HEAD, 204 and 304. Response header names are normalised (see
// HTTPMessage.h).
//
// Proxies: "Proxy-Authorization" goes to the proxy only, never to a server.
// An https request through an HTTP proxy goes through a tunnel the proxy
// opens on CONNECT; the proxy's credentials for it come with the message
// (HTTPMessage::proxyTunnelCredentials), and the proxy's challenge (407)
// to CONNECT is delivered as the response, without a body; a proxy that
// refuses the tunnel otherwise fails the stream.
//
// Connections: a stream that does not attempt a persistent connection uses
// a connection of its own and closes it at the end. Streams that attempt a
// persistent connection with the same connection id form a group that
// shares one connection cache: a later stream of the group takes over the
// open connection of an earlier one (once that one's response has ended);
// streams of different ids never share a connection. The group's open
// connection is kept while some stream of the group is alive and not
// closed, so the owner keeps the last stream open to keep the connection.
// Persistent streams without an id share one process-wide group.
//
// Errors (streamError()):
//   - connection lost (the server closed or reset a connection, nothing or
//     only part of the response arrived): kCFErrorDomainCFNetwork,
//     NSURLErrorNetworkConnectionLost;
//   - the request could not be sent (broken pipe): NSPOSIXErrorDomain, EPIPE;
//   - TLS failures: NSOSStatusErrorDomain, kTLSErrorCertificate for a
//     certificate that does not validate, kTLSErrorProtocol for others;
//   - connection refused: NSPOSIXErrorDomain, ECONNREFUSED;
//   - everything else: kCFErrorDomainCFNetwork with the URL loading code
//     (cannot find host, timed out, bad URL, bad server response, ...).
// Each error's description names the cause; NSURLErrorFailingURLStringErrorKey
// holds the URL.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/net/HTTPMessage.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStream.h"
#include "platform/net/NSURLError.h"

class RunLoopSource;
struct HTTPTransfer;
class HTTPTransferGroup;

// TLS settings of a stream; the defaults validate everything. Allowing
// expired certificates or any root turns the chain check off altogether
// (the TLS library checks both or neither).
struct HTTPStreamTLSSettings {
  bool validatesCertificateChain = true;
  bool allowsExpiredCertificates = false;
  bool allowsAnyRoot = false;
  // Whether the certificate must carry the URL's host name.
  bool checksPeerName = true;
  // A client certificate and its key (PEM files), when the server asks.
  std::string clientCertificateFile;
  std::string clientKeyFile;
};

class HTTPReadStream : public NSObject {
 public:
  enum Event : unsigned {
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    CanAcceptBytes = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
  };
  using Client = std::function<void(HTTPReadStream& stream, Event event)>;

  // A stream sending the message with the message's body. Nothing for a
  // response message or a URL other than http and https.
  static std::shared_ptr<HTTPReadStream> streamForHTTPRequest(const std::shared_ptr<HTTPMessage>& request);
  // The same, the body read from `body` (opened by the stream) instead; its
  // length is the message's "Content-Length" when present, else the body is
  // sent chunked.
  static std::shared_ptr<HTTPReadStream> streamForStreamedHTTPRequest(const std::shared_ptr<HTTPMessage>& request,
                                                                      std::shared_ptr<NSInputStream> body);
  ~HTTPReadStream() override;
  NS_DECLARE_CLASS(HTTPReadStream)

  // Settings; they apply when the stream opens.
  void setTLSSettings(const HTTPStreamTLSSettings& settings);
  void setHTTPProxy(const std::string& host, int port);
  void setSOCKSProxy(const std::string& host, int port);
  // The most received bytes the stream holds before the transfer stops
  // receiving. Set before opening, it also sizes the transport's receive
  // buffers, so that a client reading slowly keeps the network slow too.
  void setReceiveLimit(std::size_t bytes);
  void setAttemptPersistentConnection(bool attempt);
  void setPersistentConnectionID(std::optional<long> connectionID);
  bool attemptsPersistentConnection() const { return persistent_; }
  std::optional<long> persistentConnectionID() const { return connectionID_; }

  // Registers the client for the events of the mask (replacing any earlier
  // one); a mask of 0 or no client removes it. Always succeeds.
  bool setClient(unsigned events, Client client);
  // Events are delivered on the loop's thread while it runs in a mode the
  // stream is scheduled for. A stream is scheduled on one loop at a time.
  void scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
  void removeFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);

  // Starts the exchange. NO when the stream was opened before.
  bool open();
  // Stops the exchange (a connection in the middle of a response is
  // dropped) and delivers no further event. Reading afterwards gives -1.
  // Any thread: a kept connection's stream is closed by whichever thread's
  // request takes the connection over, while the thread that used it may
  // still be delivering its last event.
  void close();

  NSStreamStatus streamStatus() const;
  NSErrorPtr streamError() const;
  // The exchange failed on a connection taken over from an earlier one
  // before any byte of the answer came: the server may have closed that
  // connection while it sat idle, so the request may never have reached it.
  bool failedOnReusedConnectionBeforeAnswer() const;
  bool hasBytesAvailable() const;
  // Up to maxLength body bytes; 0 when none wait (check hasBytesAvailable)
  // or at the end; -1 after an error or when not open.
  long read(std::uint8_t* buffer, std::size_t maxLength);

  // The response header once it has arrived, else nothing.
  std::shared_ptr<HTTPMessage> responseHeader() const;
  // Bytes of the request body handed to the network so far, growing as
  // they go.
  std::uint64_t requestBytesWrittenCount() const;

 private:
  HTTPReadStream() = default;
  void deliverEvent();
  std::shared_ptr<HTTPTransferGroup> group() const;

  std::shared_ptr<HTTPMessage> request_;
  std::shared_ptr<NSInputStream> bodyStream_;
  HTTPStreamTLSSettings tls_;
  std::string proxy_;
  bool httpProxy_ = false;
  bool persistent_ = false;
  std::optional<long> connectionID_;
  std::shared_ptr<HTTPTransfer> transfer_;
  bool opened_ = false;
  std::atomic<bool> closed_{false};

  std::mutex clientLock_;
  unsigned clientEvents_ = 0;
  Client client_;
  // The run-loop attachment and the transfer group, which close() on
  // another thread takes away.
  mutable std::mutex attachmentLock_;
  std::shared_ptr<HTTPTransferGroup> group_;
  std::shared_ptr<RunLoopSource> source_;
  std::weak_ptr<NSRunLoop> sourceLoop_;
  std::set<NSRunLoopMode> scheduledModes_;
  bool heldOff_ = false;
  std::optional<std::size_t> receiveLimit_;
};
