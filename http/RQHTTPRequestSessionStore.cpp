// The two session stores of accepted credentials and how a request finds
// its record in them.

#include "http/RQCredentialDictionary.h"
#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/NSNumber.h"
#include "platform/net/HTTPCredentialKeys.h"

namespace {

std::string stringEntry(const NSDictionary& dictionary, const char* key) {
  auto value = dictionary.objectForKey(key);
  return value ? value->description() : std::string();
}

// Takes the slot by reference so that the new array lands in the shared state itself. The caller
// must hold the session credentials lock, or two threads could each make a list.
std::shared_ptr<NSMutableArray>& madeOnFirstUse(std::shared_ptr<NSMutableArray>& list) {
  if (!list) list = NSMutableArray::array();
  return list;
}

// Another path on the same server: equal hosts and schemes, and ports that
// are equal or both left out.
bool sameStoredServer(const NSURL& stored, const NSURL& requested) {
  return stored.host() == requested.host() && stored.port() == requested.port() &&
         stored.scheme() == requested.scheme();
}

// Whether the record's account is the one the request names: the same user
// name, or, for a request named "DOMAIN\name", the name and domain the
// record keeps apart.
bool recordIsForUser(const NSDictionary& credentials, const std::string& username) {
  std::string recorded = stringEntry(credentials, kCFHTTPAuthenticationUsername);
  if (recorded == username) return true;
  // For "CORP\ann" the split gives "CORP" and "ann", which match a record holding the name "ann"
  // and the domain "CORP". A record that holds the undivided "CORP\ann" has already matched above.
  auto split = splitDomainUserName(username);
  return split && recorded == split->second &&
         stringEntry(credentials, kCFHTTPAuthenticationAccountDomain) == split->first;
}

// Finds the record by the address of its credentials object, not by its contents: an equal
// dictionary in another object removes nothing. Callers must therefore pass the very object a
// stored record holds.
void removeFirstRecordHolding(NSMutableArray& store, const NSObject* credentials) {
  if (!credentials) return;
  for (std::size_t i = 0; i < store.count(); ++i) {
    auto record = as<NSDictionary>(store.objectAtIndex(i));
    if (record && record->objectForKey("Credentials").get() == credentials) {
      store.removeObjectAtIndex(i);
      return;
    }
  }
}

void storeRecord(NSMutableArray& store, const std::shared_ptr<NSDictionary>& record) {
  if (!record) return;
  // Removing first means that storing again with the same credentials object replaces the old
  // record and moves it to the end, which matters because the lookups go through the store from
  // the front. A record without credentials is simply appended.
  removeFirstRecordHolding(store, record->objectForKey("Credentials").get());
  store.addObject(record);
}

}  // namespace

std::recursive_mutex& RQHTTPRequest::sessionCredentialsLock() { return shared().sessionCredentialsLock; }

std::shared_ptr<NSMutableArray> RQHTTPRequest::sessionCredentialsStore() {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  return madeOnFirstUse(shared().sessionCredentialsStore);
}

std::shared_ptr<NSMutableArray> RQHTTPRequest::sessionProxyCredentialsStore() {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  return madeOnFirstUse(shared().sessionProxyCredentialsStore);
}

void RQHTTPRequest::storeAuthenticationCredentialsInSessionStore(const std::shared_ptr<NSDictionary>& record) {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  // The accessor takes the same lock again, which works only because the mutex is recursive. The
  // lock is held here so that removal and append form one step for other threads.
  storeRecord(*sessionCredentialsStore(), record);
}

void RQHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(const std::shared_ptr<NSDictionary>& record) {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  storeRecord(*sessionProxyCredentialsStore(), record);
}

void RQHTTPRequest::removeAuthenticationCredentialsFromSessionStore(const std::shared_ptr<NSDictionary>& credentials) {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  removeFirstRecordHolding(*sessionCredentialsStore(), credentials.get());
}

void RQHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(
    const std::shared_ptr<NSDictionary>& credentials) {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  removeFirstRecordHolding(*sessionProxyCredentialsStore(), credentials.get());
}

// Makes one pass over the store, preferring a record for the exact URL and otherwise keeping the
// earliest acceptable one for the same server. With records for /b, /c and /a on one server and a
// request for /a, /b becomes the candidate, /c is skipped and /a is returned, provided realm and
// account fit. Null means nothing fits.
std::shared_ptr<NSDictionary> RQHTTPRequest::findSessionAuthenticationCredentials() {
  if (!url_) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  // Both parts must be set before they narrow the search; a request with only a user name accepts
  // a record of any account.
  bool hasOwnCredentials = !username_.empty() && !password_.empty();
  std::shared_ptr<NSDictionary> candidate;
  auto store = sessionCredentialsStore();
  for (const auto& entry : *store) {
    auto record = as<NSDictionary>(entry);
    auto recordURL = record ? as<NSURL>(record->objectForKey("URL")) : nullptr;
    if (!recordURL) continue;
    bool exact = recordURL->isEqual(url_.get());
    // Once a record for the server is held, only the exact URL beats it.
    if (!exact && (candidate || !sameStoredServer(*recordURL, *url_))) continue;
    auto recordRealm = stringEntry(*record, "AuthenticationRealm");
    // Realms are compared only when both sides know theirs. Records from
    // recordAcceptedBasicCredentials carry no realm, so they pass this check for whatever realm
    // the request names.
    if (!authenticationRealm_.empty() && !recordRealm.empty() && recordRealm != authenticationRealm_) continue;
    if (hasOwnCredentials) {
      auto credentials = as<NSDictionary>(record->objectForKey("Credentials"));
      if (!credentials || !recordIsForUser(*credentials, username_)) continue;
      // A record with the right user but another password is passed over, so the request's own
      // password is not displaced by a stored one.
      if (stringEntry(*credentials, kCFHTTPAuthenticationPassword) != password_) continue;
    }
    candidate = record;
    if (exact) return candidate;
  }
  return candidate;
}

// A proxy record is chosen by host and port alone, without looking at realm or account, and the
// earliest match wins. A record without a numeric port entry is skipped.
std::shared_ptr<NSDictionary> RQHTTPRequest::findSessionProxyAuthenticationCredentials() {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
  auto store = sessionProxyCredentialsStore();
  for (const auto& entry : *store) {
    auto record = as<NSDictionary>(entry);
    if (!record || stringEntry(*record, "Host") != proxyHost_) continue;
    auto port = as<NSNumber>(record->objectForKey("Port"));
    if (port && port->intValue() == proxyPort_) return record;
  }
  return nullptr;
}

// Called once a response header has arrived without a 401 or 407, so the name and password count
// as accepted. Nothing is recorded when requestAuthentication_ is set, for another scheme, or when
// session persistence is off.
void RQHTTPRequest::recordAcceptedBasicCredentials() {
  if (requestAuthentication_ || authenticationScheme_ != "Basic" || username_.empty() || password_.empty() ||
      !useSessionPersistence_) {
    return;
  }
  auto credentials = NSDictionary::withStringKeys(
      {{kCFHTTPAuthenticationUsername, NSStr(username_)}, {kCFHTTPAuthenticationPassword, NSStr(password_)}});
  storeAuthenticationCredentialsInSessionStore(NSDictionary::withStringKeys(
      {{"Credentials", credentials}, {"URL", url_}, {"AuthenticationScheme", NSStr(authenticationScheme_)}}));
}
