#pragma once
// Certificates trusted for one host each by the transport (HTTP read streams
// and everything built on them), for the whole process: a stream to such a
// host over TLS accepts that certificate, and only that one, as the root of
// the server's chain; the host name is still checked. Streams to any other
// host validate against the system's roots as usual. Host names compare
// without case and without port. Any thread.

#include <optional>
#include <string>

void HTTPTrustCertificateForHost(const std::string& certificatePEM, const std::string& host);
// Nothing when no certificate is trusted for the host.
std::optional<std::string> HTTPTrustedCertificateForHost(const std::string& host);
