// The interceptor's class-level state: whether it may claim, the slots'
// enable count and where the three scripts come from.
#include <algorithm>
#include <mutex>
#include <set>

#include "ads/foundation/ORVAdURLStash.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/web/ORVMRAIDInterceptor.h"

namespace {

constexpr const char* kBannerScriptPath = "/mraid/v1/mraid_app_banner.js";
constexpr const char* kExpandedBannerScriptPath = "/mraid/v1/mraid_app_expanded_banner.js";
constexpr const char* kInterstitialScriptPath = "/mraid/v1/mraid_app_interstitial.js";

// One instance serves the whole process. The fields after classLock are read and written only
// while it is held.
struct InterceptorState {
  std::mutex classLock;
  bool allowed = false;
  std::int64_t enableCounter = 0;
  std::optional<std::string> bannerPath;
  std::optional<std::string> expandedBannerPath;
  std::optional<std::string> interstitialPath;
  // Whole addresses, compared as text; kinds that share an address share one entry.
  std::set<std::string> implementationPaths;
};

InterceptorState& state() {
  // Never destroyed: loading threads may still ask while the process ends.
  static auto* shared = new InterceptorState();
  return *shared;
}

// Called with the lock held.
void updateImplementationsPaths(InterceptorState& s) {
  // While the defaults are first set, the first two setPath calls return here and leave the set
  // empty; the third fills it. After a path is cleared, its old address therefore stays listed.
  if (!s.bannerPath || !s.expandedBannerPath || !s.interstitialPath) return;
  s.implementationPaths = {*s.bannerPath, *s.expandedBannerPath, *s.interstitialPath};
}

// The member pointer picks which of the three locations to change. The lock is not recursive, so a
// caller must not hold it already.
void setPath(std::optional<std::string> InterceptorState::*field, const std::optional<std::string>& path) {
  InterceptorState& s = state();
  std::lock_guard guard(s.classLock);
  if (s.*field == path) return;
  s.*field = path;
  updateImplementationsPaths(s);
}

// Returns a copy made under the lock, so the caller can go on using it while another thread sets a
// new location.
std::optional<std::string> path(std::optional<std::string> InterceptorState::*field) {
  InterceptorState& s = state();
  std::lock_guard guard(s.classLock);
  return s.*field;
}

void setDefaultPaths() {
  const std::string origin = "http://" + ORVServerHosts::adScriptHost();
  setPath(&InterceptorState::bannerPath, origin + kBannerScriptPath);
  setPath(&InterceptorState::expandedBannerPath, origin + kExpandedBannerScriptPath);
  setPath(&InterceptorState::interstitialPath, origin + kInterstitialScriptPath);
}

void setAllowed(bool allowed) {
  InterceptorState& s = state();
  std::lock_guard guard(s.classLock);
  s.allowed = allowed;
}

// With the count at 0, a stray -1 gives max(0, -1) = 0, and the next +1 gives 1. Without the floor
// that +1 would only return to 0, and the load behind it would go without interception.
void moveCounter(std::int64_t by) {
  InterceptorState& s = state();
  std::lock_guard guard(s.classLock);
  s.enableCounter = std::max<std::int64_t>(0, s.enableCounter + by);
}

}  // namespace

void ORVMRAIDInterceptor::initialize() {
  static std::once_flag once;
  // The locations are in place before the class is registered, so a request can't be claimed with
  // none set. The block uses the file's own helpers because the public operations call initialize,
  // and entering the same once_flag again from inside would deadlock. Other threads wait here
  // until the block is done.
  std::call_once(once, [] {
    setDefaultPaths();
    NSURLProtocol::registerClass<ORVMRAIDInterceptor>();
    setAllowed(true);
  });
}

void ORVMRAIDInterceptor::allow() {
  initialize();
  setAllowed(true);
}

void ORVMRAIDInterceptor::disallow() {
  // Initialising has to come first: it ends by allowing, so if it ran after setAllowed(false) it
  // would undo a disallow that was the first use of the class.
  initialize();
  setAllowed(false);
}

bool ORVMRAIDInterceptor::isAllowed() {
  initialize();
  // Taken only after initialize has returned, since its helpers lock the same mutex on first use.
  std::lock_guard guard(state().classLock);
  return state().allowed;
}

void ORVMRAIDInterceptor::enableCanInitWithRequest() {
  initialize();
  moveCounter(+1);
}

void ORVMRAIDInterceptor::disableCanInitWithRequest() {
  initialize();
  moveCounter(-1);
}

void ORVMRAIDInterceptor::resetCanInitWithRequestCounter() {
  initialize();
  std::lock_guard guard(state().classLock);
  state().enableCounter = 0;
}

std::int64_t ORVMRAIDInterceptor::canInitWithRequestCounter() {
  initialize();
  std::lock_guard guard(state().classLock);
  return state().enableCounter;
}

bool ORVMRAIDInterceptor::canInitWithRequestIsEnabled() {
  initialize();
  {
    // The inner scope releases the lock before the stash is asked, so no lock of the stash is ever
    // taken under this one.
    std::lock_guard guard(state().classLock);
    if (!state().allowed || state().enableCounter == 0) return false;
  }
  return ORVAdURLStash::hasStashedURLs();
}

void ORVMRAIDInterceptor::setBannerImplementationPath(const std::optional<std::string>& location) {
  // Without this call first, a location set as the first use of the class would later be
  // overwritten by the defaults.
  initialize();
  setPath(&InterceptorState::bannerPath, location);
}

void ORVMRAIDInterceptor::setExpandedBannerImplementationPath(const std::optional<std::string>& location) {
  initialize();
  setPath(&InterceptorState::expandedBannerPath, location);
}

void ORVMRAIDInterceptor::setInterstitialImplementationPath(const std::optional<std::string>& location) {
  initialize();
  setPath(&InterceptorState::interstitialPath, location);
}

std::optional<std::string> ORVMRAIDInterceptor::bannerImplementationPath() {
  initialize();
  return path(&InterceptorState::bannerPath);
}

std::optional<std::string> ORVMRAIDInterceptor::expandedBannerImplementationPath() {
  initialize();
  return path(&InterceptorState::expandedBannerPath);
}

std::optional<std::string> ORVMRAIDInterceptor::interstitialImplementationPath() {
  initialize();
  return path(&InterceptorState::interstitialPath);
}

void ORVMRAIDInterceptor::resetToDefaultPaths() {
  initialize();
  setDefaultPaths();
}

bool ORVMRAIDInterceptor::urlIsAnImplementationPath(const NSURLPtr& url) {
  initialize();
  if (!url) return false;
  std::lock_guard guard(state().classLock);
  // The full text must match, so a script location with a query added to it does not count as one.
  return state().implementationPaths.contains(url->absoluteString());
}
