// Persistent connections: a pool of connection records keyed by host,
// scheme and port. A request takes an idle record of its server (or makes
// one) for each attempt, tags its stream with the record's id so the
// transport may reuse the record's open connection, and gives the record
// back, idle with an expiry date, at the end of the response.

#include <cctype>
#include <cstdlib>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPReadStream.h"

namespace {

constexpr const char* kId = "id";
constexpr const char* kHost = "host";
constexpr const char* kPort = "port";
constexpr const char* kScheme = "scheme";
constexpr const char* kRequest = "request";
constexpr const char* kStream = "stream";
constexpr const char* kExpires = "expires";

std::string stringField(const NSDictionary& record, const char* key) {
  auto value = record.objectForKey(key);
  return value ? value->description() : std::string();
}

int intField(const NSDictionary& record, const char* key) {
  auto value = as<NSNumber>(record.objectForKey(key));
  return value ? value->intValue() : 0;
}

bool hasExpired(const NSDictionary& record) {
  auto expires = as<NSDate>(record.objectForKey(kExpires));
  return expires && expires->timeIntervalSinceNow() <= 0;
}

bool isForServer(const NSDictionary& record, const std::string& host, const std::string& scheme, int port) {
  return stringField(record, kHost) == host && stringField(record, kScheme) == scheme && intField(record, kPort) == port;
}

// Reads an integer after optional white space; 0 when none is there.
long readInteger(const std::string& text, std::size_t* at) {
  while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) ++*at;
  const char* start = text.c_str() + *at;
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  *at += static_cast<std::size_t>(end - start);
  return value;
}

}  // namespace

std::shared_ptr<NSNumber> RQHTTPRequest::connectionID() const {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  return connectionInfo_ ? as<NSNumber>(connectionInfo_->objectForKey(kId)) : nullptr;
}

void RQHTTPRequest::expirePersistentConnections() {
  Shared& state = shared();
  std::lock_guard<std::recursive_mutex> lock(state.connectionLock);
  auto& pool = *state.connectionPool;
  for (std::size_t i = 0; i < pool.count();) {
    auto record = as<NSMutableDictionary>(pool.objectAtIndex(i));
    if (!record->objectForKey(kRequest) && hasExpired(*record)) {
      if (auto stream = as<HTTPReadStream>(record->objectForKey(kStream))) stream->close();
      pool.removeObjectAtIndex(i);
    } else {
      ++i;
    }
  }
}

bool RQHTTPRequest::attachToPersistentConnection(std::shared_ptr<HTTPReadStream>* previousStream) {
  expirePersistentConnections();
  Shared& state = shared();
  std::lock_guard<std::recursive_mutex> lock(state.connectionLock);
  auto host = url_->host();
  auto scheme = url_->scheme();
  if (!host || host->empty() || !scheme) {
    connectionInfo_.reset();
    shouldAttemptPersistentConnection_ = false;
    return false;
  }
  // A step of an NTLM handshake keeps its connection whatever the request's
  // own persistence: the answer is refused on any connection but the one
  // that brought the challenge, so a POST could never sign in otherwise.
  bool handshakeStep = request_ && HTTPAuthentication::carriesConnectionBoundStep(*request_);
  if (!shouldAttemptPersistentConnection_ && !handshakeStep) {
    releaseHandshakeConnection();
    return false;
  }
  int port = url_->port().value_or(0);

  // A record kept from the previous attempt serves only the same server, and
  // only while it is idle and alive. One that expired, or that this request
  // still holds from an attempt it gave up, leaves the pool with its
  // connection; one another request took stays with that request. The
  // record this request held on through a handshake's challenge serves its
  // answer.
  if (connectionInfo_ && connectionHeldForHandshake_ && handshakeStep) {
    connectionHeldForHandshake_ = false;
  } else if (connectionInfo_) {
    bool expired = hasExpired(*connectionInfo_);
    auto holder = connectionInfo_->objectForKey(kRequest);
    bool heldHere = holder && requestID_ && holder->isEqual(requestID_.get());
    if (expired || heldHere) {
      dropConnection();
      connectionInfo_.reset();
    } else if (holder || !isForServer(*connectionInfo_, *host, *scheme, port)) {
      connectionInfo_.reset();
    }
  }
  if (!connectionInfo_) {
    for (std::size_t i = 0; i < state.connectionPool->count(); ++i) {
      auto record = as<NSMutableDictionary>(state.connectionPool->objectAtIndex(i));
      if (!record->objectForKey(kRequest) && isForServer(*record, *host, *scheme, port)) connectionInfo_ = record;
    }
  }
  if (connectionInfo_) {
    *previousStream = as<HTTPReadStream>(connectionInfo_->objectForKey(kStream));
  } else {
    connectionInfo_ = NSMutableDictionary::dictionary();
    connectionInfo_->setObjectForKey(NSNumber::numberWithInt(++state.connectionCounter), kId);
    connectionInfo_->setObjectForKey(NSStr(*host), kHost);
    connectionInfo_->setObjectForKey(NSNumber::numberWithInt(port), kPort);
    connectionInfo_->setObjectForKey(NSStr(*scheme), kScheme);
    state.connectionPool->addObject(connectionInfo_);
  }
  if (!requestID_) requestID_ = NSNumber::numberWithUnsignedLongLong(++state.requestIDCounter);
  connectionInfo_->setObjectForKey(requestID_, kRequest);
  connectionInfo_->setObjectForKey(readStream_, kStream);
  readStream_->setAttemptPersistentConnection(true);
  readStream_->setPersistentConnectionID(intField(*connectionInfo_, kId));
  return true;
}

