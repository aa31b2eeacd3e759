/*
 * Flattens a search query and its styling into text parameters on an ordinary ORVRequest. Colours
 * become hex text, enumerated values become words through small tables, and unset optional values
 * are left out. The private subclass keeps the solid background and the gradient mutually
 * exclusive when its two background setters are used.
 */
#include "ads/slot/ORVSearchRequest.h"

#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<ORVSearchRequest> ORVSearchRequest::init() { return ORVSearchRequestPrivate::init(); }

std::optional<std::string> ORVSearchRequest::hexStringFromColor(const UIColorPtr& color) {
  if (!color) return std::nullopt;
  // Truncated toward zero, so a component of 0.5 reads 7f.
  auto byte = [](double component) { return static_cast<unsigned>(component * 255); };
  return stringWithFormat("#%02x%02x%02x", byte(color->red()), byte(color->green()), byte(color->blue()));
}

// The bound check makes an unknown value an empty text, which request() then leaves out: 3 gives
// "solid", 4 gives "".
std::string ORVSearchRequest::getBorderTypeString(unsigned long borderType) {
  static const char* const kTexts[] = {"none", "dashed", "dotted", "solid"};
  return borderType < std::size(kTexts) ? kTexts[borderType] : "";
}

std::string ORVSearchRequest::getCallButtonTypeString(unsigned long callButtonColor) {
  static const char* const kTexts[] = {"light", "medium", "dark"};
  return callButtonColor < std::size(kTexts) ? kTexts[callButtonColor] : "";
}

std::shared_ptr<ORVRequest> ORVSearchRequest::request() const {
  auto request = ORVRequest::request();
  auto parameters = NSMutableDictionary::dictionary();
  auto put = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) parameters->setObjectForKey(NSStr(*value), key);
  };
  auto putNonEmpty = [&](std::string_view key, const std::string& value) {
    if (!value.empty()) parameters->setObjectForKey(NSStr(value), key);
  };
  put("q", query_);
  put("bgcolor", hexStringFromColor(backgroundColor_));
  put("gradientfrom", hexStringFromColor(gradientFrom_));
  put("gradientto", hexStringFromColor(gradientTo_));
  put("hcolor", hexStringFromColor(headerColor_));
  put("dcolor", hexStringFromColor(descriptionTextColor_));
  put("acolor", hexStringFromColor(anchorTextColor_));
  put("font", fontFamily_);
  // Numbers have no unset state, so an untouched size is sent as "0". Likewise the default border
  // type 0 sends "none" and the default call button 0 sends "light".
  put("headersize", std::to_string(headerTextSize_));
  put("bcolor", hexStringFromColor(borderColor_));
  putNonEmpty("btype", getBorderTypeString(borderType_));
  put("bthick", std::to_string(borderThickness_));
  put("channel", customChannels_);
  putNonEmpty("callbuttoncolor", getCallButtonTypeString(callButtonColor_));
  // Registers the dictionary as the new request's own extras, from where ORVRequest::parameters()
  // sends it under "extras".
  request->setAdditionalParameters(parameters);
  return request;
}

void ORVSearchRequestPrivate::setBackgroundSolid(const UIColorPtr& color) {
  setBackgroundColor(color);
  setGradientFrom(nullptr);
  setGradientTo(nullptr);
}

// Both colours are needed; if either is missing the call changes nothing, and an earlier solid
// background or gradient stays.
void ORVSearchRequestPrivate::setBackgroundGradientFromToColor(const UIColorPtr& from, const UIColorPtr& to) {
  if (!from || !to) return;
  setBackgroundColor(nullptr);
  setGradientFrom(from);
  setGradientTo(to);
}
