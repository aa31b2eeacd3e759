/*
 * Each path is compared whole: the controller page is built from its fixture at every request, a
 * report gets an empty 204, and other paths yield nullopt.
 */
#include "tools/adserver/AdServerActivity.h"

#include "tools/adserver/AdServerText.h"

std::optional<AdServer::Response> adServerActivityAnswer(const AdServer::Request& request) {
  if (request.path == kOPMControllerPagePath) {
    return AdServer::Response::text(
        replacingAll(adServerFixture("opm-controller.html"), "{{REPORT_PATH}}", kOPMActivityReportPath),
        "text/html; charset=utf-8");
  }
  if (request.path == kOPMActivityReportPath) return AdServer::noContent();
  return std::nullopt;
}
