#include <mutex>

#include "ads/web/ORVMRAIDInterceptor.h"

// Where the interceptor's three scripts come from, as the server says.
namespace {

struct InterceptorSettings {
  std::mutex lock;
  std::optional<std::string> bannerPath;
  std::optional<std::string> interstitialPath;
  std::optional<std::string> expandedBannerPath;
};

InterceptorSettings& settings() {
  static auto* shared = new InterceptorSettings();
  return *shared;
}

std::optional<std::string> read(std::optional<std::string> InterceptorSettings::*field) {
  std::lock_guard guard(settings().lock);
  return settings().*field;
}

void write(std::optional<std::string> InterceptorSettings::*field, const std::optional<std::string>& value) {
  std::lock_guard guard(settings().lock);
  settings().*field = value;
}

}  // namespace

void ORVMRAIDInterceptor::setBannerImplementationPath(const std::optional<std::string>& path) {
  write(&InterceptorSettings::bannerPath, path);
}
void ORVMRAIDInterceptor::setInterstitialImplementationPath(const std::optional<std::string>& path) {
  write(&InterceptorSettings::interstitialPath, path);
}
void ORVMRAIDInterceptor::setExpandedBannerImplementationPath(const std::optional<std::string>& path) {
  write(&InterceptorSettings::expandedBannerPath, path);
}
std::optional<std::string> ORVMRAIDInterceptor::bannerImplementationPath() {
  return read(&InterceptorSettings::bannerPath);
}
std::optional<std::string> ORVMRAIDInterceptor::interstitialImplementationPath() {
  return read(&InterceptorSettings::interstitialPath);
}
std::optional<std::string> ORVMRAIDInterceptor::expandedBannerImplementationPath() {
  return read(&InterceptorSettings::expandedBannerPath);
}
