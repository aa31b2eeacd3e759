#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "tests/platform/services/ComposerTestSupport.h"

namespace {

using MailComposeTest = ComposerTest;

TEST_F(MailComposeTest, OnlyConfigurationLetsMailBeSentAndMakesComposers) {
  struct Case {
    std::optional<bool> configured;
    bool canSend;
  };
  for (const auto& c : {Case{std::nullopt, false}, Case{false, false}, Case{true, true}}) {
    if (c.configured) {
      defaults()->setBool(*c.configured, "QuorlinCanSendMail");
    } else {
      defaults()->removeObjectForKey("QuorlinCanSendMail");
    }
    EXPECT_EQ(MFMailComposeViewController::canSendMail(), c.canSend) << c.configured.value_or(-1);
    EXPECT_EQ(MFMailComposeViewController::init() != nullptr, c.canSend) << c.configured.value_or(-1);
  }
}

TEST_F(MailComposeTest, TheScreenShowsEveryFieldAndNamesItsButtons) {
  auto composer = MFMailComposeViewController::init();
  composer->setToRecipients({"ann@example.org", "bob@example.org"});
  present(composer);
  // Fields set while the screen is up show as well.
  composer->setCcRecipients({"cy@example.org"});
  composer->setBccRecipients({"dee@example.org", "ed@example.org"});
  composer->setSubject("Lunch");
  composer->setMessageBody("At noon?", false);

  auto view = composer->view();
  for (const char* line : {"To: ann@example.org, bob@example.org", "Cc: cy@example.org",
                           "Bcc: dee@example.org, ed@example.org", "Subject: Lunch", "At noon?", "Cancel", "Send"}) {
    auto element = accessibleElement(view, line);
    ASSERT_NE(element, nullptr) << line;
    EXPECT_FALSE(element->isHidden()) << line;
    EXPECT_TRUE(CGRectIntersectsRect(element->convertRectToView(element->bounds(), window.get()), window->bounds()))
        << line;
  }
  EXPECT_EQ(composer->toRecipients(), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
  EXPECT_EQ(composer->bccRecipients(), (std::vector<std::string>{"dee@example.org", "ed@example.org"}));
  EXPECT_EQ(composer->subject(), "Lunch");
  EXPECT_EQ(composer->messageBody(), "At noon?");
  EXPECT_FALSE(composer->isMessageBodyHTML());
}

TEST_F(MailComposeTest, SendHandsTheDesktopAMailtoAddressWithEveryFieldEncoded) {
  struct Case {
    const char* name;
    std::vector<std::string> to, cc, bcc;
    std::string subject, body;
    bool html;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"every field",
       {"ann@example.org", "bob+news@example.org"},
       {"cy@example.org"},
       {"dee@example.org", "ed@example.org"},
       "Hi & bye?",
       "Line one\nLine two = 100%",
       false,
       "mailto:ann@example.org,bob+news@example.org?cc=cy@example.org&bcc=dee@example.org,ed@example.org"
       "&subject=Hi%20%26%20bye%3F&body=Line%20one%0ALine%20two%20%3D%20100%25"},
      {"recipient only", {"ann@example.org"}, {}, {}, "", "", false, "mailto:ann@example.org"},
      {"delimiters inside values stay inside",
       {"a,b@example.org"},
       {"x+y@example.org"},
       {},
       "a=b#c",
       "",
       false,
       "mailto:a%2Cb@example.org?cc=x%2By@example.org&subject=a%3Db%23c"},
      {"letters beyond ASCII",
       {},
       {},
       {"zoe@example.org"},
       "Grüße",
       "",
       false,
       "mailto:?bcc=zoe@example.org&subject=Gr%C3%BC%C3%9Fe"},
      {"HTML body goes as its markup",
       {"ann@example.org"},
       {},
       {},
       "",
       "<b>hi</b>",
       true,
       "mailto:ann@example.org?body=%3Cb%3Ehi%3C%2Fb%3E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handedOver.clear();
    reports->reports.clear();
    auto composer = MFMailComposeViewController::init();
    composer->setMailComposeDelegate(reports);
    composer->setToRecipients(c.to);
    composer->setCcRecipients(c.cc);
    composer->setBccRecipients(c.bcc);
    composer->setSubject(c.subject);
    composer->setMessageBody(c.body, c.html);
    present(composer);

    tapButton(composer, "Send");
    EXPECT_EQ(handedOver, std::vector<std::string>{c.url});
    ASSERT_EQ(reports->reports.size(), 1u);
    EXPECT_EQ(reports->reports[0].controller, composer);
    EXPECT_EQ(reports->reports[0].result, MFMailComposeResultSent);
    EXPECT_EQ(reports->reports[0].error, nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the delegate dismissed it";
  }
}

TEST_F(MailComposeTest, SendReportsFailureWithAnErrorWhenTheDesktopTakesNoMail) {
  struct Case {
    const char* name;
    std::set<std::string> openableSchemes;
    bool desktopTakes;
    std::size_t handedOver;
  };
  const Case cases[] = {
      {"no application for mail addresses", {"http", "https"}, true, 0},
      {"the mail application refuses it", {"http", "https", "mailto"}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setOpenableURLSchemes(c.openableSchemes);
    desktopTakesURLs = c.desktopTakes;
    handedOver.clear();
    reports->reports.clear();
    auto composer = MFMailComposeViewController::init();
    composer->setMailComposeDelegate(reports);
    composer->setToRecipients({"ann@example.org"});
    present(composer);

    tapButton(composer, "Send");
    EXPECT_EQ(handedOver.size(), c.handedOver);
    ASSERT_EQ(reports->reports.size(), 1u);
    EXPECT_EQ(reports->reports[0].controller, composer);
    EXPECT_EQ(reports->reports[0].result, MFMailComposeResultFailed);
    ASSERT_NE(reports->reports[0].error, nullptr);
    EXPECT_EQ(reports->reports[0].error->domain(), MFMailComposeErrorDomain);
    EXPECT_EQ(reports->reports[0].error->code(), MFMailComposeErrorCodeSendFailed);
  }
}

TEST_F(MailComposeTest, CancelReportsCancelledAndHandsNothingOver) {
  auto composer = MFMailComposeViewController::init();
  composer->setMailComposeDelegate(reports);
  composer->setToRecipients({"ann@example.org"});
  present(composer);

  tapButton(composer, "Cancel");
  EXPECT_TRUE(handedOver.empty());
  ASSERT_EQ(reports->reports.size(), 1u);
  EXPECT_EQ(reports->reports[0].controller, composer);
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultCancelled);
  EXPECT_EQ(reports->reports[0].error, nullptr);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(MailComposeTest, AFinishedComposerNeitherSendsNorReportsAgain) {
  reports->dismisses = false;
  auto composer = MFMailComposeViewController::init();
  composer->setMailComposeDelegate(reports);
  composer->setToRecipients({"ann@example.org"});
  present(composer);

  tapButton(composer, "Send");
  tapButton(composer, "Send");
  tapButton(composer, "Cancel");
  EXPECT_EQ(handedOver.size(), 1u);
  ASSERT_EQ(reports->reports.size(), 1u);
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultSent);
}

}  // namespace

namespace {

TEST_F(MailComposeTest, AttachmentsAreKeptInOrderAndListedOnTheScreen) {
  auto composer = MFMailComposeViewController::init();
  present(composer);
  EXPECT_EQ(accessibleElement(composer->view(), "Attached: "), nullptr);
  auto picture = NSData::dataWithString("picture bytes");
  composer->addAttachmentData(picture, "png", "Photo.png");
  composer->addAttachmentData(NSData::dataWithString("notes"), "text/plain", "notes.txt");
  ASSERT_EQ(composer->attachments().size(), 2u);
  EXPECT_EQ(composer->attachments()[0].data, picture);
  EXPECT_EQ(composer->attachments()[0].mimeType, "png");
  EXPECT_EQ(composer->attachments()[1].fileName, "notes.txt");
  EXPECT_NE(accessibleElement(composer->view(), "Attached: Photo.png, notes.txt"), nullptr);
}

}  // namespace
