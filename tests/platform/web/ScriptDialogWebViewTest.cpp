// A page's script dialogs as a person meets them: a page out of sight asks
// nothing of the person, a page that keeps asking can be stopped, a huge
// text is shortened before it reaches the screen, and a dialog holds only
// its own page's answers. A page that does not answer (a script that never
// ends) holds the application once at most, and only until it answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

const char* const kPreventTitle = "Prevent this page from creating additional dialogs";

class DialogPageLoads : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++finished; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++finished; }
  int finished = 0;
};

// The number of characters of a UTF-8 text.
std::size_t utf8Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

class ScriptDialogWebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(container);
    container->addSubview(webView);
    webView->setDelegate(loads);
    other->setDelegate(loads);
  }
  void TearDown() override {
    // Whatever dialog is left goes with its view.
    for (const auto& view : {webView, other}) view->removeFromSuperview();
  }

  void load(const std::shared_ptr<UIWebView>& view, const std::string& name) {
    const int before = loads->finished;
    view->loadHTMLString("<html><body><p>" + name + "</p></body></html>",
                         NSURL::URLWithString("http://127.0.0.1/" + name + ".html"));
    ASSERT_TRUE(runMainLoopUntilInTime([&] { return loads->finished > before; }));
  }

  // Runs the script in the page after the call that starts it has returned.
  void runLater(const std::shared_ptr<UIWebView>& view, const std::string& script) {
    view->stringByEvaluatingJavaScriptFromString("setTimeout(function () { " + script + " }, 0)");
  }

  std::shared_ptr<UIAlertView> waitForDialog(const std::shared_ptr<UIWebView>& view, const std::string& message) {
    runMainLoopUntilInTime([&] {
      return view->scriptDialog() && view->scriptDialog()->isVisible() && view->scriptDialog()->message() == message;
    });
    auto alert = view->scriptDialog();
    return alert && alert->isVisible() && alert->message() == message ? alert : nullptr;
  }

  void tapButton(const std::shared_ptr<UIAlertView>& alert, const std::string& title) {
    for (long index = 0; index < alert->numberOfButtons(); ++index) {
      if (alert->buttonTitleAtIndex(index) != title) continue;
      auto button = alert->buttonAtIndex(index);
      ASSERT_TRUE(button);
      const CGRect bounds = button->bounds();
      window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr));
      return;
    }
    FAIL() << "no button " << title;
  }

  // Whether the page's script answers again before the deadline.
  bool answersAgain(const std::shared_ptr<UIWebView>& view) {
    return runMainLoopUntilInTime([&] { return view->stringByEvaluatingJavaScriptFromString("String(1 + 1)") == "2"; });
  }

  bool anAlertIsShown() const {
    for (const auto& view : window->subviews()) {
      if (std::dynamic_pointer_cast<UIAlertView>(view)) return true;
    }
    return false;
  }

  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  UIViewPtr container = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
  std::shared_ptr<UIWebView> webView = std::make_shared<UIWebView>(CGRectMake(0, 100, 320, 200));
  std::shared_ptr<UIWebView> other = std::make_shared<UIWebView>(CGRectMake(0, 320, 320, 200));
  std::shared_ptr<DialogPageLoads> loads = std::make_shared<DialogPageLoads>();
};

struct UnseenCase {
  const char* name;
  void (*hide)(UIWebView& view, UIView& container);
};

class UnseenViewDialogTest : public ScriptDialogWebViewTest, public testing::WithParamInterface<UnseenCase> {};

// As engines do for pages in the background: alert() returns at once,
// confirm() gives false and prompt() null, and nothing comes over the
// application.
TEST_P(UnseenViewDialogTest, AnswersAtOnceAndShowsNothing) {
  ASSERT_NO_FATAL_FAILURE(load(webView, "unseen"));
  GetParam().hide(*webView, *container);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(
                "[String(alert('a')), String(confirm('b')), String(prompt('c', 'd'))].join(' ')"),
            "undefined false null");
  EXPECT_FALSE(webView->scriptDialog());
  EXPECT_FALSE(anAlertIsShown());
}

