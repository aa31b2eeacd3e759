#pragma once
// Mediation answers of the loopback ad server: a JSON body that the client
// takes for a mediation response (the "X-Orma-Mediation" header with a JSON
// content type). Like every ad answer, "{{HTTP_ORIGIN}}", "{{HTTPS_ORIGIN}}"
// and "{{AD_ID}}" in the body are filled in when it is served, so ping
// templates can point back at this server.

#include <string>

#include "tools/adserver/AdServer.h"

// The JSON text as a mediation response, whatever it holds.
AdServer::Response adServerMediationResponse(const std::string& json);
// The mediation response of the fixture "mediation-NAME.json"; a 404 for a
// name without a fixture.
AdServer::Response adServerMediationFixture(const std::string& name);
