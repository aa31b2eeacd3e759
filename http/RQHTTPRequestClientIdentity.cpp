// What a request offers and accepts over TLS.

#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPClientIdentity.h"
#include "platform/net/HTTPReadStream.h"

void RQHTTPRequest::setClientCertificateIdentity(std::shared_ptr<HTTPClientIdentity> identity) {
  clientCertificateIdentity_ = std::move(identity);
}

HTTPStreamTLSSettings RQHTTPRequest::tlsSettings() const {
  HTTPStreamTLSSettings settings;
  if (!validatesSecureCertificate_) {
    // Expired, self-signed or foreign certificates, for any host name.
    settings.allowsExpiredCertificates = true;
    settings.allowsAnyRoot = true;
    settings.validatesCertificateChain = false;
    settings.checksPeerName = false;
  }
  // Offering a certificate leaves the checks of the server's one as they
  // were chosen.
  if (clientCertificateIdentity_) {
    settings.clientCertificateFile = clientCertificateIdentity_->certificateFile();
    settings.clientKeyFile = clientCertificateIdentity_->privateKeyFile();
  }
  return settings;
}
