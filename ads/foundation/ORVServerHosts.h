#pragma once
// The hosts the ads client talks to, as configuration values. A host may
// carry a port ("127.0.0.1:8443"). Each is read once from the environment,
// on first use, and falls back to the vendor's own host:
//   QUORLIN_AD_SERVER_HOST         the ad server (SDK-core page, ads)
//   QUORLIN_OPM_AD_SERVER_HOST     the OPM ad server
//   QUORLIN_BAD_AD_REPORT_HOST     where bad-ad reports go
//   QUORLIN_AD_EVENT_HOST          where mediation's impression, click and
//                                  no-fill pings go when a response names none
//   QUORLIN_AD_SCRIPT_HOST         where the MRAID scripts (over plain HTTP)
//                                  and the publisher toolbar's script (over
//                                  https) are read from
//   QUORLIN_AD_EXCHANGE_HOST       the base address of the HTML snippets that
//                                  mediation responses carry
//   QUORLIN_AD_SERVER_CERTIFICATE  a PEM file: the one certificate trusted,
//                                  beside nothing else, for these hosts
// Tests set the values directly. Setting a certificate never lowers the
// checks for any other host: the transport and the web views trust it for
// the configured hosts' names only, and only that certificate.
//
// Any thread, except trustCertificateInWebViews (main thread).

#include <string>

// Watched for reachability: any stable public web host of the vendor. Its
// name is never resolved, so it needs no configuration.
inline constexpr const char kORVReachabilityHost[] = "www.orvane.com";
inline constexpr const char kORVSDKCorePagePath[] = "/mads/static/sdk/native/sdk-core-v40.html";
inline constexpr const char kORVOPMControllerPagePath[] = "/mads/static/sdk/native/controller.html";

class ORVServerHosts {
 public:
  static std::string adServerHost();
  static std::string OPMAdServerHost();
  static std::string badAdReportHost();
  static std::string adEventHost();
  static std::string adScriptHost();
  static std::string adExchangeHost();
  static void setAdServerHost(const std::string& host);
  static void setOPMAdServerHost(const std::string& host);
  static void setBadAdReportHost(const std::string& host);
  static void setAdEventHost(const std::string& host);
  static void setAdScriptHost(const std::string& host);
  static void setAdExchangeHost(const std::string& host);

  // The host without its port: "127.0.0.1:8443" -> "127.0.0.1".
  static std::string hostName(const std::string& host);

  // "https://<ad server host>/mads/static/sdk/native/sdk-core-v40.html".
  static std::string SDKCorePageURL();
  // "http://<ad script host>/mads/static/sdk/native/controller.html".
  static std::string OPMControllerPageURL();

  // The trusted certificate (PEM text); empty when none is configured.
  static std::string trustedCertificatePEM();
  // Trusts the certificate for the configured hosts in the transport at
  // once (and for hosts set later); empty text trusts nothing new.
  static void setTrustedCertificatePEM(const std::string& certificatePEM);
  // Trusts the certificate for the configured hosts in the web views too;
  // does nothing without one, or when nothing changed since the last call.
  static void trustCertificateInWebViews();

  // Forgets every setting; the environment is read again on next use.
  static void resetToEnvironment();
};