INSTANTIATE_TEST_SUITE_P(
    Unseen, UnseenViewDialogTest,
    testing::Values(UnseenCase{"InNoWindow", [](UIWebView& view, UIView&) { view.removeFromSuperview(); }},
                    UnseenCase{"Hidden", [](UIWebView& view, UIView&) { view.setHidden(true); }},
                    UnseenCase{"InAHiddenView", [](UIWebView&, UIView& container) { container.setHidden(true); }},
                    UnseenCase{"Transparent", [](UIWebView& view, UIView&) { view.setAlpha(0); }}),
    [](const testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

// A view put back on screen shows its page's dialogs again.
TEST_F(ScriptDialogWebViewTest, AViewBackOnScreenShowsItsDialogs) {
  ASSERT_NO_FATAL_FAILURE(load(webView, "back"));
  webView->setHidden(true);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(confirm('hidden'))"), "false");
  webView->setHidden(false);
  runLater(webView, "window.answer = String(confirm('seen'));");
  auto alert = waitForDialog(webView, "seen");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "OK"})) << "the page's first dialog";
  ASSERT_NO_FATAL_FAILURE(tapButton(alert, "OK"));
  ASSERT_TRUE(runMainLoopUntilInTime(
      [&] { return webView->stringByEvaluatingJavaScriptFromString("window.answer") == "true"; }));
}

// Each view's wait for its page is its own: while one page waits for the
// person, another page's script answers whole, and the waiting page's
// answers come back once the dialog is answered.
TEST_F(ScriptDialogWebViewTest, ADialogOnOneViewLeavesAnotherViewsAnswersWhole) {
  container->addSubview(other);
  ASSERT_NO_FATAL_FAILURE(load(webView, "asking"));
  ASSERT_NO_FATAL_FAILURE(load(other, "answering"));
  runLater(webView, "alert('wait for me');");
  auto alert = waitForDialog(webView, "wait for me");
  ASSERT_TRUE(alert);

  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("String(6 * 7)"), "42");
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "answering");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(1 + 1)"), "") << "the asking page is held";

  ASSERT_NO_FATAL_FAILURE(tapButton(alert, "OK"));
  ASSERT_TRUE(answersAgain(webView));
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("String(6 * 7)"), "42");
}

// From the page's second dialog on, the person can stop its dialogs: the
// one on screen is answered as dismissed, every later one at once without
// being shown, until the page is loaded again.
TEST_F(ScriptDialogWebViewTest, FromTheSecondDialogThePersonCanStopThePagesDialogsUntilItLoadsAgain) {
  ASSERT_NO_FATAL_FAILURE(load(webView, "pestering"));
  runLater(webView,
           "alert('one'); window.second = String(confirm('two'));"
           "window.afterStop = [String(alert('three')), String(confirm('four')), String(prompt('five', 'x'))].join(' ');");
  auto first = waitForDialog(webView, "one");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->buttonTitles(), std::vector<std::string>{"OK"});
  ASSERT_NO_FATAL_FAILURE(tapButton(first, "OK"));

  auto second = waitForDialog(webView, "two");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->buttonTitles(), (std::vector<std::string>{"Cancel", "OK", kPreventTitle}));
  ASSERT_NO_FATAL_FAILURE(tapButton(second, kPreventTitle));
  EXPECT_FALSE(second->isVisible());
  ASSERT_TRUE(runMainLoopUntilInTime(
      [&] { return !webView->stringByEvaluatingJavaScriptFromString("window.afterStop || ''").empty(); }));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.second"), "false");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.afterStop"), "undefined false null");
  EXPECT_EQ(webView->scriptDialog(), second) << "no later dialog was shown";
  EXPECT_FALSE(anAlertIsShown());

  ASSERT_NO_FATAL_FAILURE(load(webView, "loaded-again"));
  runLater(webView, "alert('again');");
  auto again = waitForDialog(webView, "again");
  ASSERT_TRUE(again) << "a page loaded again may ask again";
  EXPECT_EQ(again->buttonTitles(), std::vector<std::string>{"OK"});
  ASSERT_NO_FATAL_FAILURE(tapButton(again, "OK"));
}

