// How live a web view in a shown window is, as two latencies, each the
// median of 20:
//   - from a tap on the window to the page's click handler (the handler
//     navigates to "bench-click:", which the view's delegate hears);
//   - from a change of the page to the window's frame that shows it (the
//     page turns its background another colour; the window is drawn until
//     its pixels have the colour).
// Beside them, the same on a bare WebKit view in an off-screen GTK window:
// button events straight to its widget, and the window's own pixels.
// Goal for the window: within two frames at 60 Hz (33 ms). Needs a display:
// xvfb-run -a ./LiveWebViewBenchmark
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/MainLoop.h"
#include "platform/ui/GtkStartup.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/internal/WebPageInput.h"

namespace {

constexpr int kSamples = 20;
constexpr double kGoalSeconds = 2.0 / 60.0;
// A step that runs out this limit ends without a sample instead of hanging the run; page loads get
// four times as long, 20 seconds.
constexpr double kStepLimitSeconds = 5;
// In window coordinates: the view's middle is (160, 200) in the window, but (160, 100) in the bare
// view, which fills its window from the top.
constexpr CGRect kWebViewFrame = {{0, 100}, {320, 200}};
// Every click navigates to a new "bench-click:" address; every change
// swaps the background between two colours.
constexpr const char kPage[] =
    "<html><body style='margin:0;height:200px;background:rgb(255,0,0)'>"
    "<script>var clicks = 0; document.addEventListener('click', function () {"
    " location.href = 'bench-click:' + (++clicks); });"
    "function swap(red) { document.body.style.background = red ? 'rgb(255,0,0)' : 'rgb(0,0,255)'; }"
    "</script></body></html>";

// Sorts its own copy and takes the upper middle without averaging: of 20 samples, the eleventh
// smallest. With no samples it answers -1, which ms() prints as "(none)" and main() counts as a
// missed goal.
double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? -1 : samples[samples.size() / 2];
}

// Bounds rather than exact values: the page's red (255, 0, 0) passes, and its blue (0, 0, 255)
// fails both halves.
bool isRed(const RGBAPixel& p) { return p.red > 200 && p.blue < 60; }

class ClickHeard : public UIWebViewDelegate {
 public:
  // Answering false cancels the navigation, so the page and its click counter stay in place for
  // the next tap.
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType) override {
    const std::string url = request->URL() ? request->URL()->absoluteString() : "";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The page's own load fails it and goes ahead.
    if (url.rfind("bench-click:", 0) != 0) return true;
    ++clicks;
    // Stamped here rather than after the wait, so the time the main loop takes to notice the new
    // count stays out of the latency.
    heardAt = now();
    return false;
  }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { loaded = true; }

  int clicks = 0;
  double heardAt = 0;
  bool loaded = false;
};

struct Figures {
  double tapToClick = -1;
  double changeToFrame = -1;
};

// Both figures stay -1 when the window cannot be shown on the display.
Figures measureWindow() {
  Figures figures;
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  window->makeKeyAndVisible();
  if (!window->showOnDisplay()) return figures;
  auto webView = std::make_shared<UIWebView>(kWebViewFrame);
  auto delegate = std::make_shared<ClickHeard>();
  webView->setDelegate(delegate);
  window->addSubview(webView);
  webView->loadHTMLString(kPage, NSURL::URLWithString("http://127.0.0.1/bench.html"));
  runMainLoopUntil([&] { return delegate->loaded; }, kStepLimitSeconds * 4);
  // The condition is never true, so this runs the main loop for the full half second and lets the
  // page settle before the first tap.
  runMainLoopUntil([] { return false; }, 0.5);

  std::vector<double> taps;
  for (int i = 0; i < kSamples; ++i) {
    const int before = delegate->clicks;
    const double start = now();
    window->tap(CGPointMake(160, kWebViewFrame.origin.y + 100));
    runMainLoopUntil([&] { return delegate->clicks > before; }, kStepLimitSeconds);
    // A tap that was not heard within the limit is left out, so the median covers only the taps
    // that arrived.
    if (delegate->clicks > before) taps.push_back(delegate->heardAt - start);
    runMainLoopUntil([] { return false; }, 0.4);  // not a double tap
  }
  std::vector<double> frames;
  for (int i = 0; i < kSamples; ++i) {
    // The page starts red, so the even rounds ask for blue and the odd ones for red. Each swap is
    // then a real change; asking for the colour already shown would end the wait at once.
    const bool red = i % 2 == 1;
    webView->stringByEvaluatingJavaScriptFromString(std::string("swap(") + (red ? "true" : "false") + ")");
    // The clock starts once the script call has returned, so running the script is not part of
    // this figure.
    const double start = now();
    bool shown = false;
    // The last argument draws the window and compares the pixel at the view's middle, setting the
    // flag that the condition reads. The cost of drawing is therefore within the latency.
    runMainLoopUntil([&] { return shown; }, kStepLimitSeconds,
                     [&] { shown = isRed(window->renderBitmap(1).pixelAt(160, 200)) == red; });
    if (shown) frames.push_back(now() - start);
    runMainLoopUntil([] { return false; }, 0.1);
  }
  figures.tapToClick = median(taps);
  figures.changeToFrame = median(frames);
  webView->removeFromSuperview();
  return figures;
}

// The bare engine, with the same page and the same made-up button events.
struct BareView {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  int clicks = 0;
  double heardAt = 0;
  bool loaded = false;
  bool scriptDone = false;
};

