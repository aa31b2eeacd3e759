/*
 * Covers what a slot does when its ad is clicked and when its tracking URLs are pinged. A click
 * URL passes through the slot, which counts the click for the application and for the ad on
 * display, may ask the signal encoder for a parameter, and returns the URL to open. The encoder
 * and the application's counters are shared by the whole process, so the fixture installs and
 * removes the one, and the tests measure the other as a difference. The ping tests use a local web
 * server and compare the paths it was asked for.
 */
#include <gtest/gtest.h>

#include <set>

#include "ads/foundation/ORVApplication.h"
#include "ads/slot/ORVSignals.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/ads/slot/SlotTestOwner.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"

namespace {

// Answers click parameters as told and remembers what it was asked.
class ScriptedEncoder : public ORVSignalEncoder {
 public:
  void setSDKVersion(const std::string&) override {}
  bool fillRequestParameter(std::string&) override { return false; }
  bool fillClickParameter(const std::string& clickIdentifier, std::string& parameter) override {
    asked.push_back(clickIdentifier);
    // The text is filled in even when the answer is false. The case of a declining encoder
    // therefore shows that the return value decides whether the URL is extended, not the presence
    // of a text.
    parameter = "sg1";
    return answer;
  }
  void recordTouch(long long, long long, long long) override {}

  bool answer = true;
  std::vector<std::string> asked;
};

// A counter that does not exist yet reads as 0, so before and after values can be subtracted even
// for the first click in the process.
long long clickCounterValue(const std::shared_ptr<ORVStatisticDictionary>& statistics, const char* key) {
  auto number = as<NSNumber>(statistics->objectForKey(key));
  return number ? number->longLongValue() : 0;
}

class SlotClicks : public ::testing::Test {
 protected:
  // The encoder is installed for the process as a whole. The ad is new, so its statistics hold no
  // clicks from an earlier test.
  void SetUp() override {
    ORVSetSignalEncoder(encoder);
    slot = ORVSlot::initWithFrame(CGRectZero);
    slot->setAd(std::make_shared<ORVAd>());
  }
  // Takes the encoder out again so that it does not answer for slots of later tests.
  void TearDown() override { ORVSetSignalEncoder(nullptr); }

  // No value removes the setting, while an empty text is stored as such. The cases need both,
  // since the two are different inputs that lead to the same built-in domains.
  void setAdDomains(const std::optional<std::string>& domains) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (domains) {
      defaults->setObjectForKey(NSStr(*domains), "as_domains");
    } else {
      defaults->removeObjectForKey("as_domains");
    }
  }

