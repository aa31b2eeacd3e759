// A web view in a window is the page itself: the window's touches and
// typed text reach the page, the window draws the page as it is now, the
// page's script dialogs are alert views answered by a tap, and the
// application never waits on a page without end.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollWheelInput.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Where the web view sits in its window, so that the page's coordinates
// differ from the window's.
constexpr CGRect kWebViewFrame = {{0, 100}, {320, 200}};

// Remembers when each of its pages finished loading.
class LoadCounter : public UIWebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType type) override {
    if (type == UIWebViewNavigationTypeLinkClicked) linkClicked = request->URL()->absoluteString();
    return type != UIWebViewNavigationTypeLinkClicked;
  }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++finished; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++finished; }
  void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>&) override { ++ended; }

  int finished = 0;
  int ended = 0;
  std::string linkClicked;
};

class LiveWebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    webView = std::make_shared<UIWebView>(kWebViewFrame);
    webView->setDelegate(loads);
    window->addSubview(webView);
  }

  void TearDown() override {
    webView->removeFromSuperview();
    webView.reset();
    window.reset();
  }

  void load(const std::string& body, const std::string& head = "") {
    const int before = loads->finished;
    webView->loadHTMLString("<html><head><meta charset='utf-8'>" + head +
                                "<style>html, body { margin: 0; }</style></head><body>" + body +
                                "<script>window.heard = [];"
                                "function hear(e) { heard.push(e.type + '@' + e.clientX + ',' + e.clientY); }"
                                "['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'].forEach("
                                "function (t) { document.addEventListener(t, hear); });</script></body></html>",
                            NSURL::URLWithString("http://127.0.0.1/live.html"));
    ASSERT_TRUE(runMainLoopUntilInTime([&] { return loads->finished > before; }));
  }

  std::string evaluate(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
  bool eventually(const std::function<bool()>& condition) { return runMainLoopUntilInTime(condition); }

  // A point of the page, in the window.
  static CGPoint inWindow(CGFloat x, CGFloat y) { return CGPointMake(kWebViewFrame.origin.x + x, kWebViewFrame.origin.y + y); }

  std::size_t pixelsOf(const RGBABitmap& bitmap, int red, int green, int blue) {
    return bitmap.countPixels([&](const RGBAPixel& p) {
      return std::abs(p.red - red) < 40 && std::abs(p.green - green) < 40 && std::abs(p.blue - blue) < 40;
    });
  }

  // Taps the alert's button through the window.
  void tapAlertButton(const std::shared_ptr<UIAlertView>& alert, long index) {
    auto button = alert->buttonAtIndex(index);
    ASSERT_TRUE(button);
    const CGRect frame = button->bounds();
    window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), nullptr));
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIWebView> webView;
  std::shared_ptr<LoadCounter> loads = std::make_shared<LoadCounter>();
};

TEST_F(LiveWebViewTest, AWindowTapReachesThePageAsPointerEventsAtThePagesOwnPoint) {
  load("<div style='height:2000px'></div>");
  window->tap(inWindow(100, 20));
  ASSERT_TRUE(eventually([&] { return evaluate("heard.join(' ')").find("click") != std::string::npos; }))
      << evaluate("heard.join(' ')");
  EXPECT_EQ(evaluate("heard.join(' ')"), "pointerdown@100,20 mousedown@100,20 pointerup@100,20 mouseup@100,20 click@100,20");
}

TEST_F(LiveWebViewTest, ATapOnALinkAsksTheDelegateAsAClickedLink) {
  load("<a id='link' href='http://127.0.0.1/next.html' style='display:block;height:60px'>next</a>");
  window->tap(inWindow(50, 30));
  ASSERT_TRUE(eventually([&] { return !loads->linkClicked.empty(); }));
  EXPECT_EQ(loads->linkClicked, "http://127.0.0.1/next.html");
}

// Two fingers on a link, as a pinch puts them: the page follows the first
// alone, and its lift clicks nothing; a tap afterwards still clicks.
TEST_F(LiveWebViewTest, TheFingersOfAPinchClickNothing) {
  load("<a id='link' href='http://127.0.0.1/next.html' style='display:block;height:60px'>next</a>");
  window->touchDown(inWindow(50, 30), 1);
  window->touchDown(inWindow(52, 30), 2);
  window->touchMove(inWindow(49, 30), 1);
  window->touchMove(inWindow(53, 30), 2);
  window->touchUp(inWindow(49, 30), 1);
  window->touchUp(inWindow(53, 30), 2);
  ASSERT_TRUE(eventually([&] { return evaluate("heard.join(' ')").find("mouseup") != std::string::npos; }));
  runMainLoopFor(0.3);
  EXPECT_EQ(evaluate("heard.join(' ')"), "pointerdown@50,30 mousedown@50,30 pointerup@49,30 mouseup@49,30");
  EXPECT_EQ(loads->linkClicked, "");

  window->tap(inWindow(50, 30));
  ASSERT_TRUE(eventually([&] { return !loads->linkClicked.empty(); }));
}

