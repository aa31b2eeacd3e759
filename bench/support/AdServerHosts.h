#pragma once

class AdServer;

// Points every host the ads client asks at the loopback ad server and trusts
// its certificate.
void pointAdsClientAt(const AdServer& server);