  // Declared first, so it is in place before the encoder and the slot are made and goes after
  // them.
  TemporaryHome home;
  std::shared_ptr<ScriptedEncoder> encoder = std::make_shared<ScriptedEncoder>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotClicks, ClickURLsAreCountedAndAnnotatedOnlyWhereTheyShouldBe) {
  // Counting and annotating are separate decisions, hence separate expectations: a click on a
  // foreign host is counted although the encoder is not asked.
  struct Case {
    const char* name;
    std::optional<std::string> adDomains;
    bool encoderAnswer;
    const char* url;
    bool counted;
    const char* returned;
    bool encoderAsked;
  };
  // The scheme decides the counting: web addresses count, "omsg:" and "about:" do not. The encoder
  // is asked when "ai" has a value and the host ends in one of the ad domains. So "x.other.test"
  // matches the second item of ".ads.test,.other.test", and its URL gains "&sg1". An empty item,
  // as after the comma in ".ads.test,", has to be passed over, because an empty suffix would fit
  // any host.
  const Case cases[] = {
      {"bridge message", std::nullopt, true, "omsg://click?ai=1", false, "omsg://click?ai=1", false},
      {"blank page", std::nullopt, true, "about:blank", false, "about:blank", false},
      {"no query", std::nullopt, true, "https://ad.orvane.com/aclk", true, "https://ad.orvane.com/aclk", false},
      {"foreign host", std::nullopt, true, "https://shop.example/c?ai=77", true, "https://shop.example/c?ai=77",
       false},
      {"empty click id", std::nullopt, true, "https://ad.orvane.com/c?ai=", true, "https://ad.orvane.com/c?ai=",
       false},
      {"ad server", std::nullopt, true, "https://ad.orvane.com/c?ai=77", true, "https://ad.orvane.com/c?ai=77&sg1",
       true},
      {"encoder declines", std::nullopt, false, "https://ad.orvane.com/c?ai=77", true,
       "https://ad.orvane.com/c?ai=77", true},
      {"empty setting uses the built-in domains", "", true, "https://ad.orvane.com/c?ai=77", true,
       "https://ad.orvane.com/c?ai=77&sg1", true},
      {"configured domains replace the built-in ones", ".ads.test,.other.test", true,
       "https://ad.orvane.com/c?ai=77", true, "https://ad.orvane.com/c?ai=77", false},
      {"configured domain", ".ads.test,.other.test", true, "http://x.other.test/c?ai=77", true,
       "http://x.other.test/c?ai=77&sg1", true},
      {"suffixes are case-sensitive", ".ads.test", true, "http://x.ADS.test/c?ai=77", true,
       "http://x.ADS.test/c?ai=77", false},
      {"an empty item matches no host", ".ads.test,", true, "http://shop.example/c?ai=77", true,
       "http://shop.example/c?ai=77", false},
  };
  const auto& application = ORVApplication::sharedApplication()->statistics();
  for (const Case& c : cases) {
    setAdDomains(c.adDomains);
    encoder->answer = c.encoderAnswer;
    encoder->asked.clear();
    // A new ad starts each case with empty statistics, so its "pcc" can be compared with 1 or 0
    // directly. The application's "pclick" keeps growing through the table, so there the
    // difference is taken.
    slot->setAd(std::make_shared<ORVAd>());
    auto clicksBefore = clickCounterValue(application, "pclick");

    auto returned = slot->updateStatsAndReturnSpamClickURL(NSURL::URLWithString(c.url));
    ASSERT_TRUE(returned) << c.name;
    EXPECT_EQ(returned->absoluteString(), c.returned) << c.name;
    EXPECT_EQ(clickCounterValue(application, "pclick") - clicksBefore, c.counted ? 1 : 0) << c.name;
    const auto& statistics = slot->ad()->statistics();
    EXPECT_EQ(clickCounterValue(statistics, "pcc"), c.counted ? 1 : 0) << c.name;
    EXPECT_EQ(statistics->objectForKey("tclickcurr") != nullptr, c.counted) << c.name;
    // Checks both that the encoder was asked once at most and that it was given the bare value of
    // "ai", without the key.
    EXPECT_EQ(encoder->asked, c.encoderAsked ? std::vector<std::string>{"77"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(SlotClicks, TheImpressionTicketOfAClickIsKept) {
  // What follows "/aclk/" in the path is stored as the ticket, here "T1/T2"; the query is not part
  // of it.
  slot->updateStatsAndReturnSpamClickURL(NSURL::URLWithString("https://ad.orvane.com/aclk/T1/T2?x=1"));
  auto ticket = slot->ad()->statistics()->objectForKey("pit");
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->description(), "T1/T2");

  // Without a new ad, the ticket of the first click would still be in the statistics and hide
  // whether the second URL had stored one.
  slot->setAd(std::make_shared<ORVAd>());
  slot->updateStatsAndReturnSpamClickURL(NSURL::URLWithString("https://ad.orvane.com/c"));
  EXPECT_EQ(slot->ad()->statistics()->objectForKey("pit"), nullptr);
}

TEST_F(SlotClicks, AClickWithoutAnAdOnDisplayIsStillCounted) {
  // With no ad there are no ad statistics to write to, but the application's count and the
  // encoder's parameter do not depend on one.
  slot->setAd(nullptr);
  const auto& application = ORVApplication::sharedApplication()->statistics();
  auto before = clickCounterValue(application, "pclick");
  auto url = NSURL::URLWithString("https://ad.orvane.com/c?ai=5");
  EXPECT_EQ(slot->updateStatsAndReturnSpamClickURL(url)->absoluteString(), "https://ad.orvane.com/c?ai=5&sg1");
  EXPECT_EQ(clickCounterValue(application, "pclick"), before + 1);
}

// Each ping road sends its own set of the ad on display, every time it runs.
TEST_F(SlotClicks, PingsGoToTheSetOfTheirRoad) {
  WebTestServer server;
  for (const char* path : {"/click", "/impression", "/manual"}) server.serve(path, "text/plain", "ok");
  auto ad = std::make_shared<ORVAd>();
  ad->addClickURLsFromArray({NSURL::URLWithString(server.url("/click"))});
  ad->addImpressionURLsFromArray({NSURL::URLWithString(server.url("/impression"))});
  ad->addManualImpressionURLsFromArray({NSURL::URLWithString(server.url("/manual"))});
  slot->setAd(ad);
  // A multiset keeps repeated paths, so two impression pings are two entries. It also makes the
  // comparison independent of the order in which the requests arrive.
  auto paths = [&] {
    std::multiset<std::string> seen;
    for (const auto& request : server.requests()) seen.insert(request.path);
    return seen;
  };

  // Making an impression sends the impression set by itself. It is awaited alone, so this request
  // can't be confused with the explicit ping below.
  slot->didMakeAdImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return paths().count("/impression") == 1; }));
  slot->pingClickURLs();
  slot->pingManualTrackingURLs();
  slot->pingImpressionURLs();
  // One request from the impression plus three from the explicit pings make four.
  ASSERT_TRUE(runMainLoopUntil([&] { return paths().size() == 4; }));
  EXPECT_EQ(paths(), (std::multiset<std::string>{"/click", "/impression", "/impression", "/manual"}));

  // No ad, or an ad without URLs, pings nothing.
  slot->setAd(std::make_shared<ORVAd>());
  slot->pingImpressionURLs();
  slot->setAd(nullptr);
  slot->pingClickURLs();
  // A ping that should not happen can't be waited for, so the loop runs for a while and the total
  // must still be four.
  runMainLoopFor(0.1);
  EXPECT_EQ(paths().size(), 4u);
}

}  // namespace