TEST_F(LiveWebViewTest, ADragScrollsALongPageAndClicksNothing) {
  load("<a href='http://127.0.0.1/next.html' style='display:block;height:3000px'>long, long text to select</a>");
  window->drag(inWindow(160, 180), inWindow(160, 40), 14);
  // The page takes the drag's scroll steps one at a time, later than the
  // drag ends on a busy machine.
  const auto scrollY = [&] { return std::stod(evaluate("String(window.scrollY)")); };
  EXPECT_TRUE(eventually([&] { return std::abs(scrollY() - 140) <= 4; })) << "the page follows the finger: " << scrollY();
  // The lifted finger reaches the page after its scrolling.
  ASSERT_TRUE(eventually([&] { return evaluate("heard.join(' ')").find("mouseup") != std::string::npos; }));
  EXPECT_EQ(evaluate("heard.join(' ')"), "pointerdown@160,180 mousedown@160,180 pointerup@160,40 mouseup@160,40")
      << "a drag is no click";
  EXPECT_EQ(loads->linkClicked, "");
  EXPECT_EQ(evaluate("String(getSelection())"), "") << "nor does it select";

  // Dragging down scrolls back.
  window->drag(inWindow(160, 40), inWindow(160, 180), 14);
  ASSERT_TRUE(eventually([&] { return evaluate("String(window.scrollY)") == "0"; }));

  // The display's wheel and touchpad scroll it the same way.
  UIWindowScrollWheel(window.get(), inWindow(160, 100), 0, 80);
  ASSERT_TRUE(eventually([&] { return evaluate("String(window.scrollY)") != "0"; }));
  runMainLoopFor(0.2);
  EXPECT_NEAR(std::stod(evaluate("String(window.scrollY)")), 80, 4);
}

// A finger moves what lies under it: a box that scrolls before the page, a
// drawing area (touch-action: none) nothing, and a view whose scrolling is
// off stays still.
TEST_F(LiveWebViewTest, ADragMovesWhatLiesUnderTheFinger) {
  load("<div id='pad' style='height:100px;touch-action:none'>pad</div>"
       "<div id='box' style='height:100px;overflow:auto'><div style='height:1000px'>box</div></div>"
       "<div style='height:3000px'>page</div>");
  const auto scrolled = [&] {
    return evaluate("[window.scrollY, document.getElementById('box').scrollTop].join(' ')");
  };
  window->drag(inWindow(160, 90), inWindow(160, 40), 5);
  window->drag(inWindow(160, 180), inWindow(160, 130), 5);
  ASSERT_TRUE(eventually([&] { return scrolled() == "0 50"; })) << scrolled();

  window->drag(inWindow(160, 120), inWindow(160, 20), 5);
  window->drag(inWindow(160, 20), inWindow(160, 10), 5);
  ASSERT_TRUE(eventually([&] { return scrolled() == "0 150"; })) << "only the box moved: " << scrolled();

  webView->setScrollEnabled(false);
  load("<div style='height:3000px'>page</div>");
  window->drag(inWindow(160, 180), inWindow(160, 40), 5);
  window->tap(inWindow(160, 100));
  ASSERT_TRUE(eventually([&] { return evaluate("heard.join(' ')").find("click") != std::string::npos; }));
  EXPECT_EQ(evaluate("String(window.scrollY)"), "0");
}

// A page that follows the finger itself, as a drawing canvas does, hears
// the whole drag at its own points while the finger moves.
TEST_F(LiveWebViewTest, APageHearsADragAsTheFingerMoves) {
  load("<canvas id='pad' width='320' height='200' style='display:block;touch-action:none'></canvas>"
       "<script>var path = [];"
       "['pointerdown', 'pointermove', 'pointerup'].forEach(function (t) {"
       "  document.getElementById('pad').addEventListener(t, function (e) {"
       "    if (e.buttons || t == 'pointerup') path.push(t + '@' + e.clientX + ',' + e.clientY); }); });</script>");
  const std::string path = "path.join(' ')";
  window->touchDown(inWindow(20, 30));
  window->touchMove(inWindow(60, 50));
  ASSERT_TRUE(eventually([&] { return evaluate(path) == "pointerdown@20,30 pointermove@60,50"; })) << evaluate(path);
  window->touchMove(inWindow(120, 90));
  window->touchMove(inWindow(200, 150));
  ASSERT_TRUE(eventually([&] { return evaluate(path).find("pointermove@200,150") != std::string::npos; }));
  window->touchUp(inWindow(200, 150));
  ASSERT_TRUE(eventually([&] { return evaluate(path).find("pointerup") != std::string::npos; }));
  EXPECT_EQ(evaluate(path), "pointerdown@20,30 pointermove@60,50 pointermove@120,90 pointermove@200,150 pointerup@200,150");
  EXPECT_EQ(evaluate("heard.filter(function (h) { return h.indexOf('click') == 0; }).length"), "0");
  EXPECT_EQ(evaluate("String(window.scrollY)"), "0");
}

