#pragma once
// Transport tests use the loopback server that the ad server tool is built
// on; the server itself carries no test framework.

#include "tools/adserver/LoopbackHTTPServer.h"

using HTTPTestServer = LoopbackHTTPServer;
