/*
 * Checks how ORVRequestError builds its errors: the message for a code, and the user information
 * that an HTTP status, a request or an underlying object adds to it. Without other input the code
 * picks a default text, which is stored both as description and as failure reason. A caller's own
 * message or an underlying object replaces that text.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/net/NSURLResponse.h"

namespace {

// Supplies one ordinary parameter and one under the error's own description key, so that a test
// can see which side wins when the keys collide.
struct StubRequest : ORVRequestParameterSource {
  int asked = 0;
  std::shared_ptr<NSDictionary> parameters() override {
    ++asked;
    return NSDictionary::withStringKeys({{"js", NSStr("v")}, {NSLocalizedDescriptionKey, NSStr("replaced")}});
  }
};

TEST(RequestError, DefaultMessagesOfEveryCode) {
  // Codes without a text of their own, here 13 and -1, fall back to the text of code 0. The text
  // of code 4 contains the running system version, so it changes with the simulated 7.1.0.
  const std::pair<long long, const char*> cases[] = {
      {0, "Invalid ad request parameter(s). Check the Xcode console for details."},
      {1, "No ad to show."},
      {2, "A network error occurred."},
      {3, "Server error processing the request."},
      {4, "This device's OS is 7.1.0.It is below the minimum of 5.0."},
      {5, "The Orvane Ad request was unable to be fulfilled before a timeout occurred."},
      {6, "Will not send request because interstitial object has been used."},
      {7, "The mediation response was invalid."},
      {8, "Cannot find an ad network adapter for mediation."},
      {9, "No ad to show from all configured ad networks."},
      {10, "Incompatible ad type requested."},
      {11, "Internal error."},
      {12, "Invalid argument."},
      {13, "Invalid ad request parameter(s). Check the Xcode console for details."},
      {-1, "Invalid ad request parameter(s). Check the Xcode console for details."},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(ORVRequestError::localizedStringForErrorCode(code), std::string("Request Error: ") + text) << code;
  }
}

TEST(RequestError, PlainCodeCarriesOnlyTheMessage) {
  auto error = ORVRequestError::errorWithCode(1);
  EXPECT_EQ(error->domain(), "com.orvane.ads");
  EXPECT_EQ(error->code(), 1);
  EXPECT_EQ(error->userInfo()->count(), 2u);
  EXPECT_EQ(error->localizedDescription(), "Request Error: No ad to show.");
  EXPECT_EQ(error->localizedFailureReason(), "Request Error: No ad to show.");
  EXPECT_EQ(std::string(ORVRequestErrorDomain), "com.orvane.ads");
}

TEST(RequestError, CustomMessageIsUsedUnchanged) {
  // A message passed in does not get the "Request Error: " prefix that default texts carry.
  auto error = ORVRequestError::errorWithCode(2, std::string("Empty ad HTML."));
  EXPECT_EQ(error->localizedDescription(), "Empty ad HTML.");
  EXPECT_EQ(error->localizedFailureReason(), "Empty ad HTML.");
}

TEST(RequestError, HTTPStatusIsAddedFromOne) {
  // Zero and negative values mean that there is no status, so the key is left out entirely.
  EXPECT_FALSE(ORVRequestError::errorWithCode(3, nullptr, 0)->userInfo()->objectForKey("HttpStatus"));
  EXPECT_FALSE(ORVRequestError::errorWithCode(3, nullptr, -4)->userInfo()->objectForKey("HttpStatus"));
  auto error = ORVRequestError::errorWithCode(3, nullptr, 500);
  EXPECT_EQ(error->userInfo()->objectForKey("HttpStatus")->description(),
            "HTTP status 500: " + NSHTTPURLResponse::localizedStringForStatusCode(500));
}

TEST(RequestError, RequestParametersOnlyForInvalidRequests) {
  StubRequest request;
  // For code 0 the request's parameters are merged in after the error's own entries, so "replaced"
  // displaces the default description.
  auto invalid = ORVRequestError::errorWithCode(0, &request);
  EXPECT_EQ(invalid->userInfo()->objectForKey("js")->description(), "v");
  EXPECT_EQ(invalid->localizedDescription(), "replaced");
  // The same request is passed with code 3, and none of its parameters may show up.
  auto server = ORVRequestError::errorWithCode(3, &request);
  EXPECT_FALSE(server->userInfo()->objectForKey("js"));
}

TEST(RequestError, UnderlyingObjects) {
  auto underlying = NSError::errorWithDomain(
      "other", 7, NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr("socket closed")}}));
  // The description comes from the underlying error, not from the default text of code 2.
  auto error = ORVRequestError::errorWithCodeUnderlyingError(2, underlying);
  EXPECT_EQ(error->localizedDescription(), "socket closed");
  EXPECT_EQ(error->underlyingError(), underlying);

  // An object that is no NSError still provides the message through its description, but it is not
  // stored as an underlying error.
  auto notAnError = ORVRequestError::errorWithCodeUnderlyingError(2, NSStr("just text"));
  EXPECT_EQ(notAnError->localizedDescription(), "just text");
  EXPECT_FALSE(notAnError->userInfo()->objectForKey(NSUnderlyingErrorKey));
}

}  // namespace