void RQHTTPRequest::decideKeepAlive(const HTTPMessage& response) {
  auto headers = response.allHeaderFields();
  auto connection = headers->objectForKey("Connection");
  std::string connectionValue = asciiLowercased(connection ? connection->description() : std::string());
  bool mayKeep = (response.version() != "HTTP/1.0" || connectionValue == "keep-alive") && connectionValue != "close";
  if (!mayKeep) return;

  auto keepAlive = headers->objectForKey("Keep-Alive");
  if (!keepAlive) {
    connectionCanBeReused_ = true;
    return;
  }
  std::string text = keepAlive->description();
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (text.compare(at, 8, "timeout=") == 0) at += 8;
  long timeout = readInteger(text, &at);
  long max = 0;
  auto maxAt = text.find("max=", at);
  if (maxAt != std::string::npos) {
    at = maxAt + 4;
    max = readInteger(text, &at);
  }
  // Too few requests left on the connection to be worth keeping it.
  if (max >= 6) {
    connectionCanBeReused_ = true;
    persistentConnectionTimeoutSeconds_ = static_cast<double>(timeout);
  }
}

void RQHTTPRequest::releaseConnection() {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  if (!connectionCanBeReused_) unscheduleReadStream();
  if (connectionInfo_) {
    connectionInfo_->removeObjectForKey(kRequest);
    connectionInfo_->setObjectForKey(NSDate::dateWithTimeIntervalSinceNow(persistentConnectionTimeoutSeconds_),
                                     kExpires);
  }
}

void RQHTTPRequest::holdConnectionForHandshake() {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  if (connectionInfo_) connectionHeldForHandshake_ = true;
}

void RQHTTPRequest::releaseHandshakeConnection() {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  bool held = connectionHeldForHandshake_;
  connectionHeldForHandshake_ = false;
  if (!held || !connectionInfo_) return;
  connectionInfo_->removeObjectForKey(kRequest);
  connectionInfo_->setObjectForKey(NSDate::dateWithTimeIntervalSinceNow(persistentConnectionTimeoutSeconds_), kExpires);
}

void RQHTTPRequest::dropConnection() {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  connectionHeldForHandshake_ = false;
  if (!connectionInfo_) return;
  connectionInfo_->removeObjectForKey(kRequest);
  shared().connectionPool->removeObjectIdenticalTo(connectionInfo_.get());
  // Out of the pool nobody can take the connection again: it closes now
  // rather than when the request that last held the record goes away.
  if (auto stream = as<HTTPReadStream>(connectionInfo_->objectForKey(kStream))) stream->close();
  connectionInfo_->removeObjectForKey(kStream);
}
