/*
 * Wraps JSON text as a mediation response, unchecked, or takes it from a named fixture.
 */
#include "tools/adserver/AdServerMediation.h"

#include "tools/adserver/AdServerText.h"

AdServer::Response adServerMediationResponse(const std::string& json) {
  AdServer::Response response = AdServer::Response::text(json, "application/json");
  response.headers.emplace_back("X-Orma-Mediation", "1");
  return response;
}

AdServer::Response adServerMediationFixture(const std::string& name) {
  const std::string fixture = "mediation-" + name + ".json";
  // A name with "/" is never looked up; it ends as a 404, just like a fixture that reads as empty.
  const std::string json = name.find('/') == std::string::npos ? adServerFixture(fixture) : std::string();
  return json.empty() ? AdServer::status(404) : adServerMediationResponse(json);
}
