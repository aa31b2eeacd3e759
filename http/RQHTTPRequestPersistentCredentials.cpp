// Credentials kept across runs in the platform's credential storage, one
// default credential per server or proxy protection space.

#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/NSURLCredentialStorage.h"

namespace {

// The protection space is the key into the storage: saving, looking up and removing must give the
// same host, port, protocol and realm to reach the same credential.
std::shared_ptr<NSURLProtectionSpace> serverSpace(const std::string& host, int port, const std::string& protocol,
                                                  const std::string& realm) {
  return std::make_shared<NSURLProtectionSpace>(host, port, protocol, realm, NSURLAuthenticationMethodDefault);
}

// Marks the space as a proxy's, so that it is distinct from a server's space with the same host,
// port and realm. The type is fixed to HTTP, whatever protocol the request itself uses.
std::shared_ptr<NSURLProtectionSpace> proxySpace(const std::string& host, int port, const std::string& realm) {
  return NSURLProtectionSpace::proxySpace(host, port, NSURLProtectionSpaceHTTPProxy, realm,
                                          NSURLAuthenticationMethodDefault);
}

// None without a user name: the dictionary holds nothing worth keeping.
std::shared_ptr<NSURLCredential> permanentCredential(const std::shared_ptr<NSDictionary>& credentials) {
  // A null dictionary ends up as a missing user name and is caught by the next test.
  auto user = credentials ? credentials->objectForKey(kCFHTTPAuthenticationUsername) : nullptr;
  if (!user || user->description().empty()) return nullptr;
  auto password = credentials->objectForKey(kCFHTTPAuthenticationPassword);
  // A missing password becomes an empty one, so a user name alone is still saved. Permanent
  // persistence is what lets the credential outlive the run.
  return NSURLCredential::credentialWithUser(user->description(), password ? password->description() : "",
                                             NSURLCredentialPersistencePermanent);
}

// The storage removes a given credential, not whatever a space holds, so the default is looked up
// first; a space without one is left as it is.
void removeDefaultCredential(const NSURLProtectionSpace& space) {
  auto storage = NSURLCredentialStorage::sharedCredentialStorage();
  if (auto credential = storage->defaultCredentialForProtectionSpace(space)) {
    storage->removeCredential(*credential, space);
  }
}

}  // namespace

void RQHTTPRequest::saveCredentialsToKeychain(const std::shared_ptr<NSDictionary>& credentials) {
  auto credential = permanentCredential(credentials);
  if (!credential || !url_) return;
  // A URL that names no port is filed under port 0, so a later lookup or removal has to pass 0 as
  // well, not 443. The realm is the one the request holds at this moment.
  saveCredentials(credential, url_->host().value_or(""), url_->port().value_or(0), url_->scheme().value_or(""),
                  authenticationRealm_);
}

void RQHTTPRequest::saveProxyCredentialsToKeychain(const std::shared_ptr<NSDictionary>& credentials) {
  auto credential = permanentCredential(credentials);
  if (!credential) return;
  saveCredentialsForProxy(credential, proxyHost_, proxyPort_, proxyAuthenticationRealm_);
}

void RQHTTPRequest::saveCredentials(const std::shared_ptr<NSURLCredential>& credential, const std::string& host,
                                    int port, const std::string& protocol, const std::string& realm) {
  // The storage call below dereferences the credential, so a null one is dropped here.
  if (!credential) return;
  NSURLCredentialStorage::sharedCredentialStorage()->setDefaultCredential(*credential,
                                                                          *serverSpace(host, port, protocol, realm));
}

void RQHTTPRequest::saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credential,
                                            const std::string& host, int port, const std::string& realm) {
  if (!credential) return;
  NSURLCredentialStorage::sharedCredentialStorage()->setDefaultCredential(*credential,
                                                                          *proxySpace(host, port, realm));
}

std::shared_ptr<NSURLCredential> RQHTTPRequest::savedCredentialsForHost(const std::string& host, int port,
                                                                        const std::string& protocol,
                                                                        const std::string& realm) {
  return NSURLCredentialStorage::sharedCredentialStorage()->defaultCredentialForProtectionSpace(
      *serverSpace(host, port, protocol, realm));
}

// The third argument has no effect: proxySpace takes no protocol, so lookups that differ only in
// it search the same space.
std::shared_ptr<NSURLCredential> RQHTTPRequest::savedCredentialsForProxy(const std::string& host, int port,
                                                                         const std::string&,
                                                                         const std::string& realm) {
  return NSURLCredentialStorage::sharedCredentialStorage()->defaultCredentialForProtectionSpace(
      *proxySpace(host, port, realm));
}

// Needs the values used when saving: another realm of the same host is another space and is not
// touched.
void RQHTTPRequest::removeCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                             const std::string& realm) {
  removeDefaultCredential(*serverSpace(host, port, protocol, realm));
}

void RQHTTPRequest::removeCredentialsForProxy(const std::string& host, int port, const std::string& realm) {
  removeDefaultCredential(*proxySpace(host, port, realm));
}
