// What goes on the wire besides the URL: the body with its length, and the
// request headers.

#include <vector>

#include "http/RQDataCompressor.h"
#include "http/RQHTTPRequest.h"
#include "http/internal/AuthenticationSchemes.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/foundation/UniqueNames.h"

namespace {

// Bytes held in memory at a time while a file is copied into the body. A 600000-byte file takes at
// least three reads: two of 262144 and one of 75712.
constexpr std::size_t kFileCopyChunk = 262144;

}  // namespace

// The dictionary is made on first use. A second value under the same name replaces the first;
// values are not joined.
void RQHTTPRequest::addRequestHeader(const std::string& name, const std::string& value) {
  if (!requestHeaders_) requestHeaders_ = NSMutableDictionary::dictionaryWithCapacity(1);
  requestHeaders_->setObjectForKey(NSStr(value), name);
}

// Sets the header and also records its name, which tells headers the request made itself from
// those set through addRequestHeader.
void RQHTTPRequest::addBuiltRequestHeader(const std::string& name, const std::string& value) {
  addRequestHeader(name, value);
  builtRequestHeaderNames_.insert(name);
}

// --- body ---

void RQHTTPRequest::setupPostBody() {
  // Runs before every append, so each step checks what already exists. A path set beforehand is
  // kept, and the flag marks only a file whose path was made up here.
  if (shouldStreamPostDataFromDisk_) {
    if (postBodyFilePath_.empty()) {
      postBodyFilePath_ = uniqueTemporaryFilePath();
      didCreateTemporaryPostDataFile_ = true;
    }
    if (!postBodyWriteStream_) {
      // Opened without appending: whatever a file at a preset path held is replaced by the pieces
      // written from here on.
      postBodyWriteStream_ = NSOutputStream::outputStreamToFileAtPath(postBodyFilePath_, false);
      postBodyWriteStream_->open();
    }
  } else if (!postBody_) {
    postBody_ = std::make_shared<NSMutableData>();
  }
}

void RQHTTPRequest::appendPostData(const NSData& data) {
  setupPostBody();
  // Checked after the setup, so an empty piece still leaves an empty body or file behind.
  if (data.length() == 0) return;
  if (shouldStreamPostDataFromDisk_) {
    postBodyWriteStream_->write(data.bytes(), data.length());
  } else {
    postBody_->appendData(data);
  }
}

void RQHTTPRequest::appendPostDataFromFile(const std::string& path) {
  setupPostBody();
  auto input = NSInputStream::inputStreamWithFileAtPath(path);
  if (!input) return;
  input->open();
  std::vector<std::uint8_t> buffer(kFileCopyChunk);
  while (input->hasBytesAvailable()) {
    long count = input->read(buffer.data(), buffer.size());
    // Zero means the end of the file, which may only show on the read itself. A negative count
    // must not reach the casts below, where it would become a huge length.
    if (count < 1) break;
    if (shouldStreamPostDataFromDisk_) {
      postBodyWriteStream_->write(buffer.data(), static_cast<std::size_t>(count));
    } else {
      postBody_->appendBytes(buffer.data(), static_cast<std::size_t>(count));
    }
  }
  input->close();
}