// Seconds since the given moment.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Well under the ten seconds a call waits for a page, well over what a call
// that does not wait takes on a busy machine.
constexpr double kAtOnceSeconds = 3.0;

// A page busy for longer than a call waits: the first call waits its ten
// seconds and answers "", the next ones answer "" without waiting, and other
// views answer meanwhile. Once the page answers again it is waited for.
TEST_F(ScriptDialogWebViewTest, APageThatDoesNotAnswerHoldsOneCallOnlyUntilItAnswersAgain) {
  container->addSubview(other);
  ASSERT_NO_FATAL_FAILURE(load(webView, "busy"));
  ASSERT_NO_FATAL_FAILURE(load(other, "answering"));

  // Answering "" rather than "late", the call gave up before the page was
  // done: how long that took past the ten seconds is the machine's load.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(
                "var end = Date.now() + 12000; while (Date.now() < end) {} 'late'"),
            "");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(1 + 1)"), "");
  EXPECT_TRUE(webView->snapshot().isEmpty());
  EXPECT_LT(secondsSince(start), kAtOnceSeconds) << "a page known not to answer is not waited for";
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("String(6 * 7)"), "42");

  ASSERT_TRUE(answersAgain(webView));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "busy");
}

// A page that goes on asking for the dialogs the person stopped, each
// answered at once, does not answer the application meanwhile: a call into
// it answers "" without waiting, until the page has done and answers again.
TEST_F(ScriptDialogWebViewTest, APageThatKeepsAskingAfterItsDialogsWereStoppedIsNotWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(load(webView, "asking"));
  runLater(webView,
           "alert('one'); alert('two');"
           "var end = Date.now() + 4000; while (Date.now() < end) alert('more'); window.done = 'yes';");
  auto first = waitForDialog(webView, "one");
  ASSERT_TRUE(first);
  ASSERT_NO_FATAL_FAILURE(tapButton(first, "OK"));
  auto second = waitForDialog(webView, "two");
  ASSERT_TRUE(second);
  ASSERT_NO_FATAL_FAILURE(tapButton(second, kPreventTitle));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(1 + 1)"), "");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(1 + 1)"), "");
  EXPECT_LT(secondsSince(start), kAtOnceSeconds);

  ASSERT_TRUE(answersAgain(webView));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.done"), "yes");
}

// Megabytes of message and default text reach the alert as a few thousand
// characters, cut between whole characters, and the page gets the text
// the person answered with.
TEST_F(ScriptDialogWebViewTest, AHugePromptIsShortenedBeforeItIsShown) {
  ASSERT_NO_FATAL_FAILURE(load(webView, "huge"));
  runLater(webView, "window.answer = prompt('é'.repeat(5 * 1024 * 1024), 'ü'.repeat(2 * 1024 * 1024));");
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return webView->scriptDialog() && webView->scriptDialog()->isVisible(); }));
  auto alert = webView->scriptDialog();
  const std::string& message = alert->message();
  EXPECT_EQ(utf8Characters(message), 3001u);
  EXPECT_EQ(message.substr(message.size() - 3), "\u2026");
  EXPECT_EQ(message.substr(0, 4), "éé");
  ASSERT_TRUE(alert->textFieldAtIndex(0));
  const std::string field = alert->textFieldAtIndex(0)->text()->str();
  EXPECT_EQ(utf8Characters(field), 1000u);
  EXPECT_EQ(field.size(), 2000u) << "whole characters only";
  // Drawn as a person sees it, more than once.
  EXPECT_FALSE(window->renderBitmap(1).isEmpty());
  EXPECT_FALSE(window->renderBitmap(1).isEmpty());

  ASSERT_NO_FATAL_FAILURE(tapButton(alert, "OK"));
  ASSERT_TRUE(runMainLoopUntilInTime([&] {
    return webView->stringByEvaluatingJavaScriptFromString("String(window.answer && window.answer.length)") == "1000";
  }));
}

}  // namespace
