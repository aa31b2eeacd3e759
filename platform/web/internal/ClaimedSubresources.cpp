#include "platform/web/internal/ClaimedSubresources.h"

#include <cctype>
#include <deque>
#include <map>
#include <mutex>

#include "platform/web/internal/URLProtocolQueryWire.h"

namespace {

// A page may stop before it loads what it was given (and WebKit may answer
// a request from its cache after asking), so claims that are never taken
// would pile up; past a bound the oldest are forgotten.
class ClaimTable {
 public:
  std::string add(ClaimedSubresource claim) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string token = std::to_string(++counter_);
    claims_.emplace(token, std::move(claim));
    order_.push_back(token);
    if (order_.size() > kLimit) {
      claims_.erase(order_.front());
      order_.pop_front();
    }
    return token;
  }

  std::optional<ClaimedSubresource> take(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = claims_.find(token);
    if (it == claims_.end()) return std::nullopt;
    ClaimedSubresource claim = std::move(it->second);
    claims_.erase(it);
    std::erase(order_, token);
    return claim;
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::mutex mutex_;
  unsigned long long counter_ = 0;
  std::map<std::string, ClaimedSubresource> claims_;
  std::deque<std::string> order_;
};

ClaimTable& claimTable() {
  static ClaimTable table;
  return table;
}

std::string addressPrefix() { return std::string(kSubresourceInterceptionScheme) + "://load/"; }

// Kept in the address so that what the page shows of the load (its error
// messages, the engine's inspector) still names the resource.
std::string lastPathComponent(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char c : last) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return "resource";
  }
  return last.empty() ? "resource" : last;
}

// The token is the address's first path segment: x-urlprotocol://load/<token>/<name>.
std::string tokenOf(const std::string& address) {
  const std::string prefix = addressPrefix();
  if (address.compare(0, prefix.size(), prefix) != 0) return {};
  std::size_t end = address.find('/', prefix.size());
  return address.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
}

}  // namespace

std::string addressOfClaim(ClaimedSubresource claim) {
  std::string name = claim.request && claim.request->URL() ? lastPathComponent(claim.request->URL()->absoluteString())
                                                          : "resource";
  return addressPrefix() + claimTable().add(std::move(claim)) + "/" + name;
}

std::optional<ClaimedSubresource> takeClaim(const std::string& address) { return claimTable().take(tokenOf(address)); }
