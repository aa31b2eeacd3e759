/*
 * Fills a TLS store with the system's roots and any extra certificates given as PEM text. The
 * default folder is always registered for look-up by hashed name; only when it has no such names
 * are the bundle's roots added one by one. Both the folder check and the parsed bundle are kept in
 * function statics, computed once per process.
 */
#include "platform/net/internal/CertificateStores.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

using BIOPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Reads until the first block that does not parse or the end of the input. The caller owns the
// certificates returned.
std::vector<X509*> readCertificates(BIO* input) {
  std::vector<X509*> certificates;
  if (!input) return certificates;
  while (X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr)) certificates.push_back(certificate);
  return certificates;
}

// A hashed name: eight hexadecimal digits, a dot and a number.
bool isHashedName(const std::string& name) {
  // The shortest match has ten characters, such as "0a1b2c3d.0"; "0a1b2c3d.r0" fails on its r.
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == 8) continue;
    const auto c = static_cast<unsigned char>(name[i]);
    if (i < 8 ? !std::isxdigit(c) : !std::isdigit(c)) return false;
  }
  return true;
}

bool folderIsHashed(const char* folder) {
  std::error_code error;
  // A folder that cannot be opened yields no entries, so it counts as not hashed and the bundle is
  // used.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (isHashedName(entry.path().filename().string())) return true;
  }
  return false;
}

// The system's own places, whatever the environment names, as the
// transport had them.
bool needsBundle() {
  static const bool needed = !folderIsHashed(X509_get_default_cert_dir());
  return needed;
}

// Certificates are never changed once read, so stores on any thread may
// share them.
const std::vector<X509*>& bundledRoots() {
  static const std::vector<X509*> roots = [] {
    BIOPointer bundle(BIO_new_file(X509_get_default_cert_file(), "r"), &BIO_free);
    return readCertificates(bundle.get());
  }();
  return roots;
}

}  // namespace

bool addTrustedCertificates(X509_STORE* store, const std::optional<std::string>& trustedPEM) {
  if (!store) return false;
  X509_STORE_load_path(store, X509_get_default_cert_dir());
  if (needsBundle()) {
    for (X509* root : bundledRoots()) X509_STORE_add_cert(store, root);
  }
  if (!trustedPEM) return true;
  BIOPointer input(BIO_new_mem_buf(trustedPEM->data(), static_cast<int>(trustedPEM->size())), &BIO_free);
  std::vector<X509*> trusted = readCertificates(input.get());
  for (X509* certificate : trusted) {
    X509_STORE_add_cert(store, certificate);
    // The store took its own reference, so this releases only the one from reading.
    X509_free(certificate);
  }
  return !trusted.empty();
}
