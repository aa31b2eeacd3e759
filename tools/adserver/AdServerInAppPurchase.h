#pragma once
// Ads that offer an in-app purchase (fixture "in-app-purchase.html"): the
// creative's buy() asks the client to purchase the product and to report
// the outcome to its reporting URL templates. The templates may use
// "{{HTTP_ORIGIN}}"; kInAppPurchaseReportPath on this server records the
// reports like any other request.

#include <string>
#include <vector>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kInAppPurchaseReportPath = "/iap/report";

// A reporting template on this server carrying every macro the client
// fills in, as query parameters of the same names.
std::string inAppPurchaseReportTemplate();

AdServer::Response inAppPurchaseAd(const std::string& productID, const std::string& quantity,
                                   const std::vector<std::string>& reportTemplates);
