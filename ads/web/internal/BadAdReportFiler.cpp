/*
 * Keeps one replaceable filer for the process, built empty on first use and tested at each report,
 * so a change applies from the next report.
 */
#include "ads/web/internal/BadAdReportFiler.h"

#include "ads/foundation/ORVBadAdUtil.h"

namespace {

std::function<void(const std::string&)>& filer() {
  static std::function<void(const std::string&)> replacement;
  return replacement;
}

}  // namespace

void fileBadAdReport(const std::string& text) {
  if (filer()) return filer()(text);
  ORVBadAdUtil::sharedInstance()->reportBadAd(text);
}

void setBadAdReportFiler(std::function<void(const std::string&)> replacement) { filer() = std::move(replacement); }
