#pragma once
// The certificates a TLS connection checks a server's chain against: the
// system's roots, with the certificate trusted for the server's host when
// one is configured. Reading the whole bundle of roots takes thousands of
// allocations, so where the roots' folder is hashed (each root under the
// hash of its name) a connection reads only the roots its chain names, and
// elsewhere the bundle is read once per process and shared.

#include <optional>
#include <string>

typedef struct x509_store_st X509_STORE;

// Adds the system's roots and, when given, the certificates of `trustedPEM`
// to a connection's store. False when the PEM text holds no certificate.
bool addTrustedCertificates(X509_STORE* store, const std::optional<std::string>& trustedPEM);
