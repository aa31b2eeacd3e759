// The opener's mail and message composers, filled in from "mailto:" and
// "sms:" addresses.
#include <string_view>

#include "ads/foundation/ORVURLAdditions.h"
#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVOpener.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UIApplication.h"

namespace {

// Only the lengths of these prefixes are used, 7 and 4 characters. The address is not compared
// with them, so the caller has to pick the composer that fits the scheme.
constexpr std::string_view kMailtoPrefix = "mailto:";
constexpr std::string_view kSmsPrefix = "sms:";
constexpr double kComposerRetryDelay = 0.25;

struct ComposerAddress {
  std::string recipients;
  // Starts as an empty dictionary, so the openers can dereference it without a test, also when
  // there is no query or the parser returns null.
  std::shared_ptr<NSDictionary> parameters = NSDictionary::dictionary();
};

// The part after the scheme up to the first "?", and the query's parameters
// (lower-case keys) when there is a "?".
ComposerAddress splitAddress(const NSURL& url, std::size_t schemeLength) {
  const std::string& text = url.absoluteString();
  // The length test keeps substr from throwing on an address shorter than the prefix. For
  // "sms:11,22?body=Hi" the rest is "11,22?body=Hi", the "?" is at 5, and the recipients become
  // "11,22".
  std::string rest = text.size() > schemeLength ? text.substr(schemeLength) : "";
  ComposerAddress address;
  const auto question = rest.find('?');
  if (question == std::string::npos) {
    address.recipients = rest;
    return address;
  }
  address.recipients = rest.substr(0, question);
  if (auto parameters = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(url, true)) {
    address.parameters = parameters;
  }
  return address;
}

std::string composerTextParameter(const NSDictionary& parameters, std::string_view key) {
  auto value = std::dynamic_pointer_cast<NSString>(parameters.objectForKey(key));
  // A missing or non-string value becomes "", which splitComposerList() in turn makes an empty
  // list.
  return value ? value->str() : "";
}

std::vector<std::string> splitComposerList(const std::string& text) {
  std::vector<std::string> pieces;
  // Without this test the loop would return one empty piece for an empty text.
  if (text.empty()) return pieces;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // For "11,22" the first pass cuts 2 characters at 0 and moves start to 3. The second finds no
    // comma, so the count is huge and substr stops at the end, giving "22". Empty pieces stay:
    // "a,,b" gives "a", "" and "b".
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

void ORVOpener::openEmailComposer(const NSURLPtr& url) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr) || presenterShowsAScreen()) return;
  // Where no mail can be sent nothing is shown, and nothing counts.
  auto composer = MFMailComposeViewController::init();
  if (!composer) return;
  const auto address = splitAddress(*url, kMailtoPrefix.size());
  composer->setMailComposeDelegate(self<ORVOpener>());
  composer->setToRecipients({address.recipients});
  composer->setCcRecipients(splitComposerList(composerTextParameter(*address.parameters, "cc")));
  composer->setBccRecipients(splitComposerList(composerTextParameter(*address.parameters, "bcc")));
  composer->setSubject(composerTextParameter(*address.parameters, "subject"));
  // The false marks the body as plain text, so markup in the address is not rendered.
  composer->setMessageBody(composerTextParameter(*address.parameters, "body"), false);
  composer->setModalTransitionStyle(UIModalTransitionStyleCoverVertical);
  presentComposerController(composer);
}

void ORVOpener::openSmsComposer(const NSURLPtr& url) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr) || presenterShowsAScreen()) return;
  auto composer = MFMessageComposeViewController::init();
  if (!composer) return;
  const auto address = splitAddress(*url, kSmsPrefix.size());
  composer->setMessageComposeDelegate(self<ORVOpener>());
  composer->setRecipients(splitComposerList(address.recipients));
  composer->setBody(composerTextParameter(*address.parameters, "body"));
  composer->setModalTransitionStyle(UIModalTransitionStyleCoverVertical);
  presentComposerController(composer);
}

void ORVOpener::presentComposerController(const std::shared_ptr<UIViewController>& composer) {
  // The gate is asked again here, and on each retry, because a retry comes through the top of this
  // method. The wait thus ends when the gate refuses, when the ad's screen has appeared, or when
  // the controller is gone, which leaves no presenter below.
  if (!shouldPerformOpenAction() || !composer) return;
  auto screen = std::dynamic_pointer_cast<ORVAdScreenProtocol>(viewController());
  if (screen && !screen->viewDidAppear()) {
    // A composer presented before the ad's screen is up would be lost.
    auto self = this->self<ORVOpener>();
    // The block holds the opener and the composer, as nothing else here keeps the filled-in
    // composer alive between tries.
    performAfterDelay(self, "presentComposerController:", kComposerRetryDelay,
                      [self, composer] { self->presentComposerController(composer); });
    return;
  }
  auto presenter = this->presenter();
  // The openers tested this already, but another screen may have come up during the wait.
  if (!presenter || presenterShowsAScreen()) return;
  presenter->presentViewController(composer, true);
  // Without a presenting controller the composer was not taken up, so no click is counted.
  if (!composer->presentingViewController()) return;
  auto application = UIApplication::sharedApplication();
  if (application->isStatusBarHidden()) application->setStatusBarHidden(true);
  didOpenExternalApp();
}
