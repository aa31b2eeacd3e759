#pragma once
// Runs proxy auto-configuration scripts: JavaScript defining
// FindProxyForURL(url, host), with the customary helper functions, run by
// the script engine in an evaluator program of its own, so a script that
// never returns is stopped at the time limit and leaves nothing running,
// and one that hoards memory fails at a bound (512 MB). The script is told
// the URL without its user name and password, and of an https URL only
// "https://host[:port]/".
// The evaluator ("quorlin-pac-evaluator") is looked for beside the running
// program unless another path is configured.

#include <memory>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"

// Error domain of scripts that cannot be run or give no answer.
inline constexpr const char ProxyAutoConfigurationErrorDomain[] = "ProxyAutoConfigurationErrorDomain";

enum ProxyAutoConfigurationError : int {
  ProxyAutoConfigurationEvaluatorMissing = 1,
  ProxyAutoConfigurationScriptFailed = 2,
  ProxyAutoConfigurationTimedOut = 3,
  ProxyAutoConfigurationOutOfMemory = 4,
};

class ProxyAutoConfiguration {
 public:
  static constexpr const char kEvaluatorName[] = "quorlin-pac-evaluator";

  // The proxy descriptions (ProxyDescription.h) the script gives for the
  // URL, in its order; nil with the error when the script throws, gives no
  // text, runs past the time limit or past its memory.
  static std::shared_ptr<NSArray> copyProxiesForAutoConfigurationScript(const std::string& script, const NSURLPtr& url,
                                                                        double timeLimitSeconds, NSErrorPtr* error);
  // "PROXY host:port; SOCKS host:port; DIRECT": the descriptions of the
  // entries it can read, in order.
  static std::shared_ptr<NSArray> proxiesForScriptAnswer(const std::string& answer);

  static std::string evaluatorPath();
  // An empty path goes back to the evaluator beside the program.
  static void setEvaluatorPath(std::string path);
};
