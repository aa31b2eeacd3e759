/*
 * Holds one process-wide set of hosts and a certificate, behind a single lock. The host and
 * certificate getters and setters go through read or write, and both first load the settings from
 * the environment if that hasn't happened yet. Each write, like the load itself, hands the
 * certificate to the transport again for the names hostNamesLocked lists; the web views get it
 * only when trustCertificateInWebViews is called. Page addresses are put together from the current
 * hosts on each call.
 */
#include "ads/foundation/ORVServerHosts.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/net/HTTPTrustedCertificates.h"
#include "platform/web/UIWebView.h"

namespace {

struct HostSettings {
  bool loaded = false;
  std::string adServer;
  std::string OPMAdServer;
  std::string badAdReport;
  std::string adEvent;
  std::string adScript;
  std::string adExchange;
  std::string certificatePEM;
  // (certificate, host name) pairs the web views already trust.
  std::set<std::pair<std::string, std::string>> trustedInWebViews;
};

// Guards all of HostSettings and isn't recursive: functions ending in Locked expect it held and
// must not call read, write or a getter.
std::mutex settingsLock;

HostSettings& settings() {
  // Never freed, so it stays usable while other static objects are destroyed at exit.
  static auto* shared = new HostSettings();
  return *shared;
}

std::string environmentValue(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable set to empty text counts as unset.
  return value && *value ? std::string(value) : std::string(fallback);
}

// An unreadable file yields empty text, the same as no certificate.
std::string fileContent(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Certificates are trusted per host name, whatever the port.
std::vector<std::string> hostNamesLocked(const HostSettings& s) {
  return {ORVServerHosts::hostName(s.adServer), ORVServerHosts::hostName(s.OPMAdServer),
          ORVServerHosts::hostName(s.badAdReport), ORVServerHosts::hostName(s.adScript)};
}

void trustInTransportLocked(const HostSettings& s) {
  if (s.certificatePEM.empty()) return;
  for (const auto& name : hostNamesLocked(s)) HTTPTrustCertificateForHost(s.certificatePEM, name);
}

HostSettings& loadedLocked() {
  HostSettings& s = settings();
  if (!s.loaded) {
    s.loaded = true;
    s.adServer = environmentValue("QUORLIN_AD_SERVER_HOST", "mads.orvane.com");
    s.OPMAdServer = environmentValue("QUORLIN_OPM_AD_SERVER_HOST", "pubads.orvane.com");
    s.badAdReport = environmentValue("QUORLIN_BAD_AD_REPORT_HOST", "adreport.orvane.com");
    s.adEvent = environmentValue("QUORLIN_AD_EVENT_HOST", "events.orvane.com");
    s.adScript = environmentValue("QUORLIN_AD_SCRIPT_HOST", "media.orvane.com");
    s.adExchange = environmentValue("QUORLIN_AD_EXCHANGE_HOST", "ad.exchange.orvane.com");
    s.certificatePEM = fileContent(environmentValue("QUORLIN_AD_SERVER_CERTIFICATE", ""));
    trustInTransportLocked(s);
  }
  return s;
}

std::string read(std::string HostSettings::*field) {
  std::lock_guard guard(settingsLock);
  return loadedLocked().*field;
}

void write(std::string HostSettings::*field, const std::string& value) {
  std::lock_guard guard(settingsLock);
  // Loading first matters: were the value assigned before the first load, that load would
  // overwrite it with the environment's.
  HostSettings& s = loadedLocked();
  s.*field = value;
  // A new host needs the existing certificate, and a new certificate needs the existing hosts, so
  // either change goes through the whole list again.
  trustInTransportLocked(s);
}

}  // namespace

std::string ORVServerHosts::adServerHost() { return read(&HostSettings::adServer); }
std::string ORVServerHosts::OPMAdServerHost() { return read(&HostSettings::OPMAdServer); }
std::string ORVServerHosts::badAdReportHost() { return read(&HostSettings::badAdReport); }
std::string ORVServerHosts::adExchangeHost() { return read(&HostSettings::adExchange); }
std::string ORVServerHosts::adEventHost() { return read(&HostSettings::adEvent); }
std::string ORVServerHosts::adScriptHost() { return read(&HostSettings::adScript); }
void ORVServerHosts::setAdServerHost(const std::string& host) { write(&HostSettings::adServer, host); }
void ORVServerHosts::setOPMAdServerHost(const std::string& host) { write(&HostSettings::OPMAdServer, host); }
void ORVServerHosts::setBadAdReportHost(const std::string& host) { write(&HostSettings::badAdReport, host); }
void ORVServerHosts::setAdEventHost(const std::string& host) { write(&HostSettings::adEvent, host); }
void ORVServerHosts::setAdScriptHost(const std::string& host) { write(&HostSettings::adScript, host); }
void ORVServerHosts::setAdExchangeHost(const std::string& host) { write(&HostSettings::adExchange, host); }

std::string ORVServerHosts::hostName(const std::string& host) {
  // One colon separates a port; more make an IPv6 address without one.
  auto colon = host.find(':');
  // "localhost:8443" gives "localhost"; "::1" has a second colon and comes back whole.
  return colon != std::string::npos && host.find(':', colon + 1) == std::string::npos ? host.substr(0, colon) : host;
}

// A port configured with the host stays in the address.
std::string ORVServerHosts::SDKCorePageURL() { return "https://" + adServerHost() + kORVSDKCorePagePath; }

std::string ORVServerHosts::OPMControllerPageURL() { return "http://" + adScriptHost() + kORVOPMControllerPagePath; }

std::string ORVServerHosts::trustedCertificatePEM() { return read(&HostSettings::certificatePEM); }

void ORVServerHosts::setTrustedCertificatePEM(const std::string& certificatePEM) {
  write(&HostSettings::certificatePEM, certificatePEM);
}

void ORVServerHosts::trustCertificateInWebViews() {
  std::vector<std::pair<std::string, std::string>> missing;
  {
    std::lock_guard guard(settingsLock);
    HostSettings& s = loadedLocked();
    if (s.certificatePEM.empty()) return;
    for (const auto& name : hostNamesLocked(s)) {
      // The insert reports true only for a pair not seen before, so a second call with the same
      // settings collects nothing.
      if (s.trustedInWebViews.insert({s.certificatePEM, name}).second) missing.emplace_back(s.certificatePEM, name);
    }
  }
  // Outside the lock: the web engine may start up here.
  for (const auto& [certificate, name] : missing) UIWebView::allowCertificateForHost(certificate, name);
}

void ORVServerHosts::resetToEnvironment() {
  std::lock_guard guard(settingsLock);
  HostSettings& s = settings();
  // The old values stay until the next use reloads them. trustedInWebViews is kept even then, so
  // pairs already passed to the web views aren't passed again.
  s.loaded = false;
}
