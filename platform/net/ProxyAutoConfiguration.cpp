#include "platform/net/ProxyAutoConfiguration.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSString.h"
#include "platform/net/ProxyDescription.h"
#include "platform/net/internal/TimeLimitedProcess.h"

namespace {

// Answers are short; a script printing more is not answering.
constexpr std::size_t kAnswerLimit = 65536;
// A script works on a few short strings; one that needs more memory than
// this, beyond the script engine's own, is hoarding it.
constexpr std::size_t kMemoryLimit = 512u << 20;
// The evaluator's exit status for a script that ran out of memory.
constexpr int kEvaluatorOutOfMemoryStatus = 3;

struct EvaluatorLocation {
  std::mutex lock;
  std::string configuredPath;
};

EvaluatorLocation& evaluatorLocation() {
  static EvaluatorLocation* location = new EvaluatorLocation();
  return *location;
}

std::string besideProgram() {
  std::error_code failure;
  auto program = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) return ProxyAutoConfiguration::kEvaluatorName;
  return (program.parent_path() / ProxyAutoConfiguration::kEvaluatorName).string();
}

NSErrorPtr scriptError(int code, const std::string& description) {
  return NSError::errorWithDomain(ProxyAutoConfigurationErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "host:port" (IPv6 hosts in brackets); nil without a valid port.
std::shared_ptr<NSDictionary> proxyAt(const char* type, const std::string& address) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return nullptr;
  std::string host = address.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  const char* begin = address.data() + colon + 1;
  const char* end = address.data() + address.size();
  auto [stop, status] = std::from_chars(begin, end, port);
  if (status != std::errc() || stop != end || port <= 0 || port > 65535) return nullptr;
  return proxyDescription(type, host, port);
}

std::shared_ptr<NSDictionary> descriptionForEntry(const std::string& entry) {
  std::istringstream words(entry);
  std::string keyword, address, extra;
  words >> keyword >> address >> extra;
  if (!extra.empty()) return nullptr;
  keyword = asciiUppercased(keyword);
  if (keyword == "DIRECT") return address.empty() ? directProxyDescription() : nullptr;
  if (keyword == "PROXY" || keyword == "HTTP") return proxyAt(kCFProxyTypeHTTP, address);
  if (keyword == "HTTPS") return proxyAt(kCFProxyTypeHTTPS, address);
  if (keyword == "SOCKS" || keyword == "SOCKS4" || keyword == "SOCKS5") return proxyAt(kCFProxyTypeSOCKS, address);
  return nullptr;
}

// What the script is told of the URL. Scripts are often fetched over plain
// HTTP and can send what they are given anywhere (a name looked up through
// dnsResolve): no user name or password, and of an https URL, whose path
// and query are as private as the exchange, only where it goes.
std::string URLForScript(const NSURL& url) {
  if (asciiLowercased(url.scheme().value_or("")) != "https") return url.absoluteStringWithoutUserInfo();
  std::string host = url.host().value_or("");
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  auto port = url.components().port;
  return "https://" + host + (port && !port->empty() ? ":" + *port : "") + "/";
}

}  // namespace

std::string ProxyAutoConfiguration::evaluatorPath() {
  auto& location = evaluatorLocation();
  std::lock_guard<std::mutex> guard(location.lock);
  return location.configuredPath.empty() ? besideProgram() : location.configuredPath;
}

void ProxyAutoConfiguration::setEvaluatorPath(std::string path) {
  auto& location = evaluatorLocation();
  std::lock_guard<std::mutex> guard(location.lock);
  location.configuredPath = std::move(path);
}

std::shared_ptr<NSArray> ProxyAutoConfiguration::proxiesForScriptAnswer(const std::string& answer) {
  auto proxies = NSMutableArray::array();
  std::istringstream entries(answer);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    entry = trimmed(entry);
    if (entry.empty()) continue;
    if (auto description = descriptionForEntry(entry)) proxies->addObject(description);
  }
  return proxies;
}

std::shared_ptr<NSArray> ProxyAutoConfiguration::copyProxiesForAutoConfigurationScript(const std::string& script,
                                                                                       const NSURLPtr& url,
                                                                                       double timeLimitSeconds,
                                                                                       NSErrorPtr* error) {
  auto fail = [error](int code, const std::string& description) -> std::shared_ptr<NSArray> {
    if (error) *error = scriptError(code, description);
    return nullptr;
  };
  if (!url) return fail(ProxyAutoConfigurationScriptFailed, "No URL to find a proxy for");
  std::string program = evaluatorPath();
  if (access(program.c_str(), X_OK) != 0) {
    return fail(ProxyAutoConfigurationEvaluatorMissing, "No proxy script evaluator at " + program);
  }
  // The URL goes through the evaluator's input: its arguments are there for
  // every local user to read.
  std::string input = URLForScript(*url) + "\n" + url->host().value_or("") + "\n" + script;
  auto run = runTimeLimitedProcess(program, {std::to_string(kMemoryLimit)}, input, timeLimitSeconds, kAnswerLimit);
  if (run.timedOut) return fail(ProxyAutoConfigurationTimedOut, "The proxy script did not answer in time");
  // An engine that cannot allocate can also end on a signal instead of an
  // error the script sees.
  if (run.signal || run.exitStatus == kEvaluatorOutOfMemoryStatus) {
    return fail(ProxyAutoConfigurationOutOfMemory, "The proxy script used more than its " +
                                                       std::to_string(kMemoryLimit >> 20) + " MB of memory");
  }
  if (run.exitStatus != 0) {
    std::string reason = trimmed(run.errorOutput);
    return fail(ProxyAutoConfigurationScriptFailed, reason.empty() ? "The proxy script failed" : reason);
  }
  return proxiesForScriptAnswer(run.output);
}
