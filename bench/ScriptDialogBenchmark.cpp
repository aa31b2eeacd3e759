// How fast a page's huge prompt reaches the screen, as medians of 5: the
// page asks with a 4.8 MB message and a 2 MB default text (both made in the
// page beforehand), or with a short one, and the figures are
//   - from the page's call to the alert view shown in the window;
//   - the first frame of the window with the alert;
//   - each later frame (the alert's texts already laid out);
//   - beside them, from the call to the script-dialog signal of a bare
//     WebKit view: the engine's own handing over of the texts.
// Goal: what the huge texts cost the application beyond what they cost the
// bare engine (the huge prompt's time less the short one's, each less the
// bare engine's), up to the first frame, within two frames at 60 Hz (33 ms).
// Needs a display: xvfb-run -a ./ScriptDialogBenchmark
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/MainLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

namespace {

constexpr int kSamples = 5;
constexpr int kLaterFrames = 10;
constexpr double kGoalSeconds = 2.0 / 60.0;
constexpr double kStepLimitSeconds = 20;
constexpr const char kPage[] =
    "<html><body><script>window.message = 'Please read all of this. '.repeat(200000);"
    "window.defaultText = 'x'.repeat(2 * 1024 * 1024);</script></body></html>";
const char* const kSmallCall = "prompt('Your name?', 'Ada')";
const char* const kHugeCall = "prompt(message, defaultText)";

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? -1 : samples[samples.size() / 2];
}

class Loads : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { loaded = true; }
  bool loaded = false;
};

struct Figures {
  double toShown = -1;
  double firstFrame = -1;
  double laterFrame = -1;
  std::size_t samples = 0;
};

Figures measure(UIWindow& window, const std::shared_ptr<UIWebView>& webView, Loads& loads, const std::string& call) {
  std::vector<double> toShown, firstFrames, laterFrames;
  for (int sample = 0; sample < kSamples; ++sample) {
    // Each sample a page of its own: a page's second dialog would offer to
    // stop its dialogs, and the first is what a person meets.
    loads.loaded = false;
    webView->reload();
    runMainLoopUntil([&] { return loads.loaded; }, kStepLimitSeconds);
    const double start = now();
    webView->stringByEvaluatingJavaScriptFromString("setTimeout(function () { " + call + "; }, 0)");
    runMainLoopUntil([&] { return webView->scriptDialog() && webView->scriptDialog()->isVisible(); }, kStepLimitSeconds);
    auto alert = webView->scriptDialog();
    if (!alert || !alert->isVisible()) continue;
    const double shown = now();
    toShown.push_back(shown - start);
    window.renderBitmap(1);
    firstFrames.push_back(now() - shown);
    for (int frame = 0; frame < kLaterFrames; ++frame) {
      const double before = now();
      window.renderBitmap(1);
      laterFrames.push_back(now() - before);
    }
    // Answered as a person does, so that the page goes on.
    auto cancel = alert->buttonAtIndex(alert->cancelButtonIndex());
    window.tap(cancel->convertPointToView(CGPointMake(CGRectGetMidX(cancel->bounds()), CGRectGetMidY(cancel->bounds())),
                                          nullptr));
  }
  return {median(toShown), median(firstFrames), median(laterFrames), toShown.size()};
}

// The bare engine's own part: from the page's call to the script-dialog
// signal of a bare WebKit view, which answers at once.
struct BareView {
  WebKitWebView* view = nullptr;
  bool loaded = false;
  double askedAt = -1;
};

gboolean bareDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
  static_cast<BareView*>(data)->askedAt = now();
  return TRUE;
}

void bareLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BareView*>(data)->loaded = true;
}

double measureBare(const std::string& call) {
  BareView bare;
  GtkWidget* window = gtk_offscreen_window_new();
  bare.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
  gtk_widget_set_size_request(GTK_WIDGET(bare.view), 320, 200);
  gtk_widget_show_all(window);
  g_signal_connect(bare.view, "script-dialog", G_CALLBACK(bareDialog), &bare);
  g_signal_connect(bare.view, "load-changed", G_CALLBACK(bareLoaded), &bare);
  webkit_web_view_load_html(bare.view, kPage, "http://127.0.0.1/bench.html");
  runMainLoopUntil([&] { return bare.loaded; }, kStepLimitSeconds);
  std::vector<double> toSignal;
  for (int sample = 0; sample < kSamples; ++sample) {
    // A page of its own each time, as for the application's view.
    bare.loaded = false;
    webkit_web_view_reload(bare.view);
    runMainLoopUntil([&] { return bare.loaded; }, kStepLimitSeconds);
    bare.askedAt = -1;
    const std::string script = "setTimeout(function () { " + call + "; }, 0)";
    const double start = now();
    webkit_web_view_evaluate_javascript(bare.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    runMainLoopUntil([&] { return bare.askedAt >= 0; }, kStepLimitSeconds);
    if (bare.askedAt >= 0) toSignal.push_back(bare.askedAt - start);
  }
  g_signal_handlers_disconnect_by_data(bare.view, &bare);
  gtk_widget_destroy(window);
  return median(toSignal);
}

void print(const char* name, const Figures& figures) {
  std::printf("%s: call to shown %.1f ms, first frame %.1f ms, later frames %.1f ms (%zu samples)\n", name,
              figures.toShown * 1000, figures.firstFrame * 1000, figures.laterFrame * 1000, figures.samples);
}

}  // namespace

int main() {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto webView = std::make_shared<UIWebView>(CGRectMake(0, 100, 320, 200));
  auto loads = std::make_shared<Loads>();
  webView->setDelegate(loads);
  window->addSubview(webView);
  webView->loadHTMLString(kPage, NSURL::URLWithString("http://127.0.0.1/bench.html"));
  runMainLoopUntil([&] { return loads->loaded; }, kStepLimitSeconds);
  if (!loads->loaded) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  const Figures small = measure(*window, webView, *loads, kSmallCall);
  const Figures huge = measure(*window, webView, *loads, kHugeCall);
  const double bareSmall = measureBare(kSmallCall);
  const double bareHuge = measureBare(kHugeCall);
  print("small prompt", small);
  print("huge prompt", huge);
  std::printf("bare engine, call to its signal: small %.1f ms, huge %.1f ms\n", bareSmall * 1000, bareHuge * 1000);
  // What the huge texts cost the application beyond what they cost the
  // engine itself, up to the first frame that shows them.
  const double ours = (huge.toShown - small.toShown) - (bareHuge - bareSmall) + huge.firstFrame;
  std::printf("huge texts' cost beyond the bare engine's, to the first frame: %.1f ms; goal %.1f ms: %s\n",
              ours * 1000, kGoalSeconds * 1000, ours <= kGoalSeconds ? "met" : "missed");
  webView->removeFromSuperview();
  return 0;
}
