/*
 * Drives the text message composer the same way as a user would: set recipients and body, present
 * it, tap a button by its title. The fixture records the addresses handed to the desktop and the
 * reports the delegate receives, and its settings decide whether the desktop accepts an address.
 * Sending builds one sms address and reports sent or failed, while cancelling reports without
 * handing anything over.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/platform/services/ComposerTestSupport.h"

namespace {

using MessageComposeTest = ComposerTest;

// The stored default decides both answers, and init gives null when texts cannot be sent.
TEST_F(MessageComposeTest, OnlyConfigurationLetsTextBeSentAndMakesComposers) {
  struct Case {
    std::optional<bool> configured;
    bool canSend;
  };
  for (const auto& c : {Case{std::nullopt, false}, Case{false, false}, Case{true, true}}) {
    if (c.configured) {
      defaults()->setBool(*c.configured, "QuorlinCanSendText");
    } else {
      // Tests a key that is missing, as opposed to one that holds false.
      defaults()->removeObjectForKey("QuorlinCanSendText");
    }
    EXPECT_EQ(MFMessageComposeViewController::canSendText(), c.canSend) << c.configured.value_or(-1);
    EXPECT_EQ(MFMessageComposeViewController::init() != nullptr, c.canSend) << c.configured.value_or(-1);
  }
}

TEST_F(MessageComposeTest, TheScreenShowsRecipientsAndBodyAndNamesItsButtons) {
  auto composer = MFMessageComposeViewController::init();
  composer->setRecipients({"+44 20 7946 0000", "0123"});
  composer->setBody("On my way");
  present(composer);

  for (const char* line : {"To: +44 20 7946 0000, 0123", "On my way", "Cancel", "Send"}) {
    auto element = accessibleElement(composer->view(), line);
    ASSERT_NE(element, nullptr) << line;
    // Checks in window coordinates that the element lies at least partly on the screen.
    EXPECT_TRUE(CGRectIntersectsRect(element->convertRectToView(element->bounds(), window.get()), window->bounds()))
        << line;
  }
}

TEST_F(MessageComposeTest, EachButtonReportsItsResultWithTheComposer) {
  struct Case {
    const char* name;
    const char* button;
    bool desktopTakes;
    MessageComposeResult result;
    // A refused message is still listed, since the desktop saw it before declining. Only the
    // cancelled case expects an empty list.
    std::vector<std::string> handedOver;
  };
  // The plus sign that starts the number and the comma between recipients stay plain, while spaces
  // become %20. In the body "&" becomes %26 and "?" becomes %3F, so neither can be read as part of
  // the address's structure.
  const std::vector<Case> cases = {
      {"sent",
       "Send",
       true,
       MessageComposeResultSent,
       {"sms:+44%2020%207946%200000,0123?body=See%20you%20at%205%20%26%20bring%20snacks%3F"}},
      {"refused by the desktop",
       "Send",
       false,
       MessageComposeResultFailed,
       {"sms:+44%2020%207946%200000,0123?body=See%20you%20at%205%20%26%20bring%20snacks%3F"}},
      {"cancelled", "Cancel", true, MessageComposeResultCancelled, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktopTakesURLs = c.desktopTakes;
    // Drops what the previous case recorded, as the fixture is shared by the rounds.
    handedOver.clear();
    reports->reports.clear();
    auto composer = MFMessageComposeViewController::init();
    composer->setMessageComposeDelegate(reports);
    composer->setRecipients({"+44 20 7946 0000", "0123"});
    composer->setBody("See you at 5 & bring snacks?");
    present(composer);

    tapButton(composer, c.button);
    EXPECT_EQ(handedOver, c.handedOver);
    ASSERT_EQ(reports->reports.size(), 1u);
    EXPECT_EQ(reports->reports[0].controller, composer);
    EXPECT_EQ(reports->reports[0].result, c.result);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the delegate dismissed it";
  }
}

TEST_F(MessageComposeTest, WithoutAnApplicationForMessagesSendFails) {
  // Without "sms" among the schemes the composer fails before handing over an address, unlike the
  // refused case above, where one was offered.
  setOpenableURLSchemes({"http", "https"});
  auto composer = MFMessageComposeViewController::init();
  composer->setMessageComposeDelegate(reports);
  composer->setRecipients({"0123"});
  present(composer);

  tapButton(composer, "Send");
  EXPECT_TRUE(handedOver.empty());
  ASSERT_EQ(reports->reports.size(), 1u);
  EXPECT_EQ(reports->reports[0].result, MessageComposeResultFailed);
}

TEST_F(MessageComposeTest, AFinishedComposerNeitherSendsNorReportsAgain) {
  // The composer stays on screen after its report, so the extra taps reach a finished composer and
  // must change nothing.
  reports->dismisses = false;
  auto composer = MFMessageComposeViewController::init();
  composer->setMessageComposeDelegate(reports);
  composer->setRecipients({"0123"});
  present(composer);

  tapButton(composer, "Send");
  tapButton(composer, "Send");
  tapButton(composer, "Cancel");
  EXPECT_EQ(handedOver.size(), 1u);
  ASSERT_EQ(reports->reports.size(), 1u);
  EXPECT_EQ(reports->reports[0].result, MessageComposeResultSent);
}

}  // namespace
