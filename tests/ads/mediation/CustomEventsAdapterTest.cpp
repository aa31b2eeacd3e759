/*
 * Checks how the custom events adapter turns a class name sent by the server into a banner or
 * interstitial event, and how the event's reports travel back. In the first fixture, credentials
 * go into a connector, the adapter makes the event and asks it for an ad, and the connector writes
 * down what it hears. The second fixture runs whole waterfalls through the glue and reads the
 * outcome from the slot and the pings. Serving events leave a weak reference in last(), so a test
 * must ask the adapter first and keep the connector while it looks at the event.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVCustomEventClass.h"
#include "ads/mediation/ORVCustomEventExtras.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/mediation/ORVMAdNetworkConnector.h"
#include "ads/mediation/ORVMAdapterCustomEvents.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSString.h"
#include "tests/ads/mediation/MediationTestDoubles.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// What the last custom event was asked, and whether it could already report.
struct CustomEventAsk {
  ORVMAdSize size{};
  std::optional<std::string> parameter;
  std::optional<std::string> label;
  // Shared with the event, so a test can read the request after the call has returned and see
  // whether it changed.
  std::shared_ptr<ORVCustomEventRequest> request;
  // Noted on entry to the request call. It is true only if the adapter set itself as delegate
  // before asking, which an event that answers at once depends on.
  bool hadDelegate = false;
};

// Answers inside its request call with a view of its own.
class ServingBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  NS_DECLARE_CLASS(ServingBannerEvent)
  static std::weak_ptr<ServingBannerEvent>& last() {
    // Weak on purpose: a test that can still lock it knows that something else, namely the
    // adapter, keeps the event alive.
    static std::weak_ptr<ServingBannerEvent> event;
    return event;
  }
  void requestBannerAd(ORVMAdSize size, const std::optional<std::string>& parameter,
                       const std::optional<std::string>& label,
                       const std::shared_ptr<ORVCustomEventRequest>& request) override {
    // Recorded before the report goes out, since the report runs the whole chain up to the
    // connector before this method returns.
    last() = self<ServingBannerEvent>();
    ask = {size, parameter, label, request, delegate() != nullptr};
    // The answer arrives while the adapter is still inside its own call to requestBannerAd, the
    // hardest moment for it: it must already be listening, and must still hold the event
    // afterwards.
    if (auto delegate = this->delegate()) delegate->customEventBannerDidReceiveAd(this, view);
  }
  CustomEventAsk ask;
  // Made together with the event, so tests can compare by identity and see that this very view
  // reached the connector or the slot.
  UIViewPtr view = std::make_shared<UIView>();
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(ServingBannerEvent);

// Fails inside its request call with an error of its own.
class FailingBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  NS_DECLARE_CLASS(FailingBannerEvent)
  void requestBannerAd(ORVMAdSize, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {
    if (auto delegate = this->delegate()) {
      // The domain and code are the event's own and differ from the adapter's "ad_mediation"
      // errors. In the waterfall this failure still counts like the others.
      delegate->customEventBannerDidFailAd(this, NSError::errorWithDomain("publisher.events", 42));
    }
  }
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(FailingBannerEvent);

// The interstitial counterpart of ServingBannerEvent: it also answers inside its request call, and
// it remembers the controller it was told to present from.
class ServingInterstitialEvent : public NSObject, public ORVCustomEventInterstitial {
 public:
  NS_DECLARE_CLASS(ServingInterstitialEvent)
  static std::weak_ptr<ServingInterstitialEvent>& last() {
    static std::weak_ptr<ServingInterstitialEvent> event;
    return event;
  }
  void requestInterstitialAdWithParameter(const std::optional<std::string>& parameter,
                                          const std::optional<std::string>& label,
                                          const std::shared_ptr<ORVCustomEventRequest>& request) override {
    last() = self<ServingInterstitialEvent>();
    // Interstitials are asked for without a size, so that field stays zero.
    ask = {{}, parameter, label, request, delegate() != nullptr};
    if (auto delegate = this->delegate()) delegate->customEventInterstitialDidReceiveAd(this, ad);
  }
  void presentFromRootViewController(const std::shared_ptr<UIViewController>& controller) override {
    presentedFrom = controller;
  }
  CustomEventAsk ask;
  // Any object will do as the ad, because it is only passed along and compared by identity.
  id ad = std::make_shared<NSObject>();
  std::shared_ptr<UIViewController> presentedFrom;
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(ServingInterstitialEvent);

// A class of the program that is no custom event at all.
class NotACustomEvent : public NSObject {
 public:
  NS_DECLARE_CLASS(NotACustomEvent)
};
// Registration makes the class findable by name, so the adapter gets past the lookup and has to
// refuse it for its missing protocol.
NS_REGISTER_CLASS(NSClassDescription::of<NotACustomEvent>());

// Claims the banner protocol by name without being a banner custom event.
class ClaimsTheBannerProtocol : public NSObject {
 public:
  NS_DECLARE_CLASS(ClaimsTheBannerProtocol)
};
// A check of the protocol names alone would let this class through. The C++ type does not derive
// from ORVCustomEventBanner, so it could not be used as one.
NS_REGISTER_CLASS(NSClassDescription::of<ClaimsTheBannerProtocol>().protocols({"ORVCustomEventBanner"}));

// Known by name and claiming both protocols, but plain init makes nothing.
NS_REGISTER_CLASS(NSClassDescription("UncreatableCustomEvent").protocols({"ORVCustomEventBanner",
                                                                           "ORVCustomEventInterstitial"}));

// Classes that count how often they were made: one that is no custom event
// at all, and a banner custom event.
int& objectsMadeOfCountedClasses() {
  // One counter serves both classes below and lives for the whole program, so a test has to set it
  // to zero before it counts.
  static int made = 0;
  return made;
}
class CountedNotACustomEvent : public NSObject {
 public:
  NS_DECLARE_CLASS(CountedNotACustomEvent)
  CountedNotACustomEvent() { ++objectsMadeOfCountedClasses(); }
};
NS_REGISTER_CLASS(NSClassDescription::of<CountedNotACustomEvent>());
class CountedBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  NS_DECLARE_CLASS(CountedBannerEvent)
  CountedBannerEvent() { ++objectsMadeOfCountedClasses(); }
  // Never answers, so the test sees only whether the object was made and kept.
  void requestBannerAd(ORVMAdSize, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {}
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(CountedBannerEvent);

// A real connector of the waterfall that writes down the adapter's events.
class RecordingCustomEventConnector : public ORVMAdNetworkConnector {
 public:
  using ORVMAdNetworkConnector::ORVMAdNetworkConnector;

  // None of these overrides calls the base class, so a report ends here: nothing reaches the glue,
  // no further network is tried, and the list holds exactly what the adapter said, in order.
  void adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>& view) override {
    record("didReceiveAdView");
    receivedView = view;
  }
  void adapterDidFailAd(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>& error) override {
    record("didFailAd");
    // Holds only the latest failure, shared by banner and interstitial reports; the events list
    // tells which kind it was.
    this->error = error;
  }
  void adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol*, const id& interstitial) override {
    record("didReceiveInterstitial");
    receivedInterstitial = interstitial;
  }
  void adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>& error) override {
    record("didFailInterstitial");
    this->error = error;
  }
  void adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>& view) override {
    record("clickDidOccurInBanner");
    receivedView = view;
  }
  void adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol*) override { record("willPresentFullScreenModal"); }
  void adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override { record("willDismissFullScreenModal"); }
  void adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override { record("didDismissFullScreenModal"); }
  void adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol*) override { record("willPresentInterstitial"); }
  void adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override { record("willDismissInterstitial"); }
  void adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override { record("didDismissInterstitial"); }
  void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol*) override { record("willLeaveApplication"); }

  std::vector<std::string> events;
  std::shared_ptr<NSError> error;
  UIViewPtr receivedView;
  id receivedInterstitial;

 private:
  void record(const char* event) { events.emplace_back(event); }
};

// A slot whose request carries custom event extras and keywords.
class CustomEventSlot : public TargetingSlot {
 public:
  // Extras are handed out only for the custom event extras class; a request for another network's
  // extras gets null.
  id requestAdNetworkExtrasFor(const std::string& extrasClassName) const override {
    return extrasClassName == ORVCustomEventExtras::kClassName ? extras : nullptr;
  }
  long long requestGender() const override { return 2; }
  // Returns the live mutable array, not a copy. This lets a test add a keyword later and see
  // whether the event's request was cut off from such changes.
  std::shared_ptr<NSArray> requestKeywords() const override { return keywords; }

  std::shared_ptr<ORVCustomEventExtras> extras = std::make_shared<ORVCustomEventExtras>();
  std::shared_ptr<NSMutableArray> keywords = NSArray::arrayWithObjects({NSStr("atlas")})->mutableCopy();
};

std::shared_ptr<NSDictionary> dictionaryOf(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  auto dictionary = NSMutableDictionary::dictionary();
  for (const auto& [key, value] : pairs) dictionary->setObjectForKey(NSStr(value), key);
  return dictionary;
}

class CustomEventsAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The connectors made below ask the glue about the request, and the glue asks this slot, so it
    // has to be in place before an adapter is asked for an ad.
    glue->setSlot(slot);
    slot->rootViewController = std::make_shared<UIViewController>();
  }

  // A connector for one custom event network with these credentials, its
  // adapter made by the registry from the network's adapter name.
  std::shared_ptr<RecordingCustomEventConnector> connectorFor(const std::string& credentialsJSON) {
    // The credentials are pasted in as the network's "data" value, so they must be a complete JSON
    // object. The rest is a response with one network, whose only adapter is the custom events
    // adapter.
    auto config = ORVMConfig::initWithAppKeyConfigDictError(
        "unit-7",
        responseDictionary(R"({"ad_type": "banner", "ad_networks": [
            {"id": "ce", "adapters": ["ORVMAdapterCustomEvents"], "data": )" +
                           credentialsJSON + "}]}"),
        nullptr);
    auto network = as<ORVMAdNetworkConfig>(config->adNetworkConfigs()->firstObject());
    // The template argument makes the recording connector take the place of the plain one, while
    // its adapter is still made in the usual way from the adapter name.
    auto connector = ORVMAdNetworkConnector::initWithConfigNetworkConfig<RecordingCustomEventConnector>(config, network);
    connector->setOrvmDelegate(glue);
    return connector;
  }
  static ORVMAdapterCustomEvents& adapterOf(const RecordingCustomEventConnector& connector) {
    // A cast to a reference throws if the adapter is of another type, so a wrong adapter ends the
    // test here instead of giving misleading results. The reference is good only while the
    // connector keeps its adapter.
    return dynamic_cast<ORVMAdapterCustomEvents&>(*connector.adapter());
  }
  // A missing error, a missing info dictionary and a missing message all give "(none)", so a
  // comparison fails readably instead of dereferencing null.
  static std::string messageOf(const std::shared_ptr<NSError>& error) {
    auto info = error ? error->userInfo() : nullptr;
    auto message = info ? as<NSString>(info->objectForKey(NSLocalizedDescriptionKey)) : nullptr;
    return message ? message->str() : "(none)";
  }

  std::shared_ptr<CustomEventSlot> slot = std::make_shared<CustomEventSlot>();
  std::shared_ptr<ORVMToORVGlue> glue = ORVMToORVGlue::init();
};

// The cases follow the order in which a class name can fail: it is absent or not a string (7
// counts as no name), it names no known class, or the class does not fit the kind of ad asked for.
// ServingBannerEvent is a proper event and still fails as an interstitial. No run loop is turned,
// so the failure must be reported before the adapter's call returns.
TEST_F(CustomEventsAdapter, ACustomEventThatCannotRunFailsTheNetworkAtOnceWithAMediationError) {
  struct Case {
    const char* credentials;
    bool interstitial;
    const char* message;
    // A missing class name is reported to the connector but not logged; the cases that do have a
    // name are also logged.
    bool logged;
  };
  const Case cases[] = {
      {R"({"parameter": "p"})", false, "No class name for the Custom Event.", false},
      {R"({"class_name": 7})", true, "No class name for the Custom Event.", false},
      {R"({"class_name": "NoSuchEvent"})", true, "Cannot find Custom Event class named NoSuchEvent.", true},
      {R"({"class_name": "NotACustomEvent"})", false,
       "Custom Event class NotACustomEvent does not conform to the ORVCustomEventBanner protocol.", true},
      {R"({"class_name": "ClaimsTheBannerProtocol"})", false,
       "Custom Event class ClaimsTheBannerProtocol does not conform to the ORVCustomEventBanner protocol.", true},
      {R"({"class_name": "ServingBannerEvent"})", true,
       "Custom Event class ServingBannerEvent does not conform to the ORVCustomEventInterstitial protocol.", true},
      {R"({"class_name": "ServingInterstitialEvent"})", false,
       "Custom Event class ServingInterstitialEvent does not conform to the ORVCustomEventBanner protocol.", true},
      {R"({"class_name": "UncreatableCustomEvent"})", false,
       "Custom Event class UncreatableCustomEvent does not conform to the ORVCustomEventBanner protocol.", true},
      {R"({"class_name": "UncreatableCustomEvent"})", true,
       "Custom Event class UncreatableCustomEvent does not conform to the ORVCustomEventInterstitial protocol.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credentials);
    // A new capture for every case, so that a message logged by an earlier one cannot satisfy this
    // check.
    LogCapture log;
    auto connector = connectorFor(c.credentials);
    if (c.interstitial) {
      adapterOf(*connector).getInterstitial();
    } else {
      adapterOf(*connector).getBannerWithSize({{320, 50}, 0});
    }
    // The whole list is compared, so a second report, or one of the wrong kind, fails the case
    // too.
    EXPECT_EQ(connector->events,
              std::vector<std::string>{c.interstitial ? "didFailInterstitial" : "didFailAd"});
    ASSERT_TRUE(connector->error);
    EXPECT_EQ(connector->error->domain(), "ad_mediation");
    EXPECT_EQ(connector->error->code(), 1);
    EXPECT_EQ(messageOf(connector->error), c.message);
    EXPECT_EQ(log.contains(c.message), c.logged);
    // After a refusal the adapter holds no event of either kind, so nothing is left that could
    // report later.
    EXPECT_FALSE(adapterOf(*connector).customEventBanner());
    EXPECT_FALSE(adapterOf(*connector).customEventInterstitial());
  }
}

// A server may name any class of the program: one that is not a custom
// event of the kind asked for is refused without ever being made.
TEST_F(CustomEventsAdapter, AClassThatDoesNotConformIsRefusedBeforeAnythingIsMade) {
  const struct {
    const char* className;
    bool interstitial;
    const char* protocol;
  } cases[] = {
      {"CountedNotACustomEvent", false, "ORVCustomEventBanner"},
      {"CountedNotACustomEvent", true, "ORVCustomEventInterstitial"},
      {"CountedBannerEvent", true, "ORVCustomEventInterstitial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.interstitial ? " as interstitial" : " as banner"));
    // The counter still holds what earlier cases or tests made, so it starts again from zero.
    objectsMadeOfCountedClasses() = 0;
    auto connector = connectorFor(std::string(R"({"class_name": ")") + c.className + "\"}");
    if (c.interstitial) {
      adapterOf(*connector).getInterstitial();
    } else {
      adapterOf(*connector).getBannerWithSize({{320, 50}, 0});
    }
    // A constructor may have effects of its own, so refusing the class after making it would be
    // too late. CountedBannerEvent shows that a real event of the other kind is not made either.
    EXPECT_EQ(objectsMadeOfCountedClasses(), 0);
    EXPECT_EQ(messageOf(connector->error), std::string("Custom Event class ") + c.className +
                                               " does not conform to the " + c.protocol + " protocol.");
  }
  // The counterpart to the loop: the same counter goes from 0 to 1 when the class fits, which
  // proves that the zeros above are not just a counter that never moves.
  objectsMadeOfCountedClasses() = 0;
  auto connector = connectorFor(R"({"class_name": "CountedBannerEvent"})");
  adapterOf(*connector).getBannerWithSize({{320, 50}, 0});
  EXPECT_EQ(objectsMadeOfCountedClasses(), 1) << "a conforming class is made";
  EXPECT_TRUE(adapterOf(*connector).customEventBanner());
}

TEST_F(CustomEventsAdapter, ABannerEventThatAnswersInsideItsRequestIsHeardAndGetsTheServersValuesAndASnapshot) {
  slot->testDevice = true;
  // The label has to match the "label" in the credentials below; that match is what brings the
  // theme into the event's additional parameters.
  slot->extras->setExtrasForLabel(dictionaryOf({{"theme", "dark"}}), std::string("sidebar"));
  auto connector = connectorFor(R"({"class_name": "ServingBannerEvent", "parameter": "zone=4", "label": "sidebar"})");

  adapterOf(*connector).getBannerWithSize({{300, 250}, 0});

  // Locking works because the adapter holds the event; the static reference alone would not keep
  // it.
  auto event = ServingBannerEvent::last().lock();
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->ask.hadDelegate);
  // One report and no more, although it came in before the adapter's request call was over.
  EXPECT_EQ(connector->events, std::vector<std::string>{"didReceiveAdView"});
  EXPECT_EQ(connector->receivedView, event->view);
  EXPECT_EQ(adapterOf(*connector).customEventBanner(), event) << "kept once the request call returned";
  EXPECT_EQ(event->ask.size.size.width, 300);
  EXPECT_EQ(event->ask.parameter, "zone=4");
  EXPECT_EQ(event->ask.label, "sidebar");

  // Size, parameter and label come from the call and the server's data, whereas the request
  // carries what the publisher's slot said: test device, gender 2, keywords and extras.
  const auto& request = *event->ask.request;
  EXPECT_TRUE(request.isTesting());
  EXPECT_EQ(request.userGender(), 2);
  ASSERT_TRUE(request.additionalParameters());
  EXPECT_EQ(request.additionalParameters()->objectForKey("theme")->description(), "dark");
  // Later changes to the publisher's request do not reach the snapshot.
  slot->keywords->addObject(NSStr("globe"));
  // Replaces the dictionary stored under "sidebar" in the same extras object that the request was
  // built from.
  slot->extras->setExtrasForLabel(dictionaryOf({{"theme", "light"}}), std::string("sidebar"));
  ASSERT_TRUE(request.userKeywords());
  // The slot's own list now holds "atlas" and "globe"; the request still has only the first.
  EXPECT_EQ(request.userKeywords()->count(), 1u);
  EXPECT_EQ(request.additionalParameters()->objectForKey("theme")->description(), "dark");
}

TEST_F(CustomEventsAdapter, ExtrasUnderAnotherLabelGiveNoAdditionalParameters) {
  slot->extras->setExtrasForLabel(dictionaryOf({{"theme", "dark"}}), std::string("header"));
  auto connector = connectorFor(R"({"class_name": "ServingBannerEvent", "label": "sidebar"})");
  adapterOf(*connector).getBannerWithSize({{320, 50}, 0});
  auto event = ServingBannerEvent::last().lock();
  ASSERT_TRUE(event);
  // The server's label is "sidebar" and the extras sit under "header", so the event gets null
  // instead of another label's values.
  EXPECT_FALSE(event->ask.request->additionalParameters());
  EXPECT_FALSE(event->ask.request->isTesting());
}

TEST_F(CustomEventsAdapter, EveryReportOfABannerEventReachesTheConnectorUntilTheAdapterStopsBeingItsDelegate) {
  auto connector = connectorFor(R"({"class_name": "ServingBannerEvent"})");
  auto& adapter = adapterOf(*connector);
  adapter.getBannerWithSize({{320, 50}, 0});
  auto event = ServingBannerEvent::last().lock();
  ASSERT_TRUE(event);
  // The event has already served by now; dropping that first report leaves only those made by hand
  // below.
  connector->events.clear();
  auto delegate = event->delegate();
  ASSERT_TRUE(delegate);

  delegate->customEventBannerClickDidOccurInAd(event.get(), event->view);
  delegate->customEventBannerWillPresentModal(event.get());
  delegate->customEventBannerWillDismissModal(event.get());
  delegate->customEventBannerDidDismissModal(event.get());
  delegate->customEventBannerWillLeaveApplication(event.get());
  // A failure after a served ad is passed on like the rest: the adapter does not judge whether the
  // order makes sense.
  delegate->customEventBannerDidFailAd(event.get(), NSError::errorWithDomain("publisher.events", 3));
  EXPECT_EQ(connector->events,
            (std::vector<std::string>{"clickDidOccurInBanner", "willPresentFullScreenModal",
                                      "willDismissFullScreenModal", "didDismissFullScreenModal",
                                      "willLeaveApplication", "didFailAd"}));
  EXPECT_EQ(connector->error->domain(), "publisher.events") << "the custom event's own failure passes unchanged";
  // The one question that runs the other way: the event asks its delegate, and the answer comes
  // from the slot by way of the connector and the glue.
  EXPECT_EQ(delegate->viewControllerForPresentingModalView(), slot->rootViewController);

  adapter.stopBeingDelegate();
  // The test still holds the event, so this shows that the adapter cleared the link and not that
  // the event went away.
  EXPECT_FALSE(event->delegate());
}

TEST_F(CustomEventsAdapter, EveryReportOfAnInterstitialEventReachesTheConnectorAndItPresentsWhenAsked) {
  auto connector = connectorFor(R"({"class_name": "ServingInterstitialEvent", "parameter": "full"})");
  auto& adapter = adapterOf(*connector);
  adapter.getInterstitial();
  auto event = ServingInterstitialEvent::last().lock();
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->ask.hadDelegate);
  EXPECT_EQ(event->ask.parameter, "full");
  // The same object the event made, handed on without a wrapper.
  EXPECT_EQ(connector->receivedInterstitial, event->ad);
  auto delegate = event->delegate();
  ASSERT_TRUE(delegate);

  delegate->customEventInterstitialWillPresent(event.get());
  delegate->customEventInterstitialWillDismiss(event.get());
  delegate->customEventInterstitialDidDismiss(event.get());
  delegate->customEventInterstitialWillLeaveApplication(event.get());
  delegate->customEventInterstitialDidFailAd(event.get(), NSError::errorWithDomain("publisher.events", 5));
  // The list was not cleared here, so it opens with the report made inside the request call.
  EXPECT_EQ(connector->events,
            (std::vector<std::string>{"didReceiveInterstitial", "willPresentInterstitial", "willDismissInterstitial",
                                      "didDismissInterstitial", "willLeaveApplication", "didFailInterstitial"}));

  auto controller = std::make_shared<UIViewController>();
  // Presenting is passed straight to the event, with the caller's controller and not the slot's
  // root view controller.
  adapter.presentInterstitialFromRootViewController(controller);
  EXPECT_EQ(event->presentedFrom, controller);
}

TEST_F(CustomEventsAdapter, AnAdapterThatGoesLetsItsCustomEventsGoOfItAsDelegate) {
  std::shared_ptr<ServingBannerEvent> event;
  {
    auto connector = connectorFor(R"({"class_name": "ServingBannerEvent"})");
    adapterOf(*connector).getBannerWithSize({{320, 50}, 0});
    // Takes a strong reference while the connector is still there. At the end of the block the
    // connector goes and its adapter with it, and only the event is left.
    event = ServingBannerEvent::last().lock();
    ASSERT_TRUE(event);
    // The publisher's object may outlive the adapter.
  }
  // A publisher's event may report late, from a network call for instance, so it must find no
  // delegate rather than one that has gone.
  EXPECT_FALSE(event->delegate());
}

TEST(CustomEventExtras, KeepsOneDictionaryPerLabelAndRefusesExtrasWithoutALabel) {
  LogCapture log;
  ORVCustomEventExtras extras;
  extras.setExtrasForLabel(dictionaryOf({{"a", "1"}}), std::string("one"));
  // Extras without a label could not be matched to a server label; they are refused with a log
  // line, and the count below stays at 1.
  extras.setExtrasForLabel(dictionaryOf({{"b", "2"}}), std::nullopt);
  EXPECT_TRUE(log.contains("Must specify a label for extras."));
  EXPECT_EQ(extras.allExtras()->count(), 1u);
  ASSERT_TRUE(extras.extrasForLabel("one"));
  EXPECT_FALSE(extras.extrasForLabel("two"));

  extras.setExtrasForLabel(dictionaryOf({{"c", "3"}}), std::string("two"));
  // Passing null is the way to remove a single label; the entry for "two" must survive it.
  extras.setExtrasForLabel(nullptr, std::string("one"));
  EXPECT_FALSE(extras.extrasForLabel("one")) << "no dictionary removes the label";
  EXPECT_TRUE(extras.extrasForLabel("two"));
  extras.removeAllExtras();
  EXPECT_EQ(extras.allExtras()->count(), 0u);
}

// The waterfall around the custom events adapter.
class CustomEventsWaterfall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list of scripted adapters is shared by all tests, and the waterfall test waits for it to
    // stop being empty, so leftovers would end that wait too early.
    ScriptedAdapter::made().clear();
    glue->setSlot(slot);
    // The host setting is global. It points at the local machine during a test, and TearDown puts
    // back the environment's value so that other tests are not affected.
    ORVServerHosts::setAdEventHost("127.0.0.1:8080");
  }
  void TearDown() override { ORVServerHosts::resetToEnvironment(); }

  // Takes the networks as JSON objects separated by commas, in the order they are to be tried, and
  // starts the waterfall. A failed assertion in here leaves only this helper, not the calling
  // test.
  void mediate(const std::string& networks) {
    auto config = ORVMConfig::initWithAppKeyConfigDictError(
        "unit-7", responseDictionary(R"({"ad_type": "banner", "ad_networks": [)" + networks + "]}"), nullptr);
    ASSERT_TRUE(config);
    glue->requestAdWithTypeMediationConfig(ORVMAdType::bannerAdTypeForSize({{320, 50}, 0}, true, "kORVAdSizeBanner"),
                                           config);
  }
  std::vector<std::string> pingsTo(const std::string& path) const {
    std::vector<std::string> found;
    for (const auto& url : pings.urls) {
      // The question mark makes the path match to its end, so "/imp" does not pick up a longer
      // path that merely begins that way.
      if (url.find(path + "?") != std::string::npos) found.push_back(url);
    }
    return found;
  }

  std::shared_ptr<TargetingSlot> slot = std::make_shared<TargetingSlot>();
  std::shared_ptr<ORVMToORVGlue> glue = ORVMToORVGlue::init();
  // Collects the URLs of the pings, which is how these tests learn what the waterfall told the
  // server.
  PingRecorder pings;
  LogCapture log;
};

// Four networks fail in four ways: an unknown class, a class that is no event, an event that
// reports its own error, and a class that plain init cannot make. The fifth network, run by
// ScriptedAdapter, then fills the slot.
TEST_F(CustomEventsWaterfall, ACustomEventThatCannotRunOrFailsCountsAsExitCodeTwoAndTheNextNetworkIsAsked) {
  mediate(R"({"id": "missing", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "NoSuchEvent"}},
             {"id": "odd", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "NotACustomEvent"}},
             {"id": "failing", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "FailingBannerEvent"}},
             {"id": "abstract", "adapters": ["ORVMAdapterCustomEvents"],
              "data": {"class_name": "UncreatableCustomEvent"}},
             {"id": "next", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}})");
  // Each failure is heard at once: no network waits out its time-out.
  ASSERT_TRUE(runMainLoopUntil([] { return !ScriptedAdapter::made().empty(); }, 5));
  EXPECT_EQ(slot->adView, ScriptedAdapter::last()->view);
  const auto impressions = pingsTo("/imp");
  // The failed networks send no impression of their own; the one that serves reports for the whole
  // waterfall.
  ASSERT_EQ(impressions.size(), 1u);
  // One code per network in the order they were tried: 2 for each of the four failures, then 0 for
  // the one that served. The event's own error code 42 does not show up here.
  EXPECT_EQ(queryValue(impressions[0], "aec"), "2,2,2,2,0");
  EXPECT_EQ(queryValue(impressions[0], "ad_network_id"), "next");
  EXPECT_TRUE(log.contains("Cannot find Custom Event class named NoSuchEvent."));
}

TEST_F(CustomEventsWaterfall, AServedCustomEventShowsItsViewAndOnlyItsFirstClickIsPinged) {
  mediate(R"({"id": "ce", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "ServingBannerEvent"}})");
  // No run loop is needed: the event answers inside its request, so the slot has its view and the
  // impression is recorded by the time mediate() returns.
  auto event = ServingBannerEvent::last().lock();
  ASSERT_TRUE(event);
  EXPECT_EQ(slot->adView, event->view);
  ASSERT_EQ(pingsTo("/imp").size(), 1u);
  EXPECT_EQ(queryValue(pingsTo("/imp")[0], "aec"), "0");

  auto delegate = event->delegate();
  ASSERT_TRUE(delegate);
  delegate->customEventBannerClickDidOccurInAd(event.get(), event->view);
  // The same click once more: the event may report it as often as it likes, but the count of click
  // pings must stay at 1.
  delegate->customEventBannerClickDidOccurInAd(event.get(), event->view);
  EXPECT_EQ(pingsTo("/clk").size(), 1u);
}

TEST(CustomEventsRegistry, TheAdapterIsListedAndItsExtrasClassIsTheCustomEventExtras) {
  auto names = ORVMAdNetworkAdapter::availableAdapterNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->contains("ORVMAdapterCustomEvents"));
  const NSClass* cls = NSClassFromString("ORVMAdapterCustomEvents");
  ASSERT_TRUE(cls);
  // The adapter names its extras class as text, in the way TestAdapter does with
  // networkExtrasClass, so it is compared through its description.
  EXPECT_EQ(cls->performClassSelector("networkExtrasClass")->description(), "ORVCustomEventExtras");
}

}  // namespace
