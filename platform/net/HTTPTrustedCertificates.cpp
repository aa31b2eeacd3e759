/*
 * Keeps a process-wide table from lower-cased host name to one PEM certificate, read and written
 * under a single lock.
 */
#include "platform/net/HTTPTrustedCertificates.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/foundation/CaseMapping.h"

namespace {

std::mutex trustLock;

// Allocated on first use and never freed, so a thread that asks during process exit still finds
// the table alive.
std::map<std::string, std::string>& trustedCertificates() {
  static auto* certificates = new std::map<std::string, std::string>();
  return *certificates;
}

}  // namespace

void HTTPTrustCertificateForHost(const std::string& certificatePEM, const std::string& host) {
  std::lock_guard guard(trustLock);
  trustedCertificates()[asciiLowercased(host)] = certificatePEM;
}

std::optional<std::string> HTTPTrustedCertificateForHost(const std::string& host) {
  std::lock_guard guard(trustLock);
  auto found = trustedCertificates().find(asciiLowercased(host));
  if (found == trustedCertificates().end()) return std::nullopt;
  return found->second;
}
