/*
 * Drives the mail composer through its screen: fills in its fields, presents it, taps a button by
 * its title, then checks what reached the desktop and what the delegate was told. The fixture
 * holds the shared state: handedOver lists the addresses, reports lists the outcomes, and
 * desktopTakesURLs with the openable schemes decides whether a hand-off succeeds. Plain messages
 * leave as a mailto address and are checked right after the tap. Messages with attachments go to a
 * script named by MAILER instead, so those tests run the main loop until the report comes. Loops
 * that send several messages in one test clear both lists first.
 */
#include <glib.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "tests/platform/services/ComposerTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

using MailComposeTest = ComposerTest;

// The stored default alone decides: canSendMail and init must agree in each round, so init gives
// null whenever mail is not allowed and callers have to check for it.
TEST_F(MailComposeTest, OnlyConfigurationLetsMailBeSentAndMakesComposers) {
  struct Case {
    std::optional<bool> configured;
    bool canSend;
  };
  for (const auto& c : {Case{std::nullopt, false}, Case{false, false}, Case{true, true}}) {
    if (c.configured) {
      defaults()->setBool(*c.configured, "QuorlinCanSendMail");
    } else {
      // An unset key is a different state from a stored false, so it is removed rather than
      // written. Both must deny mail.
      defaults()->removeObjectForKey("QuorlinCanSendMail");
    }
    EXPECT_EQ(MFMailComposeViewController::canSendMail(), c.canSend) << c.configured.value_or(-1);
    EXPECT_EQ(MFMailComposeViewController::init() != nullptr, c.canSend) << c.configured.value_or(-1);
  }
}

// One recipient list is set before the screen is presented and the other fields after it, so both
// the first build of the view and its later updates are covered.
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
  // Recipients of one field are joined with a comma and a space under a single label. The buttons
  // are found by their titles in the same way.
  for (const char* line : {"To: ann@example.org, bob@example.org", "Cc: cy@example.org",
                           "Bcc: dee@example.org, ed@example.org", "Subject: Lunch", "At noon?", "Cancel", "Send"}) {
    auto element = accessibleElement(view, line);
    ASSERT_NE(element, nullptr) << line;
    EXPECT_FALSE(element->isHidden()) << line;
    // An element can be unhidden and still lie outside the visible area, so its bounds are
    // converted to window coordinates and must overlap the window.
    EXPECT_TRUE(CGRectIntersectsRect(element->convertRectToView(element->bounds(), window.get()), window->bounds()))
        << line;
  }
  EXPECT_EQ(composer->toRecipients(), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
  EXPECT_EQ(composer->bccRecipients(), (std::vector<std::string>{"dee@example.org", "ed@example.org"}));
  EXPECT_EQ(composer->subject(), "Lunch");
  EXPECT_EQ(composer->messageBody(), "At noon?");
  EXPECT_FALSE(composer->isMessageBodyHTML());
}

// Compares the whole address, so a change to the order of the fields, their separators or the
// encoding of a single character shows up here.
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
    // The fixture lives through all the rounds, so without clearing, the counts below would
    // include the earlier cases.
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
    // Comparing with a list of one also proves that a single tap hands over a single address.
    EXPECT_EQ(handedOver, std::vector<std::string>{c.url});
    // Stops the test here when there is no report, because the lines below read the first one.
    ASSERT_EQ(reports->reports.size(), 1u);
    EXPECT_EQ(reports->reports[0].controller, composer);
    EXPECT_EQ(reports->reports[0].result, MFMailComposeResultSent);
    EXPECT_EQ(reports->reports[0].error, nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the delegate dismissed it";
  }
}

