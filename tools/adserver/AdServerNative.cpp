/*
 * Builds native ads in layers and answers the paths they point to. An ad's JSON takes in its image
 * and tracking objects, nativeAdConfigurationJSON wraps the ad in a list, and nativeAdCreative
 * puts that text into an HTML creative as the info of an app event. The server's placeholders pass
 * through all layers and are filled in when the ad is served.
 */
#include "tools/adserver/AdServerNative.h"

#include "tools/adserver/AdServerText.h"

namespace {

AdServer::Response picture(const std::string& fixture) { return AdServer::Response::text(adServerFixture(fixture), "image/png"); }

std::string trackingJSON() {
  // The paths are written out here and repeat constants of this header and of AdServer.h, so both
  // must change together. Ad 3 names two impression pings, "/native/imp?ad=3&n=1" and the same
  // with "n=2".
  return R"({"orvane_click_tracking_url": "{{HTTP_ORIGIN}}/pagead/click?native={{AD_ID}}",)"
         R"( "third_party_click_tracking_urls": ["{{HTTP_ORIGIN}}/native/third-party-click?ad={{AD_ID}}"],)"
         R"( "impression_tracking_urls": ["{{HTTP_ORIGIN}}/native/imp?ad={{AD_ID}}&n=1",)"
         R"( "{{HTTP_ORIGIN}}/native/imp?ad={{AD_ID}}&n=2"],)"
         R"( "click_actions": [{"type": "open", "url": "{{HTTP_ORIGIN}}/landing?native={{AD_ID}}"}]})";
}

// For the logo path this gives {"url": "{{HTTP_ORIGIN}}/native/logo.png"}.
std::string imageJSON(const std::string& path) { return R"({"url": "{{HTTP_ORIGIN}})" + path + R"("})"; }

}  // namespace

AdServer::Response nativeAdCreative(const std::optional<std::string>& eventName, const std::optional<std::string>& info) {
  std::string event = "null";
  // Without a name the event stays the bare word null and the info is ignored; a name without info
  // sends an empty string.
  if (eventName) event = "{\"name\": " + jsonQuoted(*eventName) + ", \"info\": " + jsonQuoted(info.value_or("")) + "}";
  return AdServer::htmlAd("native-ad.html", {{"{{NATIVE_EVENT}}", event}});
}

AdServer::Response nativeAdCreative(const std::string& configurationJSON) {
  // Two arguments select the overload above, which quotes the configuration once more: it travels
  // as a string holding JSON, not as a nested object.
  return nativeAdCreative(std::string("native_ad_content"), configurationJSON);
}

// The ad is inserted as it stands, so it must be a complete JSON object.
std::string nativeAdConfigurationJSON(const std::string& adJSON) { return R"({"ads": [)" + adJSON + "]}"; }

std::string nativeContentAdJSON(const std::string& imagePath, const std::string& logoPath) {
  // "template_id" is a number here but a string in the app-install ad, so a client meets both
  // forms.
  return R"({"type": "native", "template_id": 1, "headline": "Loopback headline {{AD_ID}}",)"
         R"( "body": "A body of the loopback content ad.", "call_to_action": "Read more",)"
         R"( "attribution": "Loopback Advertiser", "image": )" +
         imageJSON(imagePath) + R"(, "secondary_image": )" + imageJSON(logoPath) +
         R"(, "tracking_urls_and_actions": )" + trackingJSON() + "}";
}

std::string nativeAppInstallAdJSON(const std::string& imagePath, const std::string& iconPath) {
  return R"({"type": "native", "template_id": "2", "headline": "Loopback App {{AD_ID}}",)"
         R"( "body": "An app of the loopback server.", "call_to_action": "Install",)"
         R"( "store": "Loopback Store", "price": "Free", "rating": 4.5, "image": )" +
         imageJSON(imagePath) + R"(, "app_icon": )" + imageJSON(iconPath) +
         R"(, "tracking_urls_and_actions": )" + trackingJSON() + "}";
}

std::optional<AdServer::Response> adServerNativeAnswer(const std::string& path) {
  if (path == kNativeClickScriptPath) {
    return AdServer::Response::text(adServerFixture("native-click-handler.js"), "application/javascript");
  }
  if (path == kNativeImagePath) return picture("native-image.png");
  if (path == kNativeIconPath) return picture("native-icon.png");
  if (path == kNativeLogoPath) return picture("native-logo.png");
  if (path == kNativeUndecodableImagePath) return AdServer::Response::text("these bytes are no picture", "image/png");
  if (path == kNativeMissingImagePath) return AdServer::status(404);
  // These pings need no content in return; the status and its reason phrase are set together to
  // make the empty text a 204.
  if (path == kNativeClickReportPath || path == kNativeImpressionPath || path == kNativeThirdPartyClickPath) {
    AdServer::Response none = AdServer::Response::text("");
    none.status = 204;
    none.reason = "No Content";
    return none;
  }
  return std::nullopt;
}
