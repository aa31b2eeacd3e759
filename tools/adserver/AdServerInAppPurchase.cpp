/*
 * Fills the purchase fixture with a product, a quantity and the report templates, and builds a
 * template that reports to this server. The three texts land inside script string literals, so
 * each is escaped before it is put in.
 */
#include "tools/adserver/AdServerInAppPurchase.h"

namespace {

// What a script string literal may hold of a text.
std::string scriptEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    // Written as an escape so that a text holding "</script>" can't end the script element; the
    // script still reads it as "<".
    if (c == '<') {
      escaped += "\\u003c";
      continue;
    }
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string inAppPurchaseReportTemplate() {
  std::string url = std::string("{{HTTP_ORIGIN}}") + kInAppPurchaseReportPath + "?";
  const char* macros[] = {"sku",        "quantity",  "status",     "sessionid", "appid",
                          "appversion", "osversion", "sdkversion", "timestamp"};
  // Gives "sku=@sku@&quantity=@quantity@&" and so on; the last "&" joins the "unknown" parameter,
  // whose macro is not in the list.
  for (const char* macro : macros) url += std::string(macro) + "=@" + macro + "@&";
  return url + "unknown=@notamacro@";
}

AdServer::Response inAppPurchaseAd(const std::string& productID, const std::string& quantity,
                                   const std::vector<std::string>& reportTemplates) {
  std::string reportURLs;
  // One space is the only separator between templates, so a template can't hold a space itself.
  for (const auto& reportTemplate : reportTemplates) reportURLs += (reportURLs.empty() ? "" : " ") + reportTemplate;
  return AdServer::htmlAd("in-app-purchase.html", {{"{{PRODUCT_ID}}", scriptEscaped(productID)},
                                                   {"{{QUANTITY}}", scriptEscaped(quantity)},
                                                   {"{{REPORT_URLS}}", scriptEscaped(reportURLs)}});
}
