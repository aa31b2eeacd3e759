/*
 * Hands the server's addresses and certificate to static setters; only ad events go to the plain
 * host.
 */
#include "bench/support/AdServerHosts.h"

#include "ads/foundation/ORVServerHosts.h"
#include "tools/adserver/AdServer.h"

void pointAdsClientAt(const AdServer& server) {
  ORVServerHosts::setAdServerHost(server.host());
  ORVServerHosts::setAdEventHost(server.plainHost());
  ORVServerHosts::setBadAdReportHost(server.host());
  ORVServerHosts::setTrustedCertificatePEM(server.certificatePEM());
}
