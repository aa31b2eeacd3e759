// Saves or reads one credential of the persistent store through the request
// class, so that a test can show a credential outliving the process that
// saved it:
//   save server <host> <port> <protocol> <realm> <user> <password>
//   save proxy <host> <port> <realm> <user> <password>
//   read server <host> <port> <protocol> <realm>
//   read proxy <host> <port> <protocol> <realm>
// A read prints "<user>:<password>", or "none" when nothing is kept.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/net/NSURLCredential.h"

namespace {

int print(const std::shared_ptr<NSURLCredential>& credential) {
  std::printf("%s\n", credential ? (credential->user() + ":" + credential->password()).c_str() : "none");
  return 0;
}

std::shared_ptr<NSURLCredential> permanent(const std::string& user, const std::string& password) {
  return NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  auto is = [&a](const char* verb, const char* space, std::size_t count) {
    return a.size() == count && a[0] == verb && a[1] == space;
  };
  if (is("save", "server", 8)) {
    RQHTTPRequest::saveCredentials(permanent(a[6], a[7]), a[2], std::atoi(a[3].c_str()), a[4], a[5]);
    return 0;
  }
  if (is("save", "proxy", 7)) {
    RQHTTPRequest::saveCredentialsForProxy(permanent(a[5], a[6]), a[2], std::atoi(a[3].c_str()), a[4]);
    return 0;
  }
  if (is("read", "server", 6)) {
    return print(RQHTTPRequest::savedCredentialsForHost(a[2], std::atoi(a[3].c_str()), a[4], a[5]));
  }
  if (is("read", "proxy", 6)) {
    return print(RQHTTPRequest::savedCredentialsForProxy(a[2], std::atoi(a[3].c_str()), a[4], a[5]));
  }
  std::fprintf(stderr, "usage: save|read server|proxy ...\n");
  return 2;
}