// Settles postLength_, the number of bytes that go out: for a body of 1000 bytes compressed to 300
// it is 300. A body file takes precedence over the body in memory. Every failure returns before
// haveBuiltPostBody_ is set, so a failed build does not count as built.
void RQHTTPRequest::buildPostBody() {
  if (haveBuiltPostBody_) return;
  if (!postBodyFilePath_.empty()) {
    if (postBodyWriteStream_) {
      // Closed before the file is compressed or measured, since both need it complete.
      postBodyWriteStream_->close();
      // A write that failed (a full disk, a file that could not be made)
      // leaves the file short of the body: it must not go out as if whole.
      NSErrorPtr writeError =
          postBodyWriteStream_->streamStatus() == NSStreamStatusError ? postBodyWriteStream_->streamError() : nullptr;
      postBodyWriteStream_.reset();
      if (writeError) {
        failWithError(RQHTTPRequestErrorMake(
            RQFileManagementError, stringWithFormat("Failed to write to file at path '%@'", postBodyFilePath_),
            writeError));
        return;
      }
    }
    std::string sentFile = postBodyFilePath_;
    if (shouldCompressRequestBody_) {
      if (compressedPostBodyFilePath_.empty()) {
        compressedPostBodyFilePath_ = uniqueTemporaryFilePath();
        NSErrorPtr compressionError;
        if (!RQDataCompressor::compressDataFromFile(postBodyFilePath_, compressedPostBodyFilePath_,
                                                    &compressionError)) {
          failWithError(compressionError);
          return;
        }
      }
      sentFile = compressedPostBodyFilePath_;
    }
    NSErrorPtr fileError;
    auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(sentFile, &fileError);
    auto size = attributes ? as<NSNumber>(attributes->objectForKey(NSFileSize)) : nullptr;
    if (!size) {
      failWithError(RQHTTPRequestErrorMake(
          RQFileManagementError, stringWithFormat("Failed to get attributes for file at path '%@'", sentFile),
          fileError));
      return;
    }
    postLength_ = size->unsignedLongLongValue();
  } else if (shouldCompressRequestBody_) {
    NSErrorPtr compressionError;
    auto compressed = RQDataCompressor::compressData(postBody_.get(), &compressionError);
    if (compressionError) {
      failWithError(compressionError);
      return;
    }
    compressedPostBody_ = compressed;
    postLength_ = compressed ? compressed->length() : 0;
  } else {
    postLength_ = postBody_ ? postBody_->length() : 0;
  }

  if (postLength_ > 0) {
    std::string method = requestMethod();
    // A body turns these three methods into POST, while others such as PUT stay as they are. With
    // a length of zero the method is left alone and no Content-Length is added here.
    if (method == "GET" || method == "DELETE" || method == "HEAD") setRequestMethod("POST");
    addBuiltRequestHeader("Content-Length", stringWithFormat("%llu", postLength_));
  }
  haveBuiltPostBody_ = true;
}

// --- headers ---

void RQHTTPRequest::buildRequestHeaders() {
  if (haveBuiltRequestHeaders_) return;
  // Set before the work, so the early return for a request with a main request counts as built
  // too.
  haveBuiltRequestHeaders_ = true;

  // With a main request its headers are copied as they stand, and none of the cookie, agent,
  // encoding or range steps below run.
  if (mainRequest_) {
    if (auto headers = mainRequest_->requestHeaders()) {
      for (const auto& entry : *headers) addBuiltRequestHeader(entry.key->description(), entry.value->description());
    }
    return;
  }
  applyCookieHeader();
  // A User-Agent already set wins, then userAgentString_, then the default.
  if (!requestHeaders_ || !requestHeaders_->objectForKey("User-Agent")) {
    std::string agent = userAgentString_.empty() ? defaultUserAgentString() : userAgentString_;
    if (!agent.empty()) addBuiltRequestHeader("User-Agent", agent);
  }
  if (allowCompressedResponse_) addBuiltRequestHeader("Accept-Encoding", "gzip");
  if (shouldCompressRequestBody_) addBuiltRequestHeader("Content-Encoding", "gzip");
  // Refreshed first, because the test below decides by it whether to ask only for the rest.
  updatePartialDownloadSize();
  if (partialDownloadSize_ > 0) {
    for (const auto& [name, value] : headersAskingForTheRest()) addBuiltRequestHeader(name, value);
  }
}

