#include "platform/net/HTTPTrustedCertificates.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

std::mutex trustLock;

std::map<std::string, std::string>& trustedCertificates() {
  static auto* certificates = new std::map<std::string, std::string>();
  return *certificates;
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

void HTTPTrustCertificateForHost(const std::string& certificatePEM, const std::string& host) {
  std::lock_guard guard(trustLock);
  trustedCertificates()[lowercased(host)] = certificatePEM;
}

std::optional<std::string> HTTPTrustedCertificateForHost(const std::string& host) {
  std::lock_guard guard(trustLock);
  auto found = trustedCertificates().find(lowercased(host));
  if (found == trustedCertificates().end()) return std::nullopt;
  return found->second;
}
