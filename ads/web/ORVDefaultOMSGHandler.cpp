/*
 * Carries out the messages common to ad pages, each routed by name to one method that reads its
 * parameters from the arguments. Messages that lack what they need are mostly dropped without an
 * answer. Two of them work on the page that sent them: the openable-URL question is answered by a
 * script notification to it, and closing goes through its view controller. Touches go to one
 * recorder shared by all handlers.
 */
#include "ads/web/ORVDefaultOMSGHandler.h"

#include <cctype>
#include <climits>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVBridgeMessageLimits.h"
#include "ads/web/ORVWebView.h"
#include "platform/services/AudioServices.h"
#include "platform/foundation/ControlCharacterEscapes.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// A local static is built on first use, so a recorder can be installed during the start of the
// program, whatever the order in which other statics are built.
ORVDefaultOMSGHandler::TouchRecorder& touchRecorder() {
  static ORVDefaultOMSGHandler::TouchRecorder recorder;
  return recorder;
}

// Leading blanks, an optional sign and the digits that follow; saturates
// instead of overflowing, as a page can send any number of digits.
long long leadingInteger(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // Just one sign is taken: "-12px" reads as -12, while "+-5" stops at the second sign and reads
  // as 0.
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  unsigned long long value = 0;
  const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    if (value >= limit) return negative ? LLONG_MIN : LLONG_MAX;
  }
  return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// There is always one piece more than there are commas, which is the count the address limit is
// held against.
std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    pieces.push_back(text.substr(start, comma - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

void ORVDefaultOMSGHandler::registerActions() {
  route("httpTrack", "didReceiveTrackHTTPNotification:", &ORVDefaultOMSGHandler::didReceiveTrackHTTPNotification);
  route("log", "didReceiveLogNotification:", &ORVDefaultOMSGHandler::didReceiveLogNotification);
  route("touch", "didReceiveTouchNotification:", &ORVDefaultOMSGHandler::didReceiveTouchNotification);
  route("vibrate", "didReceiveVibrateNotification:", &ORVDefaultOMSGHandler::didReceiveVibrateNotification);
  route("canOpenURLs", "didReceiveCanOpenURLsNotification:",
        &ORVDefaultOMSGHandler::didReceiveCanOpenURLsNotification);
  route("close", "didReceiveCloseNotification:", &ORVDefaultOMSGHandler::didReceiveCloseNotification);
}

// Parameters from a page arrive as text, but a number object is accepted as well. A missing
// dictionary, a missing key or a value of another type gives the default.
long long ORVDefaultOMSGHandler::integerForKeyFromDictionaryWithDefaultValue(std::string_view key,
                                                                            const NSDictionary* dictionary,
                                                                            long long defaultValue) {
  if (!dictionary) return defaultValue;
  id value = dictionary->objectForKey(key);
  if (auto text = std::dynamic_pointer_cast<NSString>(value)) return leadingInteger(text->str());
  if (auto number = std::dynamic_pointer_cast<NSNumber>(value)) return number->integerValue();
  return defaultValue;
}

// Replaces the recorder for every handler at once; an empty function removes it.
void ORVDefaultOMSGHandler::setTouchRecorder(TouchRecorder recorder) { touchRecorder() = std::move(recorder); }

void ORVDefaultOMSGHandler::didReceiveTrackHTTPNotification(const ORVActionArguments& arguments) {
  if (auto url = parameter(arguments, "u")) pingTrackingURL(NSURL::URLWithString(*url));
}

// A message without "string" still writes a line, with "(null)" as its text.
void ORVDefaultOMSGHandler::didReceiveLogNotification(const ORVActionArguments& arguments) {
  // One line, whatever the page sent: its line breaks cannot forge the next.
  NSLog("%@", escapedAsOneLine(parameter(arguments, "string").value_or("(null)")));
}

void ORVDefaultOMSGHandler::didReceiveTouchNotification(const ORVActionArguments& arguments) {
  // Without a note the dictionary is null and all three values become -1. A page that sends
  // "tx=abc" is recorded with x as 0 instead, because its text is present but has no digits.
  const NSDictionary* parameters = arguments.note ? arguments.note->parameters().get() : nullptr;
  long long x = integerForKeyFromDictionaryWithDefaultValue("tx", parameters, -1);
  long long y = integerForKeyFromDictionaryWithDefaultValue("ty", parameters, -1);
  long long duration = integerForKeyFromDictionaryWithDefaultValue("td", parameters, -1);
  // The recorder is copied before the call, so it may install another one while it runs. Calling
  // an empty function would throw, hence the test.
  if (auto recorder = touchRecorder()) recorder(x, y, duration);
}

void ORVDefaultOMSGHandler::didReceiveVibrateNotification(const ORVActionArguments&) {
  AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
}

void ORVDefaultOMSGHandler::didReceiveCanOpenURLsNotification(const ORVActionArguments& arguments) {
  auto urls = parameter(arguments, "urls");
  auto page = std::dynamic_pointer_cast<ORVScriptEvaluating>(arguments.webView);
  // Without a page that can run scripts there is nowhere to send the answer, so the device is not
  // asked at all.
  if (!urls || !page) return;
  const auto addresses = splitAtCommas(*urls);
  // All the addresses travel in a single parameter, so the limit on a message's parameters does
  // not bound them and they need a limit of their own. Exactly 100 are answered; with 101 the page
  // gets no notification, not even a partial one.
  if (addresses.size() > kORVMostAddressesAskedAbout) {
    ORVMacros::pubLog(stringWithFormat("A page asked about %lu addresses at once and was not answered: at most %lu.",
                                       static_cast<unsigned long>(addresses.size()),
                                       static_cast<unsigned long>(kORVMostAddressesAskedAbout)));
    return;
  }
  auto answer = NSMutableDictionary::dictionary();
  for (const auto& [url, openable] : ORVDevice::currentDevice()->canOpenURLs(addresses)) {
    // The answer is keyed by address, so an address the page repeated appears in it once.
    answer->setObjectForKey(NSNumber::numberWithBool(openable), url);
  }
  // The answer goes to the asking page alone, after every address has been looked up.
  ORVNotificationCenter::postJSNotification("openableURLs", answer, page);
}

void ORVDefaultOMSGHandler::didReceiveCloseNotification(const ORVActionArguments& arguments) {
  auto webView = std::dynamic_pointer_cast<ORVWebView>(arguments.webView);
  if (!webView) return;
  // A page whose controller is not an ad screen has no screen to give up, so its message does
  // nothing.
  if (auto screen = std::dynamic_pointer_cast<ORVAdScreenProtocol>(webView->viewController())) {
    screen->relinquishScreen();
  }
}