// Covers two failures at different stages that must look the same to the delegate: same result,
// same error domain and same code.
TEST_F(MailComposeTest, SendReportsFailureWithAnErrorWhenTheDesktopTakesNoMail) {
  struct Case {
    const char* name;
    std::set<std::string> openableSchemes;
    bool desktopTakes;
    // Zero when no application opens mailto addresses, because the composer gives up before
    // handing anything over. One when the address was offered and then refused.
    std::size_t handedOver;
  };
  const Case cases[] = {
      {"no application for mail addresses", {"http", "https"}, true, 0},
      {"the mail application refuses it", {"http", "https", "mailto"}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves out "mailto" while the desktop would accept addresses, so only the
    // scheme check can cause its failure.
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

// Cancelling is not a failure: the report carries its own result and no error, and the delegate
// still dismisses the screen.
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
  // Keeps the delegate from dismissing the composer, so its buttons are still there for the
  // further taps.
  reports->dismisses = false;
  auto composer = MFMailComposeViewController::init();
  composer->setMailComposeDelegate(reports);
  composer->setToRecipients({"ann@example.org"});
  present(composer);

  tapButton(composer, "Send");
  // The first tap finished the composer. The second Send must not hand over another address, and
  // Cancel must not add a report or change the result.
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
  // While nothing is attached, no element answers to the bare label.
  EXPECT_EQ(accessibleElement(composer->view(), "Attached: "), nullptr);
  auto picture = NSData::dataWithString("picture bytes");
  composer->addAttachmentData(picture, "png", "Photo.png");
  composer->addAttachmentData(NSData::dataWithString("notes"), "text/plain", "notes.txt");
  ASSERT_EQ(composer->attachments().size(), 2u);
  // Compares the pointers, so the composer must hold the very data object it was given and not an
  // equal one.
  EXPECT_EQ(composer->attachments()[0].data, picture);
  // The type is kept as the caller wrote it, even when it is no full MIME type like "png" here.
  EXPECT_EQ(composer->attachments()[0].mimeType, "png");
  EXPECT_EQ(composer->attachments()[1].fileName, "notes.txt");
  EXPECT_NE(accessibleElement(composer->view(), "Attached: Photo.png, notes.txt"), nullptr);
}

}  // namespace

namespace {

// A stand-in mail program for the test, named by MAILER (which xdg-email
// hands the message to before any desktop's own): it writes down the
// address it was given, or refuses.
class StandInMailProgram {
 public:
  // Writes the script into a folder of its own and points MAILER at it. Create it before tapping
  // Send, since xdg-email gets the variable from this process's environment.
  explicit StandInMailProgram(bool takes) {
    // mkdtemp replaces the X characters in place, so it needs this writable string, which holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "mail-program-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : "";
    const std::string script = folder_ + "/mailer";
    // The script stores its first argument without adding a newline, so the file holds the address
    // exactly. It does so before it exits, which lets a test read the address even when the
    // program refuses. The temporary stream closes at the end of this statement, so the script is
    // complete before it is run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received() << "'\nexit " << (takes ? 0 : 1)
                          << "\n";
    // A newly written file is not executable, and the script is started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("MAILER", script.c_str(), 1);
  }
  // The environment belongs to the whole process, so MAILER is unset to keep it from reaching
  // later tests. The received address goes with the folder, so read it while this object lives.
  ~StandInMailProgram() {
    unsetenv("MAILER");
    std::filesystem::remove_all(folder_);
  }
  std::string received() const { return folder_ + "/received"; }
  // The files the address attaches, by its "attach=" fields in order.
  std::vector<std::string> attachedFiles() const {
    std::ifstream in(received());
    std::string address((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> files;
    // Each search starts one past the last match, otherwise it would find the same field again.
    for (std::size_t at = address.find("attach="); at != std::string::npos; at = address.find("attach=", at + 1)) {
      // The value begins after the seven characters of "attach=" and ends before the next "&".
      // With "attach=%2Fa&" at 0, the "&" is at 11, so 11 - 0 - 7 gives the four characters
      // "%2Fa". For the last field find returns npos, the length becomes huge and substr stops at
      // the end of the text.
      std::string encoded = address.substr(at + 7, address.find('&', at) - at - 7);
      // Decoding comes after cutting, so an encoded "&" in a path does not end it early. A value
      // that cannot be decoded counts as an empty path.
      files.push_back(stringByRemovingPercentEncoding(encoded).value_or(""));
    }
    return files;
  }

 private:
  std::string folder_;
};

// Searches PATH. GLib returns an allocated string or null, and g_free takes either.
bool xdgEmailInstalled() {
  gchar* path = g_find_program_in_path("xdg-email");
  g_free(path);
  return path != nullptr;
}

// Reads the bytes unchanged, for comparing with attachment data. A file that cannot be opened
// gives an empty string.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MailWithAttachmentsTest : public ComposerTest {
 protected:
  void SetUp() override {
    ComposerTest::SetUp();
    // Skipping in SetUp also keeps the test body from running.
    if (!xdgEmailInstalled()) GTEST_SKIP() << "xdg-utils is not installed";
  }
  // Sends a message with the subject "Photo" and the attachments (file
  // name, bytes) to one address, and waits for the composer's report.
  void send(const std::vector<std::pair<std::string, std::string>>& attachments,
            const std::vector<std::string>& to = {"ann@example.org"}, const std::vector<std::string>& cc = {}) {
    auto composer = MFMailComposeViewController::init();
    composer->setMailComposeDelegate(reports);
    composer->setToRecipients(to);
    composer->setCcRecipients(cc);
    composer->setSubject("Photo");
    for (const auto& [name, bytes] : attachments) composer->addAttachmentData(NSData::dataWithString(bytes), "png", name);
    present(composer);
    tapButton(composer, "Send");
    // The result depends on another program finishing, so the main loop has to run until the
    // delegate is called. The limit keeps a hand-off that never reports from hanging the test.
    ASSERT_TRUE(runMainLoopUntil([&] { return !reports->reports.empty(); }, 20));
  }
};

TEST_F(MailWithAttachmentsTest, TheMailProgramGetsTheMessageWithItsFiles) {
  StandInMailProgram program(true);
  // Both files have the same name but different bytes, so storing them side by side in one folder
  // would lose one of them.
  send({{"Photo.png", "\x89PNG picture"}, {"Photo.png", "notes"}});
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultSent);
  EXPECT_TRUE(handedOver.empty()) << "no mailto address through the URL handlers";
  const std::string address = contentsOf(program.received());
  EXPECT_TRUE(address.starts_with("mailto:ann")) << address;
  EXPECT_NE(address.find("subject=Photo"), std::string::npos) << address;
  const auto files = program.attachedFiles();
  ASSERT_EQ(files.size(), 2u) << address;
  EXPECT_EQ(contentsOf(files[0]), "\x89PNG picture");
  EXPECT_EQ(contentsOf(files[1]), "notes") << "two attachments of one name both arrive";
  // The clash of names is solved by the folders, not by renaming: both paths still end in the name
  // the user gave.
  for (const auto& file : files) EXPECT_EQ(std::filesystem::path(file).filename(), "Photo.png");
}

// Recipients that look like options stay addresses: they travel inside
// the "mailto:" address, percent-encoded like every other part.
TEST_F(MailWithAttachmentsTest, RecipientsThatLookLikeOptionsReachTheMailProgramAsAddresses) {
  StandInMailProgram program(true);
  // "--" and "--utf8" would be taken for options if passed as separate arguments. The "&" and "="
  // in the last address would begin a new field if they were not encoded.
  send({{"Photo.png", "picture"}}, {"--utf8", "bob@example.org"}, {"--", "a&b=c@example.org"});
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultSent);
  const std::string address = contentsOf(program.received());
  EXPECT_TRUE(address.starts_with("mailto:--utf8,bob@example.org?")) << address;
  EXPECT_NE(address.find("cc=--,a%26b%3Dc@example.org"), std::string::npos) << address;
  EXPECT_NE(address.find("subject=Photo"), std::string::npos) << address;
  EXPECT_EQ(program.attachedFiles().size(), 1u) << address;
}

// The attachments' folder goes when the hand-off fails; one of an earlier
// hand-off goes once it is a day old, while a newer one stays for its
// mail program.
TEST_F(MailWithAttachmentsTest, AttachmentFoldersGoWhenTheHandOffFailsOrADayLater) {
  namespace fs = std::filesystem;
  const fs::path temporary = NSTemporaryDirectory();
  fs::create_directories(temporary);
  // The process id gives each test run folder names of its own.
  const std::string own = "quorlin-mail-test-" + std::to_string(getpid());
  const fs::path old = temporary / (own + "-old"), recent = temporary / (own + "-recent");
  // The inner folder makes both non-empty, so the clean-up has to remove the old one with its
  // contents.
  for (const auto& folder : {old, recent}) fs::create_directories(folder / "1");
  // This comes after the inner folder is made, because creating an entry updates the folder's
  // write time. At 25 hours it is just past the one-day limit.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));

  StandInMailProgram program(false);
  send({{"Photo.png", "picture"}});
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultFailed);
  // The refusing script has still written down the address, which tells where the attachments had
  // been.
  const auto files = program.attachedFiles();
  ASSERT_EQ(files.size(), 1u);
  // Each file lies in a subfolder of the message's folder, so the message's folder is two levels
  // above the file.
  EXPECT_FALSE(fs::exists(fs::path(files[0]).parent_path().parent_path())) << files[0];
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(recent));
  // The composer rightly leaves the recent folder, so the test removes it itself.
  fs::remove_all(recent);
}

// The program's non-zero exit status must come back as the same error code that a refused mailto
// address gives.
TEST_F(MailWithAttachmentsTest, AMailProgramThatRefusesItIsAFailure) {
  StandInMailProgram program(false);
  send({{"Photo.png", "picture"}});
  EXPECT_EQ(reports->reports[0].result, MFMailComposeResultFailed);
  ASSERT_NE(reports->reports[0].error, nullptr);
  EXPECT_EQ(reports->reports[0].error->code(), MFMailComposeErrorCodeSendFailed);
}

}  // namespace