TEST_F(LiveWebViewTest, TypedTextGoesToTheFieldATapFocused) {
  load("<input id='field' style='width:300px;height:40px;font-size:20px'>");
  window->tap(inWindow(100, 20));
  ASSERT_TRUE(eventually([&] { return evaluate("document.activeElement.id") == "field"; }));
  window->insertText("Grüße, ağaç");
  window->deleteBackward();
  ASSERT_TRUE(eventually([&] { return evaluate("document.getElementById('field').value") == "Grüße, ağa"; }))
      << evaluate("document.getElementById('field').value");
}

TEST_F(LiveWebViewTest, TheWindowDrawsThePageAsItIsNow) {
  EXPECT_EQ(pixelsOf(window->renderBitmap(1), 255, 0, 0), 0u) << "nothing before the first page";
  load("<div id='box' style='width:100px;height:50px;background:rgb(255,0,0)'></div>");
  ASSERT_TRUE(eventually([&] { return pixelsOf(window->renderBitmap(1), 255, 0, 0) > 0; }));
  EXPECT_NEAR(static_cast<double>(pixelsOf(window->renderBitmap(1), 255, 0, 0)), 100.0 * 50.0, 100.0 * 50.0 * 0.05);
  // In its place in the window.
  EXPECT_EQ(window->renderBitmap(1).pixelAt(10, 110), (RGBAPixel{255, 0, 0, 255}));

  // A change of the page without a load shows at once.
  evaluate("document.getElementById('box').style.background = 'rgb(0,0,255)'");
  ASSERT_TRUE(eventually([&] { return pixelsOf(window->renderBitmap(1), 0, 0, 255) >= 100 * 50 * 0.95; }));
  EXPECT_EQ(pixelsOf(window->renderBitmap(1), 255, 0, 0), 0u);
}

// The off-screen window kept the page's last picture after its web process
// ended, and the view gave the dead page every touch.
TEST_F(LiveWebViewTest, AViewWhosePageEndedShowsNothingAndTakesNoTouchUntilItsNextLoad) {
  load("<div style='width:320px;height:200px;background:rgb(255,0,0)'></div>");
  ASSERT_TRUE(eventually([&] { return pixelsOf(window->renderBitmap(1), 255, 0, 0) > 0; }));
  EXPECT_EQ(window->hitTest(inWindow(160, 100), nullptr), webView);

  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_TRUE(eventually([&] { return loads->ended == 1; }));
  EXPECT_EQ(pixelsOf(window->renderBitmap(1), 255, 0, 0), 0u) << "the dead page's last picture is shown";
  EXPECT_EQ(window->hitTest(inWindow(160, 100), nullptr).get(), window.get()) << "a touch reaches the dead page";

  load("<div style='width:320px;height:200px;background:rgb(0,0,255)'></div>");
  ASSERT_TRUE(eventually([&] { return pixelsOf(window->renderBitmap(1), 0, 0, 255) > 0; }));
  EXPECT_EQ(window->hitTest(inWindow(160, 100), nullptr), webView);
}

TEST_F(LiveWebViewTest, AnAnimatedPageMovesBetweenTwoScreenshots) {
  load("<div id='box' style='position:absolute;top:0;width:40px;height:40px;background:rgb(0,160,0)'></div>"
       "<script>var x = 0; setInterval(function () { x = (x + 7) % 280; "
       "document.getElementById('box').style.left = x + 'px'; }, 30);</script>");
  ASSERT_TRUE(eventually([&] { return pixelsOf(window->renderBitmap(1), 0, 160, 0) > 0; }))
      << "the page: " << evaluate("document.readyState + ', box at ' + document.getElementById('box').style.left");
  // A machine too busy to run the page for half a second can make one pair
  // of screenshots the same; a page that is not redrawn makes every pair so.
  auto boxLeft = [&] { return evaluate("document.getElementById('box').style.left"); };
  std::string boxPlaces;
  bool moved = false;
  for (int pair = 0; pair < 3 && !moved; ++pair) {
    const std::string before = boxLeft();
    const RGBABitmap first = window->renderBitmap(1);
    runMainLoopFor(0.5);
    const RGBABitmap second = window->renderBitmap(1);
    moved = first.pixels() != second.pixels();
    boxPlaces += " " + before + " to " + boxLeft() + ";";
  }
  EXPECT_TRUE(moved) << "the page's box went from" << boxPlaces;
}

