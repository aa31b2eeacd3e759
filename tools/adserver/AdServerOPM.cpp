/*
 * Builds ad answers from HTML fixtures by filling in placeholders, then adds the response headers
 * each kind of ad needs. The two app-event ads share one builder and differ only in their fixture,
 * and each ad built here passes through the step that adds the manual impression header. The query
 * reader at the end is separate: it works on a request's target alone and keeps no state.
 */
#include "tools/adserver/AdServerOPM.h"

#include "tools/adserver/AdServerText.h"

namespace {

AdServer::Response withManualImpressions(AdServer::Response response) {
  // Both double-braced parts go into the header value as they stand; nothing here fills them in.
  response.headers.emplace_back("X-Orma-Manual-Tracking-Urls",
                                std::string("{{HTTP_ORIGIN}}") + kManualImpressionPath + "?ad={{AD_ID}}");
  return response;
}

std::string eventsJSON(const std::vector<AdServerAppEvent>& events) {
  std::string json = "[";
  for (const auto& event : events) {
    // More than one character means an event already follows the bracket, so the first event gets
    // no comma and an empty list gives "[]".
    if (json.size() > 1) json += ",";
    json += "{\"name\":" + jsonQuoted(event.name);
    if (event.info) json += ",\"info\":" + jsonQuoted(*event.info);
    json += "}";
  }
  return json + "]";
}

// The creative of the fixture with the app-event script in its page.
AdServer::Response appEventCreative(const std::string& fixture, const std::vector<AdServerAppEvent>& events) {
  return withManualImpressions(AdServer::htmlAd(fixture, {{"{{APP_EVENT_SCRIPT}}", adServerFixture("opm-app-events.js")},
                                                          {"{{APP_EVENTS}}", eventsJSON(events)}}));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    // Only a percent sign followed by two hex digits is decoded: "%2F" gives 2 * 16 + 15 = 47, a
    // slash. Anything else, such as "%4" or "%zz", is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && (high = hexDigit(text[i + 1])) >= 0 &&
        (low = hexDigit(text[i + 2])) >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

AdServer::Response opmAppEventAd(const std::vector<AdServerAppEvent>& events) {
  return appEventCreative("opm-app-event.html", events);
}

AdServer::Response opmAppEventInterstitial(const std::vector<AdServerAppEvent>& events) {
  return appEventCreative("opm-app-event-interstitial.html", events);
}

AdServer::Response opmSizedAd(const std::string& size) {
  // "300x250" is cut at the first "x" into 300 and 250.
  const std::size_t separator = size.find('x');
  AdServer::Response response = withManualImpressions(AdServer::htmlAd(
      "opm-sized.html", {{"{{WIDTH}}", size.substr(0, separator)}, {"{{HEIGHT}}", size.substr(separator + 1)}}));
  response.headers.emplace_back("X-Orma-Ad-Size", size);
  return response;
}

AdServer::Response opmRawHTMLAd() {
  AdServer::Response response = withManualImpressions(AdServer::htmlAd("opm-raw.html"));
  response.headers.emplace_back("X-Orma-Custom-Rendering-Allowed", "1");
  return response;
}

std::string opmRawHTML() { return adServerFixture("opm-raw.html"); }

std::optional<std::string> adServerQueryValue(const AdServer::Request& request, const std::string& key) {
  const std::size_t question = request.target.find('?');
  if (question == std::string::npos) return std::nullopt;
  const std::string query = request.target.substr(question + 1);
  std::size_t start = 0;
  // The last pair ends at the query's size, so start then lands one past it and the loop stops.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // Pairs are split before they are decoded, so an encoded "&" or "=" inside a value cannot
    // break it. The first match wins, and a key without "=" gives an empty string, which differs
    // from an absent key.
    if (percentDecoded(pair.substr(0, equals)) == key) {
      return equals == std::string::npos ? std::string() : percentDecoded(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}
