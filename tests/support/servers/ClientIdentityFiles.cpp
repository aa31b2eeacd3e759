/*
 * Generates a P-256 key and a certificate signed with that same key, and writes both as PEM files.
 * The folder must exist already, as opening a file creates no directories.
 */
#include "tests/support/servers/ClientIdentityFiles.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

void writePEM(const std::string& path, const std::function<int(FILE*)>& write) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  int written = write(file);
  // Closed before the result is tested, so that the throw below leaves no open file.
  std::fclose(file);
  if (written != 1) throw std::runtime_error("cannot write " + path);
}

}  // namespace

ClientIdentityFiles writeClientIdentityFiles(const std::string& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // X.509 versions are encoded from zero, so 2 means version 3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from an hour ago, which tolerates a slightly slow clock, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test client"), -1,
                             -1, 0);
  // Issuer and subject are the same name, as self-signing requires. The signature comes last
  // because it covers the fields set before it.
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());

  ClientIdentityFiles files{folder + "/client-certificate.pem", folder + "/client-key.pem"};
  writePEM(files.certificateFile, [certificate](FILE* file) { return PEM_write_X509(file, certificate); });
  writePEM(files.privateKeyFile, [key](FILE* file) {
    // Without a cipher or passphrase the key is written unencrypted.
    return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  X509_free(certificate);
  EVP_PKEY_free(key);
  return files;
}