struct DialogCase {
  const char* name;
  const char* call;
  long tappedButton;
  const char* typed;
  const char* pageGets;
  std::vector<std::string> buttons;
};

class ScriptDialogTest : public LiveWebViewTest, public testing::WithParamInterface<DialogCase> {};

// The page waits for the tap; the application keeps running meanwhile, and
// a script call into any page answers at once instead of waiting on it.
TEST_P(ScriptDialogTest, IsAnAlertViewThatATapAnswers) {
  const DialogCase& dialog = GetParam();
  load("<p>dialogs</p>");
  evaluate(std::string("setTimeout(function () { window.answer = String(") + dialog.call + "); }, 0)");
  ASSERT_TRUE(eventually([&] { return webView->scriptDialog() && webView->scriptDialog()->isVisible(); }));
  auto alert = webView->scriptDialog();
  EXPECT_EQ(alert->message(), "Say \"ja\" — 是?");
  EXPECT_EQ(alert->buttonTitles(), dialog.buttons);

  bool timerFired = false;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0.05, false, [&](NSTimer*) { timerFired = true; });
  ASSERT_TRUE(eventually([&] { return timerFired; })) << "the application goes on";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(evaluate("1 + 1"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  if (*dialog.typed) {
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    EXPECT_EQ(alert->textFieldAtIndex(0)->text()->description(), "default");
    window->deleteBackward();
    window->insertText(dialog.typed);
    // The Return key is no part of a one-line field's text.
    window->insertText("\n");
  }
  ASSERT_NO_FATAL_FAILURE(tapAlertButton(alert, dialog.tappedButton));
  EXPECT_FALSE(alert->isVisible());
  ASSERT_TRUE(eventually([&] { return evaluate("typeof window.answer") == "string"; }));
  EXPECT_EQ(evaluate("window.answer"), dialog.pageGets);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ScriptDialogTest,
    testing::Values(DialogCase{"Alert", "alert('Say \"ja\" — 是?')", 0, "", "undefined", {"OK"}},
                    DialogCase{"ConfirmOK", "confirm('Say \"ja\" — 是?')", 1, "", "true", {"Cancel", "OK"}},
                    DialogCase{"ConfirmCancel", "confirm('Say \"ja\" — 是?')", 0, "", "false", {"Cancel", "OK"}},
                    DialogCase{"PromptOK", "prompt('Say \"ja\" — 是?', 'default')", 1, "ja, şey", "defaulja, şey",
                               {"Cancel", "OK"}},
                    DialogCase{"PromptCancel", "prompt('Say \"ja\" — 是?', 'default')", 0, "x", "null",
                               {"Cancel", "OK"}}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST_F(LiveWebViewTest, AViewThatGoesWithItsDialogOpenTakesTheDialogAlong) {
  load("<p>dialogs</p>");
  evaluate("setTimeout(function () { alert('bye'); }, 0)");
  ASSERT_TRUE(eventually([&] { return webView->scriptDialog() && webView->scriptDialog()->isVisible(); }));
  auto alert = webView->scriptDialog();
  webView->removeFromSuperview();
  webView.reset();
  EXPECT_FALSE(alert->isVisible());
  // Other pages answer again.
  auto other = std::make_shared<UIWebView>(kWebViewFrame);
  other->setDelegate(loads);
  const int before = loads->finished;
  other->loadHTMLString("<p>next</p>", NSURL::URLWithString("http://127.0.0.1/next.html"));
  ASSERT_TRUE(eventually([&] { return loads->finished > before; }));
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("6 * 7"), "42");
  webView = other;
}

// A page that answers slowly while a repeating timer asks pages for their
// state (as viewability sampling does): the timer's calls wait until the
// slow call is over instead of nesting inside it.
TEST_F(LiveWebViewTest, TimersWaitWhileAScriptCallWaitsForThePage) {
  load("<p>slow</p>");
  int depth = 0;
  int deepest = 0;
  int samples = 0;
  auto sampler = NSTimer::scheduledTimerWithTimeInterval(0.02, true, [&](NSTimer*) {
    ++depth;
    deepest = std::max(deepest, depth);
    ++samples;
    evaluate("document.title");
    --depth;
  });
  ASSERT_TRUE(eventually([&] { return samples >= 2; }));
  const int before = samples;
  ++depth;
  EXPECT_EQ(evaluate("var end = Date.now() + 600; while (Date.now() < end) {} 'done'"), "done");
  --depth;
  EXPECT_EQ(samples, before) << "no sample ran during the slow call";
  ASSERT_TRUE(eventually([&] { return samples > before + 2; }));
  sampler->invalidate();
  EXPECT_EQ(deepest, 1);
}

}  // namespace