gboolean bareDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* bare = static_cast<BareView*>(data);
  // Must come before the cast below, since a response decision is not a navigation policy
  // decision. FALSE leaves the decision to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (url.rfind("bench-click:", 0) != 0) return FALSE;
  ++bare->clicks;
  bare->heardAt = now();
  // Drops the navigation so the page stays loaded; TRUE then tells WebKit that the decision has
  // been made.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void bareLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BareView*>(data)->loaded = true;
}

void bareScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  // The finished value belongs to the caller and is released here. A failed script gives null, yet
  // still sets the flag, so the wait ends early rather than at its limit.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
    g_object_unref(value);
  }
  static_cast<BareView*>(data)->scriptDone = true;
}

bool bareShowsRed(GtkWidget* window) {
  cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cairo = cairo_create(pixel);
  // The offset brings the window's pixel (160, 100) to (0, 0) of the one-pixel surface, so only
  // that pixel is copied.
  cairo_set_source_surface(cairo, gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window)), -160, -100);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(pixel);
  const auto argb = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(pixel));
  cairo_surface_destroy(pixel);
  // ARGB32 is a native-endian word with alpha on top: opaque red 0xFFFF0000 gives red 255 and blue
  // 0. The bounds match isRed(), so both sides judge colour alike.
  return ((argb >> 16) & 0xff) > 200 && (argb & 0xff) < 60;
}

Figures measureBare() {
  Figures figures;
  BareView bare;
  bare.window = gtk_offscreen_window_new();
  bare.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(bare.window), GTK_WIDGET(bare.view));
  gtk_widget_set_size_request(GTK_WIDGET(bare.view), 320, 200);
  gtk_widget_show_all(bare.window);
  // Connected before the load begins, so that its end cannot be missed.
  g_signal_connect(bare.view, "decide-policy", G_CALLBACK(bareDecide), &bare);
  g_signal_connect(bare.view, "load-changed", G_CALLBACK(bareLoaded), &bare);
  webkit_web_view_load_html(bare.view, kPage, "http://127.0.0.1/bench.html");
  runMainLoopUntil([&] { return bare.loaded; }, kStepLimitSeconds * 4);
  runMainLoopUntil([] { return false; }, 0.5);

  std::vector<double> taps;
  for (int i = 0; i < kSamples; ++i) {
    const int before = bare.clicks;
    const double start = now();
    sendPointerEvent(GTK_WIDGET(bare.view), WebPointerAction::Move, 160, 100);
    sendPointerEvent(GTK_WIDGET(bare.view), WebPointerAction::Press, 160, 100);
    sendPointerEvent(GTK_WIDGET(bare.view), WebPointerAction::Release, 160, 100);
    runMainLoopUntil([&] { return bare.clicks > before; }, kStepLimitSeconds);
    if (bare.clicks > before) taps.push_back(bare.heardAt - start);
    runMainLoopUntil([] { return false; }, 0.4);
  }
  std::vector<double> frames;
  for (int i = 0; i < kSamples; ++i) {
    const bool red = i % 2 == 1;
    const std::string script = std::string("swap(") + (red ? "true" : "false") + ")";
    // Cleared before each call; left true from the round before, it would end the wait below at
    // once.
    bare.scriptDone = false;
    webkit_web_view_evaluate_javascript(bare.view, script.c_str(), -1, nullptr, nullptr, nullptr, bareScriptDone,
                                        &bare);
    // Evaluation is asynchronous here, so the clock starts only after the script has reported
    // back, as on the window's side.
    runMainLoopUntil([&] { return bare.scriptDone; }, kStepLimitSeconds);
    const double start = now();
    bool shown = false;
    runMainLoopUntil([&] { return shown; }, kStepLimitSeconds, [&] { shown = bareShowsRed(bare.window) == red; });
    if (shown) frames.push_back(now() - start);
    runMainLoopUntil([] { return false; }, 0.1);
  }
  figures.tapToClick = median(taps);
  figures.changeToFrame = median(frames);
  // Removes both handlers, matched by their data pointer, before the view goes and the local they
  // point to leaves scope.
  g_signal_handlers_disconnect_by_data(bare.view, &bare);
  gtk_widget_destroy(bare.window);
  return figures;
}

std::string ms(double seconds) {
  if (seconds < 0) return "(none)";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  return text;
}

}  // namespace

int main() {
  if (!ensureGtkStarted()) {
    std::printf("no display: run under xvfb-run\n");
    return 1;
  }
  const Figures window = measureWindow();
  const Figures bare = measureBare();
  std::printf("A web view in a shown window, median of %d (goal: %s each)\n", kSamples, ms(kGoalSeconds).c_str());
  std::printf("  %-40s %12s %12s\n", "", "window", "bare WebKit");
  std::printf("  %-40s %12s %12s\n", "tap to the page's click handler", ms(window.tapToClick).c_str(),
              ms(bare.tapToClick).c_str());
  std::printf("  %-40s %12s %12s\n", "page change to the drawn frame", ms(window.changeToFrame).c_str(),
              ms(bare.changeToFrame).c_str());
  // The checks against zero matter: a missing figure is -1 and would otherwise pass as under the
  // goal. The bare view's figures are printed for comparison only.
  const bool met = window.tapToClick >= 0 && window.tapToClick <= kGoalSeconds && window.changeToFrame >= 0 &&
                   window.changeToFrame <= kGoalSeconds;
  std::printf("  goal %s\n", met ? "met" : "NOT met");
  // _Exit runs no destructors or exit handlers and need not flush stdio, so the report is flushed
  // first. The exit status tells a script whether the goal was met.
  std::fflush(stdout);
  std::_Exit(met ? 0 : 1);
}