void RQHTTPRequest::applyCookieHeader() {
  if (useCookiePersistence_) {
    // Stored cookies join the request's own, but a main request's cookies are the ones sent if
    // there is one.
    if (auto stored = NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(url()->absoluteURL())) {
      requestCookies_->addObjectsFromArray(*stored);
    }
  }
  auto cookies = mainRequest_ ? mainRequest_->requestCookies() : requestCookies_;
  if (!cookies || cookies->count() == 0) return;
  std::string header;
  for (std::size_t i = 0; i < cookies->count(); ++i) {
    auto cookie = as<NSHTTPCookie>(cookies->objectAtIndex(i));
    if (!cookie) continue;
    // Tests the text so far rather than the index, so a skipped first entry leaves no leading
    // separator. Cookies a=1 and b=2 give "a=1; b=2".
    if (!header.empty()) header += "; ";
    header += cookie->name() + "=" + cookie->value();
  }
  addBuiltRequestHeader("Cookie", header);
}

// Sends credentials ahead of any challenge. For the server, an Authorization header already
// present wins, then Basic with the request's own name and password, then the session's record.
// The proxy's record is looked up independently of that choice.
void RQHTTPRequest::applyAuthorizationHeader() {
  if (!shouldPresentCredentialsBeforeChallenge_) return;
  bool hasAuthorization = requestHeaders_ && requestHeaders_->objectForKey("Authorization");
  if (!hasAuthorization) {
    if (authenticationScheme_ == kBasicScheme && !username_.empty() && !password_.empty()) {
      addBasicAuthenticationHeader(username_, password_);
      // addBasicAuthenticationHeader does not record the name, so it is done here.
      builtRequestHeaderNames_.insert("Authorization");
    } else if (auto record = useSessionPersistence_ ? findSessionAuthenticationCredentials() : nullptr) {
      presentSessionRecord(*record, false);
    }
  }
  // Only a proxy set on the request before it started finds a record here.
  if (auto record = useSessionPersistence_ ? findSessionProxyAuthenticationCredentials() : nullptr) {
    presentSessionRecord(*record, true);
  }
}

// Takes the kind of record applyCredentials stores, with its authentication object, or one holding
// credentials alone. The latter can only be presented as Basic.
void RQHTTPRequest::presentSessionRecord(const NSDictionary& record, bool forProxy) {
  auto credentials = as<NSDictionary>(record.objectForKey("Credentials"));
  if (!credentials) return;
  auto authentication = as<HTTPAuthentication>(record.objectForKey("Authentication"));
  auto scheme = record.objectForKey("AuthenticationScheme");
  if (!authentication) {
    // An accepted Basic header that no challenge asked for.
    auto user = credentials->objectForKey(kCFHTTPAuthenticationUsername);
    auto pass = credentials->objectForKey(kCFHTTPAuthenticationPassword);
    // Not for a proxy: the helper writes Authorization, which is the server's header.
    if (!forProxy && user && pass) {
      addBasicAuthenticationHeader(user->description(), pass->description());
      builtRequestHeaderNames_.insert("Authorization");
    }
    return;
  }
  // The record keeps the account; a handshake the record's own request may
  // still be in the middle of is not this request's to answer.
  if (request_ && authentication->authenticationForAnotherRequest()->applyCredentials(*request_, *credentials)) {
    std::string& schemeField = forProxy ? proxyAuthenticationScheme_ : authenticationScheme_;
    if (scheme) schemeField = scheme->description();
  } else if (forProxy) {
    // Credentials that could not be applied leave the session store, so later lookups do not offer
    // them again.
    removeProxyAuthenticationCredentialsFromSessionStore(credentials);
  } else {
    removeAuthenticationCredentialsFromSessionStore(credentials);
  }
}

// Joins name and password with a colon and encodes them: "user" and "pass" give "Basic
// dXNlcjpwYXNz". It replaces any Authorization header already set, and the scheme becomes Basic to
// match.
void RQHTTPRequest::addBasicAuthenticationHeader(const std::string& username, const std::string& password) {
  auto credentials = NSData::dataWithString(username + ":" + password);
  addRequestHeader("Authorization", "Basic " + base64forData(*credentials));
  authenticationScheme_ = kBasicScheme;
}
