// Class-level tools of the request: the default user agent, Base64,
// response expiry, dates, Content-Type parsing and file removal.

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/net/HTTPDate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/UIDevice.h"

namespace {

std::string infoString(const NSBundle& bundle, const char* key) {
  auto value = as<NSString>(bundle.objectForInfoDictionaryKey(key));
  return value ? value->str() : std::string();
}

std::string trim(const std::string& text) {
  auto start = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks ends here; otherwise substr would get npos as its start and throw.
  if (start == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// "name version (model; system version; locale)" for this application on
// this machine; empty when the application has no name.
std::string computeUserAgent() {
  auto bundle = NSBundle::mainBundle();
  // Header values go out as the bytes of the text, so the name's UTF-8
  // bytes travel unchanged.
  std::string name = infoString(*bundle, "CFBundleDisplayName");
  if (name.empty()) name = infoString(*bundle, "CFBundleName");
  if (name.empty()) return {};
  std::string shortVersion = infoString(*bundle, "CFBundleShortVersionString");
  std::string buildVersion = infoString(*bundle, "CFBundleVersion");
  // Short version "2.1" with build "348" gives "2.1 rv:348"; with build "2.1" or none it gives
  // "2.1". Without a short version the build stands alone.
  std::string version = shortVersion.empty() ? buildVersion
                        : buildVersion.empty() || buildVersion == shortVersion
                            ? shortVersion
                            : stringWithFormat("%@ rv:%@", shortVersion, buildVersion);
  auto device = UIDevice::currentDevice();
  return stringWithFormat("%@ %@ (%@; %@ %@; %@)", name, version, device->model(), device->systemName(),
                          device->systemVersion(), NSLocale::currentLocale()->localeIdentifier());
}

}  // namespace

std::string RQHTTPRequest::defaultUserAgentString() {
  Shared& state = shared();
  {
    std::lock_guard<std::mutex> lock(state.classLock);
    if (state.hasDefaultUserAgent) return state.defaultUserAgent;
  }
  // Computed with the lock released, because setDefaultUserAgentString takes the same mutex, which
  // is not recursive, and would deadlock. An empty result is not stored, so the next call computes
  // it again.
  std::string agent = computeUserAgent();
  if (!agent.empty()) setDefaultUserAgentString(agent);
  return agent;
}

void RQHTTPRequest::setDefaultUserAgentString(const std::string& agent) {
  std::lock_guard<std::mutex> lock(shared().classLock);
  shared().defaultUserAgent = agent;
  // The flag, not the text, marks the agent as set: an empty string set by a caller is kept and
  // returned as it is.
  shared().hasDefaultUserAgent = true;
}

std::string RQHTTPRequest::base64forData(const NSData& data) { return data.base64EncodedString(); }

// A non-zero maxAge from the caller wins, then a non-zero max-age in Cache-Control, then the
// Expires date. With none of them the result is null. The request must not be null.
std::shared_ptr<NSDate> RQHTTPRequest::expiryDateForRequest(RQHTTPRequest* request, double maxAge) {
  auto headers = request->responseHeaders();
  if (maxAge == 0 && headers) {
    if (auto control = headers->objectForKey("Cache-Control")) {
      std::string text = asciiLowercased(control->description());
      auto at = text.find("max-age");
      if (at != std::string::npos) {
        // Steps over the seven characters of "max-age" and then the equals sign: in "max-age=3600"
        // the position goes from 0 to 7 to 8, and the number is read from there. The text was
        // lowercased so that "Max-Age" is found too.
        at += 7;
        if (at < text.size() && text[at] == '=') ++at;
        maxAge = strtodPOSIX(text.c_str() + at);
      }
    }
  }
  if (maxAge == 0) {
    auto expires = headers ? headers->objectForKey("Expires") : nullptr;
    return expires ? dateFromRFC1123String(expires->description()) : nullptr;
  }
  return NSDate::dateWithTimeIntervalSinceNow(maxAge);
}

std::shared_ptr<NSDate> RQHTTPRequest::dateFromRFC1123String(const std::string& text) {
  return dateFromHTTPDateString(text);
}

// Writes each output only when it has something to put there, so callers must initialise both.
// parseStringEncodingFromHeaders relies on this: it passes an encoding of 0 and falls back to the
// default when that comes back unchanged.
void RQHTTPRequest::parseMimeTypeAndResponseEncoding(std::string* mimeType, NSStringEncoding* encoding,
                                                     const std::string& contentType) {
  if (contentType.empty()) return;
  auto semicolon = contentType.find(';');
  if (semicolon == std::string::npos || semicolon == 0) {
    *mimeType = trim(contentType);
    return;
  }
  *mimeType = trim(contentType.substr(0, semicolon));
  // In "text/html; charset=utf-8" the semicolon is at 9 and "charset=" at 11, so the name starts
  // at 19 and runs to the next semicolon or the end, giving "utf-8".
  auto charset = contentType.find("charset=", semicolon);
  if (charset == std::string::npos) return;
  charset += 8;
  // A header that ends right after "charset=" names no encoding.
  if (charset >= contentType.size()) return;
  auto end = contentType.find(';', charset);
  std::string name = contentType.substr(charset, end == std::string::npos ? std::string::npos : end - charset);
  if (auto known = encodingForIANACharSetName(name)) *encoding = *known;
}

bool RQHTTPRequest::removeFileAtPath(const std::string& path, NSErrorPtr* error) {
  auto fileManager = NSFileManager::defaultManager();
  // A file that is already gone counts as removed, so clean-up may run again for the same path
  // without reporting a failure.
  if (!fileManager->fileExistsAtPath(path)) return true;
  NSErrorPtr removeError;
  if (fileManager->removeItemAtPath(path, &removeError)) return true;
  // Callers that need only the result may pass null; an error object is written only when deletion
  // fails.
  if (error) {
    *error = RQHTTPRequestErrorMake(RQFileManagementError,
                                    stringWithFormat("Failed to delete file at path '%@'", path), removeError);
  }
  return false;
}
